#include "shell/files/pdf_printer.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <exception>
#include <string>
#include <utility>

#include "core/base/app_info.h"
#include "core/files/documents.h"
#include "core/files/file_io.h"
#include "shell/gobject/gobject_ptr.h"
#include "shell/gobject/signal_connection.h"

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

// One print on its way: owns itself from start to finish.
class PrintJob {
 public:
  PrintJob(std::string path, std::string title, std::vector<PdfLink> links, PdfPrinted done)
      : path_(std::move(path)),
        title_(std::move(title)),
        links_(std::move(links)),
        done_(std::move(done)) {}

  void start(WebKitWebView* view) {
    GError* error = nullptr;
    GCharPtr folder(g_dir_make_tmp("penrook-pdf-XXXXXX", &error));
    if (!folder) {
      ErrorPtr owned(error);
      return finish(Error{std::string("no room for the printed file: ") + owned->message});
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

    operation_ = adopt(webkit_print_operation_new(view));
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
    job.finish(Error{"the engine did not finish printing the PDF"});
    return G_SOURCE_REMOVE;
  }

  void complete() {
    const gint64 begun = g_get_monotonic_time();
    if (!failure_.empty()) return finish(Error{"the engine could not print the PDF: " + failure_});
    auto printed = read_whole_file(file_);
    if (!printed) return finish(Error{"the engine's printed file: " + printed.error()});
    int pages = 0;
    constexpr double kPointsPerMm = 72 / 25.4;
    const PdfInformation info{title_, std::string(kProductName), std::move(links_),
                              kLeftMm * kPointsPerMm, kTopMm * kPointsPerMm};
    std::string bytes;
    if (auto finished = finish_printed_pdf(*printed, info)) {
      bytes = std::move(finished->pdf);
      pages = finished->pages;
    } else {
      // A whole PDF all the same, only without its title, creator and links.
      g_warning("%s", finished.error().c_str());
      bytes = std::move(*printed);
    }
    const gint64 done_at = g_get_monotonic_time();
    if (auto written = write_whole_file(path_, bytes); !written)
      return finish(Error{written.error()});
    // Where an export's time goes (G_MESSAGES_DEBUG=all shows it).
    g_debug(
        "PDF export: the engine's print %.1f ms, its answer's way %.1f ms, finishing %.1f ms, "
        "writing %.1f ms",
        (printed_ - started_) / 1e3, (begun - printed_) / 1e3, (done_at - begun) / 1e3,
        (g_get_monotonic_time() - done_at) / 1e3);
    finish(pages);
  }

  // Answers, removes the temporary file and ends the job.
  void finish(Result<int> result) {
    if (give_up_) g_source_remove(give_up_);
    give_up_ = 0;
    if (!file_.empty()) g_remove(file_.c_str());
    if (!folder_.empty()) g_rmdir(folder_.c_str());
    PdfPrinted done = std::move(done_);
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
    try {
      done(std::move(result));
    } catch (const std::exception& e) {
      g_warning("the PDF's answer failed: %s", e.what());
    }
  }

  std::string path_;
  std::string title_;
  std::vector<PdfLink> links_;
  PdfPrinted done_;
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

}  // namespace

void print_to_pdf(WebKitWebView* view, const std::string& path, const std::string& title,
                  std::vector<PdfLink> links, PdfPrinted done) {
  if (path.empty() || path.front() != '/' || has_nul(path)) {
    done(Error{"the PDF's path must be absolute"});
    return;
  }
  (new PrintJob(path, title, std::move(links), std::move(done)))->start(view);
}

}  // namespace penrook::shell
