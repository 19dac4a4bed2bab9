/*
 * Brings together two things that may happen in either order: a page's print finishing and its
 * target path becoming known. Each draft sits in a numbered map with a slot for both, and
 * whichever arrives second triggers the write. The print's callback holds just the number, so a
 * draft can be erased at any time before that, and a late result finds no entry and is discarded.
 * All of this relies on running on the main thread, as the map has no lock.
 */
#include "shell/files/pdf_drafts.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "core/files/documents.h"
#include "core/files/file_io.h"
#include "shell/files/pdf_printer.h"
#include "shell/gobject/main_loop.h"
#include "shell/gobject/weak_object.h"

namespace penrook::shell {
namespace {

struct Save {
  std::string path;
  PdfPrinted done;
};

// Both slots start empty. The entry is written out once both are filled, and while `save` is empty
// it may be dropped. The owner is held weakly, so a draft does not keep its view alive.
struct Draft {
  explicit Draft(WebKitWebView* view) : owner(view) {}
  WeakObject<WebKitWebView> owner;
  std::optional<Result<FinishedPdf>> file;  // once printed and finished
  std::optional<Save> save;                 // once its path is known
};

// Every draft not yet saved or dropped, by number; only the main thread touches it.
std::map<unsigned, std::unique_ptr<Draft>>& drafts() {
  static std::map<unsigned, std::unique_ptr<Draft>> all;
  return all;
}

void answer(const PdfPrinted& done, Result<int> result) {
  call_logged("the PDF's answer", done, std::move(result));
}

bool absolute(const std::string& path) {
  return !path.empty() && path.front() == '/' && !has_nul(path);
}

// Writes a finished draft whose path is known, and forgets it.
void write_out(unsigned number) {
  // There is no check here: callers must make sure that the number is in the map and that both
  // `file` and `save` are set.
  auto found = drafts().find(number);
  const std::unique_ptr<Draft> draft = std::move(found->second);
  // The entry leaves the map before the answer is given, so a `done` that turns to the drafts
  // again finds this one already gone.
  drafts().erase(found);
  Result<FinishedPdf>& file = *draft->file;
  // A failed print passes its error on, and nothing is written at the path.
  if (!file) return answer(draft->save->done, Error{file.error()});
  const gint64 begun = g_get_monotonic_time();
  if (auto written = write_whole_file(draft->save->path, file->pdf); !written)
    return answer(draft->save->done, Error{written.error()});
  g_debug("PDF export: writing %.1f ms", (g_get_monotonic_time() - begun) / 1e3);
  answer(draft->save->done, file->pages);
}

// A number belonging to another view is treated like an unknown one, so a page can save or drop
// its own drafts only.
Draft* find_draft(WebKitWebView* view, unsigned number) {
  auto found = drafts().find(number);
  return found != drafts().end() && found->second->owner.is(view) ? found->second.get() : nullptr;
}

}  // namespace

unsigned start_pdf_draft(WebKitWebView* view, std::string title, std::vector<PdfLink> links,
                         std::function<void()> printed) {
  static unsigned last = 0;
  // Drafts nobody will save: the view's earlier ones, and those of views now gone.
  std::erase_if(drafts(), [view](const auto& entry) {
    const Draft& d = *entry.second;
    // A draft with a save waiting is kept even if its view is gone, because its `done` is still
    // owed an answer.
    return !d.save && (d.owner.is(view) || !d.owner.get());
  });
  // When the counter wraps to 0 it is raised once more: with 32 bits, 4294967295 is followed by 1.
  const unsigned number = ++last == 0 ? ++last : last;
  // The entry must exist before the print begins: a print that fails at once may answer before
  // print_page_to_pdf() returns, and its result would find no draft.
  drafts().emplace(number, std::make_unique<Draft>(view));
  print_page_to_pdf(view, std::move(title), std::move(links), std::move(printed),
                    [number](Result<FinishedPdf> file) {
                      auto found = drafts().find(number);
                      if (found == drafts().end()) return;  // dropped meanwhile
                      found->second->file = std::move(file);
                      if (found->second->save) write_out(number);
                    });
  return number;
}

void save_pdf_draft(WebKitWebView* view, unsigned number, const std::string& path,
                    PdfPrinted done) {
  Draft* draft = find_draft(view, number);
  // A second save of the same draft gets this error too, while the first one stays in force.
  if (!draft || draft->save) return answer(done, Error{"no such PDF draft"});
  if (!absolute(path)) {
    // A path that is refused costs the draft: its number cannot be used for another try.
    drop_pdf_draft(view, number);
    return answer(done, Error{"the PDF's path must be absolute"});
  }
  draft->save = Save{path, std::move(done)};
  // If the print is still running, nothing happens here; its callback sees `save` filled and does
  // the writing.
  if (draft->file) write_out(number);
}

void drop_pdf_draft(WebKitWebView* view, unsigned number) {
  // Once a save waits for the draft, a drop is ignored and the file is still written.
  if (Draft* draft = find_draft(view, number); draft && !draft->save) drafts().erase(number);
}

void print_to_pdf(WebKitWebView* view, const std::string& path, std::string title,
                  std::vector<PdfLink> links, PdfPrinted done) {
  // Checked before the print starts, so a bad path costs no print and leaves the view's other
  // drafts alone.
  if (!absolute(path)) return answer(done, Error{"the PDF's path must be absolute"});
  save_pdf_draft(view, start_pdf_draft(view, std::move(title), std::move(links), {}), path,
                 std::move(done));
}

}  // namespace penrook::shell
