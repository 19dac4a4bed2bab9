#include "shell/files/pdf_printer.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/base/app_info.h"
#include "core/files/documents.h"
#include "shell/gobject/gobject_ptr.h"
#include "shell/gobject/main_loop.h"
#include "shell/gobject/signal_connection.h"
#include "shell/gobject/weak_object.h"

namespace penrook::shell {
namespace {

// The paper of the export: A4 portrait with these margins.
constexpr double kTopMm = 12;
constexpr double kLeftMm = 12;
constexpr double kBottomMm = 14;
constexpr double kRightMm = 12;
// A web process that never answers must not leave the export waiting for good.
constexpr guint kGiveUpSeconds = 120;

using PaperSizePtr = Owned<GtkPaperSize, gtk_paper_size_free>;
using ErrorPtr = Owned<GError, g_error_free>;

// The printed file on its way to being finished, away from the main thread.
struct Finishing {
  std::string printed;
  PdfInformation info;
  PdfFinished done;
  double print_ms;
  double reading_ms;
  std::optional<Result<FinishedPdf>> result;
};

void finish_on_worker(std::unique_ptr<Finishing> work) {
  auto task = adopt(g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        auto& work = *static_cast<Finishing*>(g_task_get_task_data(G_TASK(result)));
        call_logged("the PDF's answer", work.done, std::move(*work.result));
      },
      nullptr));
  g_task_set_task_data(task.get(), work.release(),
                       [](gpointer work) { delete static_cast<Finishing*>(work); });
  g_task_run_in_thread(task.get(), [](GTask* task, gpointer, gpointer data, GCancellable*) {
    auto& work = *static_cast<Finishing*>(data);
    const gint64 begun = g_get_monotonic_time();
    auto finished = finish_printed_pdf(work.printed, work.info);
    if (!finished) {
      // A whole PDF all the same, only without its title, creator and links.
      g_warning("%s", finished.error().c_str());
      finished = FinishedPdf{std::move(work.printed), 0};
    }
    work.result = std::move(finished);
    // Where an export's time goes (G_MESSAGES_DEBUG=all shows it).
    g_debug("PDF export: the engine's print %.1f ms, reading its file %.1f ms, finishing %.1f ms",
            work.print_ms, work.reading_ms, (g_get_monotonic_time() - begun) / 1e3);
    g_task_return_boolean(task, TRUE);
  });
}

class PrintJob;

// The engine prints one page at a time: a second print begun while one is under way
// takes its web process down (with whatever the page held). The others wait here.
struct Turns {
  bool printing = false;
  std::deque<PrintJob*> waiting;
};

Turns& turns() {
  static Turns all;
  return all;
}

void take_turn(PrintJob* job);
void next_turn();

// One print on its way: owns itself from start to finish.
class PrintJob {
 public:
  PrintJob(WebKitWebView* view, std::string title, std::vector<PdfLink> links,
           std::function<void()> printed, PdfFinished done)
      : view_(view),
        title_(std::move(title)),
        links_(std::move(links)),
        printed_cb_(std::move(printed)),
        done_(std::move(done)) {}

  void start() {
    auto view = view_.get();
    if (!view) return finish(Result<FinishedPdf>(Error{"the window to print is closed"}));
    GError* error = nullptr;
    GCharPtr folder(g_dir_make_tmp("penrook-pdf-XXXXXX", &error));
    if (!folder) {
      ErrorPtr owned(error);
      return finish(Result<FinishedPdf>(
          Error{std::string("no room for the printed file: ") + owned->message}));
    }
    folder_ = folder.get();
    file_ = folder_ + "/print.pdf";
    GCharPtr uri(g_filename_to_uri(file_.c_str(), nullptr, nullptr));

    auto settings = adopt(gtk_print_settings_new());
    // GTK's printer that writes a file carries a translated name.
    gtk_print_settings_set_printer(settings.get(), g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    auto setup = adopt(gtk_page_setup_new());
    PaperSizePtr a4(gtk_paper_size_new(GTK_PAPER_NAME_A4));
    gtk_page_setup_set_paper_size(setup.get(), a4.get());
    gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(setup.get(), kTopMm, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup.get(), kLeftMm, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup.get(), kBottomMm, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup.get(), kRightMm, GTK_UNIT_MM);

    operation_ = adopt(webkit_print_operation_new(view.get()));
    webkit_print_operation_set_print_settings(operation_.get(), settings.get());
    webkit_print_operation_set_page_setup(operation_.get(), setup.get());
    failed_ = SignalConnection(operation_.get(), g_signal_connect(operation_.get(), "failed",
                                                                  G_CALLBACK(on_failed), this));
    finished_ = SignalConnection(operation_.get(), g_signal_connect(operation_.get(), "finished",
                                                                    G_CALLBACK(on_finished), this));
    give_up_ = g_timeout_add_seconds(kGiveUpSeconds, on_too_long, this);
    started_ = g_get_monotonic_time();
    webkit_print_operation_print(operation_.get());
  }

 private:
  static void on_failed(WebKitPrintOperation*, GError* error, gpointer self) {
    auto& job = *static_cast<PrintJob*>(self);
    // A missing error still gets words, because complete takes an empty failure_ as success. The
    // job does not end here; WebKit emits finished after failed.
    job.failure_ = error && error->message ? error->message : "unknown error";
  }

  // The operation is still emitting: the job ends once it has returned.
  static void on_finished(WebKitPrintOperation*, gpointer self) {
    auto& job = *static_cast<PrintJob*>(self);
    job.printed_ = g_get_monotonic_time();
    job.finished_ = {};
    job.failed_ = {};
    if (job.give_up_) g_source_remove(job.give_up_);
    job.give_up_ = 0;
    g_idle_add(
        [](gpointer self) {
          static_cast<PrintJob*>(self)->complete();
          return G_SOURCE_REMOVE;
        },
        self);
  }

  static gboolean on_too_long(gpointer self) {
    auto& job = *static_cast<PrintJob*>(self);
    job.give_up_ = 0;
    job.finished_ = {};
    job.failed_ = {};
    job.finish(Result<FinishedPdf>(Error{"the engine did not finish printing the PDF"}));
    return G_SOURCE_REMOVE;
  }

  void complete() {
    if (!failure_.empty())
      return finish(Result<FinishedPdf>(Error{"the engine could not print the PDF: " + failure_}));
    auto printed = read_whole_file(file_);
    if (!printed)
      return finish(Result<FinishedPdf>(Error{"the engine's printed file: " + printed.error()}));
    constexpr double kPointsPerMm = 72 / 25.4;
    auto work =
        std::make_unique<Finishing>(Finishing{std::move(*printed),
                                              {title_, std::string(kProductName), std::move(links_),
                                               kLeftMm * kPointsPerMm, kTopMm * kPointsPerMm},
                                              std::move(done_),
                                              (printed_ - started_) / 1e3,
                                              (g_get_monotonic_time() - printed_) / 1e3,
                                              std::nullopt});
    finish_on_worker(std::move(work));
    finish(std::nullopt);
  }

  // Removes the temporary file, ends the job, lets the next print begin and answers
  // with `result`, if any.
  void finish(std::optional<Result<FinishedPdf>> result) {
    if (give_up_) g_source_remove(give_up_);
    give_up_ = 0;
    if (!file_.empty()) g_remove(file_.c_str());
    if (!folder_.empty()) g_rmdir(folder_.c_str());
    PdfFinished done = std::move(done_);
    std::function<void()> printed = std::move(printed_cb_);
    // The operation may still be inside its own signal: it goes on the next idle.
    if (operation_)
      g_idle_add_full(
          G_PRIORITY_DEFAULT_IDLE,
          [](gpointer op) {
            g_object_unref(op);
            return G_SOURCE_REMOVE;
          },
          operation_.release(), nullptr);
    delete this;
    // Told on the main loop, never from within print_page_to_pdf().
    post_to_main_loop([printed = std::move(printed)] {
      next_turn();
      if (printed) printed();
    });
    if (result) call_logged("the PDF's answer", done, std::move(*result));
  }

  WeakObject<WebKitWebView> view_;
  std::string title_;
  std::vector<PdfLink> links_;
  std::function<void()> printed_cb_;
  PdfFinished done_;
  std::string folder_;
  std::string file_;
  std::string failure_;
  GObjectPtr<WebKitPrintOperation> operation_;
  SignalConnection failed_;
  SignalConnection finished_;
  guint give_up_ = 0;
  gint64 started_ = 0;
  gint64 printed_ = 0;
};

void take_turn(PrintJob* job) {
  if (turns().printing) {
    turns().waiting.push_back(job);
    return;
  }
  turns().printing = true;
  job->start();
}

void next_turn() {
  turns().printing = false;
  if (turns().waiting.empty()) return;
  PrintJob* job = turns().waiting.front();
  turns().waiting.pop_front();
  take_turn(job);
}

}  // namespace

void print_page_to_pdf(WebKitWebView* view, std::string title, std::vector<PdfLink> links,
                       std::function<void()> printed, PdfFinished done) {
  take_turn(
      new PrintJob(view, std::move(title), std::move(links), std::move(printed), std::move(done)));
}

}  // namespace penrook::shell
