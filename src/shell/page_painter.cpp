#include "shell/page_painter.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_uri.h"
#include "core/base64.h"
#include "core/jpeg_encoder.h"
#include "core/page_slices.h"
#include "shell/gobject_ptr.h"
#include "shell/remote_content.h"
#include "shell/signal_connection.h"

namespace penrook::shell {
namespace {

constexpr const char* kPagesPage = "pdf_pages.html";
// Pages encoded at once while the next is being painted: two cores, and each waiting
// snapshot holds a whole page's pixels.
constexpr int kMostEncoding = 2;
// Pages asked of the web process at once, shown and snapped but not yet encoded.
constexpr std::size_t kAhead = 2;
// A web process that stops answering must not leave the export waiting for good.
constexpr guint kGiveUpSeconds = 120;

using SurfacePtr = Owned<cairo_surface_t, cairo_surface_destroy>;
using WidgetPtr = Owned<GtkWidget, gtk_widget_destroy>;

// One page on its way through the encoder thread.
struct Encoding {
  SurfacePtr surface;
  int width = 0;
  int rows = 0;
  int quality = 0;
  std::size_t index = 0;
  std::optional<Result<std::string>> jpeg;  // base64
};

void encode_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto& work = *static_cast<Encoding*>(data);
  try {
    cairo_surface_t* surface = work.surface.get();
    cairo_surface_flush(surface);
    PixelRows pixels;
    pixels.data = cairo_image_surface_get_data(surface);
    pixels.width = work.width;
    pixels.height = work.rows;
    pixels.stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    // Cairo keeps a pixel as one native-endian 32-bit word, alpha (or nothing) first.
    pixels.order = G_BYTE_ORDER == G_LITTLE_ENDIAN ? PixelOrder::kBgrx : PixelOrder::kXrgb;
    auto jpeg = encode_jpeg(pixels, work.quality);
    if (jpeg)
      work.jpeg = encode_base64(jpeg->data(), jpeg->size());
    else
      work.jpeg = Result<std::string>(Error{jpeg.error()});
  } catch (const std::exception& e) {
    work.jpeg = Result<std::string>(Error{e.what()});
  }
  g_task_return_boolean(task, TRUE);
}

class PaintJob;

// The hidden views made ahead of a paint (while the save dialog is open), one for each
// asking view, which each holds a reference to.
std::map<WebKitWebView*, std::shared_ptr<PaintJob>>& prepared() {
  static std::map<WebKitWebView*, std::shared_ptr<PaintJob>> table;
  return table;
}

class PaintJob : public std::enable_shared_from_this<PaintJob> {
 public:
  explicit PaintJob(WebKitWebView* asking)
      : asking_(retain(asking)), cancellable_(adopt(g_cancellable_new())) {}

  bool finished() const { return finished_; }
  // Ends the job without painting; its view goes.
  void close() { finish(Error{"the page painter was not needed"}); }
  bool asked() const { return asked_to_paint_; }

  // Makes the hidden view and starts loading its page.
  void open() {
    self_ = shared_from_this();
    auto manager = adopt(webkit_user_content_manager_new());
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", asking_.get(),
                                         "user-content-manager", manager.get(), nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_write_console_messages_to_stdout(
        settings, std::getenv("PENROOK_CONSOLE") != nullptr);
    block_remote_content(view_);
    // The window is never shown: a view on show would also draw every page for the
    // screen, which costs as much again as painting it for the snapshot.
    window_.reset(gtk_offscreen_window_new());
    gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(view_));
    // The engine paints at the screen's scale; the page's own scale makes up the rest.
    device_scale_ = std::max(1, gtk_widget_get_scale_factor(window_.get()));
    decide_ = SignalConnection(
        view_, g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this));
    loaded_ = SignalConnection(
        view_, g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this));
    failed_ = SignalConnection(
        view_, g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this));
    crashed_ = SignalConnection(
        view_, g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_crashed), this));
    give_up_ = g_timeout_add_seconds(kGiveUpSeconds, on_too_long, this);
    const std::string uri = std::string(kAppOrigin) + kPagesPage;
    auto self = self_;
    when_remote_content_filter_ready([self, uri] {
      if (!self->finished_) webkit_web_view_load_uri(self->view_, uri.c_str());
    });
  }

  // Paints the request's pages, once the hidden page has loaded.
  void paint(PaintRequest request, PaintProgress progress, PaintDone done) {
    asked_to_paint_ = true;
    request_ = std::move(request);
    progress_ = std::move(progress);
    done_ = std::move(done);
    if (!g_utf8_validate(request_.html.data(), static_cast<gssize>(request_.html.size()), nullptr))
      return finish(Error{"the document to paint is not valid UTF-8"});
    auto rows = picture_rows(request_.height, request_.scale);
    if (!rows) return finish(Error{rows.error()});
    slices_ = page_slices(*rows, request_.page_rows);
    shown_at_.resize(slices_.size());
    snapped_.resize(slices_.size());
    // Remote content shows only where the asking page has it; a view under the
    // no-network policy paints without it.
    if (!request_.remote || !allow_remote_content(view_)) block_remote_content(view_);
    gtk_widget_set_size_request(GTK_WIDGET(view_), image_width() / device_scale_,
                                request_.page_rows / device_scale_);
    // The wait for an answer starts again with the paint.
    if (give_up_) g_source_remove(give_up_);
    give_up_ = g_timeout_add_seconds(kGiveUpSeconds, on_too_long, this);
    if (page_loaded_) show_block();
  }

 private:
  // The hidden view shows its one page and goes nowhere else.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
    auto& job = *static_cast<PaintJob*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !job.navigated_ &&
        is_app_uri(uri)) {
      job.navigated_ = true;
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto& job = *static_cast<PaintJob*>(self);
    job.page_loaded_ = true;
    if (job.asked_to_paint_) job.show_block();
  }

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self) {
    static_cast<PaintJob*>(self)->finish(
        Error{std::string("the page painter could not load ") + uri + ": " + error->message});
    return TRUE;
  }

  static void on_crashed(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    static_cast<PaintJob*>(self)->finish(Error{"the web process of the page painter ended"});
  }

  static gboolean on_too_long(gpointer self) {
    auto& job = *static_cast<PaintJob*>(self);
    job.give_up_ = 0;
    job.finish(Error{"the page painter did not answer"});
    return G_SOURCE_REMOVE;
  }

  // Runs `body` (a function body) in the hidden page with `args`; `then` gets the job
  // and the answer, unless the job has finished meanwhile.
  void call(const char* body, GVariant* args, std::function<void(PaintJob&, JSCValue*)> then) {
    struct Pending {
      std::shared_ptr<PaintJob> job;
      std::function<void(PaintJob&, JSCValue*)> then;
    };
    webkit_web_view_call_async_javascript_function(
        view_, body, -1, args, nullptr, nullptr, cancellable_.get(),
        [](GObject* view, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          auto value = adopt(webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(view), result, &error));
          PaintJob& job = *pending->job;
          if (job.finished_) {
            if (error) g_error_free(error);
            return;
          }
          if (!value) {
            std::string text = error ? error->message : "no answer";
            if (error) g_error_free(error);
            return job.finish(Error{"the page painter's script failed: " + text});
          }
          pending->then(job, value.get());
        },
        new Pending{shared_from_this(), std::move(then)});
  }

  void show_block() {
    if (finished_ || shown_) return;
    shown_ = true;
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "html", g_variant_new_string(request_.html.c_str()));
    g_variant_builder_add(&args, "{sv}", "htmlClass",
                          g_variant_new_string(request_.html_class.c_str()));
    g_variant_builder_add(
        &args, "{sv}", "scale",
        g_variant_new_double(static_cast<double>(request_.scale) / device_scale_));
    g_variant_builder_add(&args, "{sv}", "width",
                          g_variant_new_double(static_cast<double>(image_width()) / device_scale_));
    g_variant_builder_add(
        &args, "{sv}", "height",
        g_variant_new_double(static_cast<double>(request_.page_rows) / device_scale_));
    // The HTML is not needed here any more; the page holds it now.
    call("return pdfPages.show(html, htmlClass, scale, width, height);",
         g_variant_builder_end(&args),
         [](PaintJob& job, JSCValue* height) { job.check_layout(height); });
    request_.html.clear();
    request_.html.shrink_to_fit();
  }

  // The hidden page must have laid the block out as the asking page did, or its
  // pages would not match the text and links laid over them.
  void check_layout(JSCValue* value) {
    const double height = jsc_value_is_number(value) ? jsc_value_to_double(value) : NAN;
    if (!(std::fabs(height - request_.height) <= 0.5)) {
      return finish(Error{"the page painter laid the document out " + std::to_string(height) +
                          " px high, the page " + std::to_string(request_.height) + " px"});
    }
    paint_next();
  }

  // Shows the next pages and snaps them, up to kAhead at once. Each snapshot is asked
  // for right after the script that shows its page, without waiting for an answer: the
  // web process takes the requests in order and paints a snapshot as it takes it, so
  // it is never idle while this process handles the last page's pixels.
  void paint_next() {
    while (!finished_ && asked_ < slices_.size() && asked_ - next_ < kAhead &&
           encoding_ < kMostEncoding) {
      const std::size_t index = asked_++;
      GVariantBuilder args;
      g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&args, "{sv}", "top", g_variant_new_double(page_top(index)));
      call("return pdfPages.showPage(top);", g_variant_builder_end(&args),
           [index](PaintJob& job, JSCValue* at) {
             job.shown_at_[index] = jsc_value_to_double(at);
             job.take_pages();
           });
      struct Pending {
        std::shared_ptr<PaintJob> job;
        std::size_t index;
      };
      webkit_web_view_get_snapshot(
          view_, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT, WEBKIT_SNAPSHOT_OPTIONS_NONE,
          cancellable_.get(),
          [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GError* error = nullptr;
            SurfacePtr surface(
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error));
            PaintJob& job = *pending->job;
            std::string text = error ? error->message : "";
            if (error) g_error_free(error);
            if (job.finished_) return;
            if (!surface) return job.finish(Error{"the engine could not paint a page: " + text});
            job.snapped_[pending->index] = std::move(surface);
            job.take_pages();
          },
          new Pending{shared_from_this(), index});
    }
  }

  // The page's first row in the hidden page's px.
  double page_top(std::size_t index) const {
    return static_cast<double>(slices_[index].top) / device_scale_;
  }

  // Encodes the pages, in order, that have been shown where they should and snapped.
  void take_pages() {
    while (!finished_ && next_ < asked_ && shown_at_[next_] && snapped_[next_]) {
      if (std::fabs(*shown_at_[next_] - page_top(next_)) > 0.01)
        return finish(Error{"the page painter could not show page " + std::to_string(next_ + 1)});
      encode(std::move(snapped_[next_]));
    }
    paint_next();
  }

  void encode(SurfacePtr surface) {
    const PageSlice slice = slices_[next_];
    const cairo_format_t format = cairo_image_surface_get_format(surface.get());
    if (cairo_surface_get_type(surface.get()) != CAIRO_SURFACE_TYPE_IMAGE ||
        (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) ||
        cairo_image_surface_get_width(surface.get()) != image_width() ||
        cairo_image_surface_get_height(surface.get()) < slice.rows) {
      return finish(Error{"the engine painted page " + std::to_string(next_ + 1) +
                          " at a size other than asked"});
    }
    auto* work =
        new Encoding{std::move(surface), image_width(), slice.rows, request_.quality, next_, {}};
    next_ += 1;
    encoding_ += 1;
    auto task = adopt(g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<PaintJob>> held(
              static_cast<std::shared_ptr<PaintJob>*>(data));
          auto& done = *static_cast<Encoding*>(g_task_get_task_data(G_TASK(result)));
          (*held)->encoded(done);
        },
        new std::shared_ptr<PaintJob>(shared_from_this())));
    g_task_set_task_data(task.get(), work, [](gpointer p) { delete static_cast<Encoding*>(p); });
    g_task_run_in_thread(task.get(), encode_in_thread);
  }

  void encoded(Encoding& work) {
    encoding_ -= 1;
    if (finished_) return;
    if (!work.jpeg || !*work.jpeg)
      return finish(Error{work.jpeg ? work.jpeg->error() : std::string("no JPEG")});
    done_count_ += 1;
    if (progress_) {
      progress_(PaintedPage{static_cast<int>(work.index), work.rows, std::move(work.jpeg->value()),
                            done_count_, static_cast<int>(slices_.size())});
    }
    if (done_count_ == static_cast<int>(slices_.size())) return finish(reply());
    paint_next();
  }

  int image_width() const { return request_.width * request_.scale; }

  std::string reply() const {
    return "{\"width\":" + std::to_string(image_width()) +
           ",\"pages\":" + std::to_string(slices_.size()) + "}";
  }

  void finish(Result<std::string> result) {
    if (finished_) return;
    finished_ = true;
    g_cancellable_cancel(cancellable_.get());
    if (give_up_) g_source_remove(give_up_);
    give_up_ = 0;
    decide_ = {};
    loaded_ = {};
    failed_ = {};
    crashed_ = {};
    // The view goes with its window, once the engine's callback in progress has returned.
    if (window_) {
      g_idle_add_full(
          G_PRIORITY_DEFAULT_IDLE,
          [](gpointer window) {
            gtk_widget_destroy(GTK_WIDGET(window));
            return G_SOURCE_REMOVE;
          },
          window_.release(), nullptr);
    }
    view_ = nullptr;
    PaintDone done = std::move(done_);
    auto keep = std::move(self_);  // this job lives until the end of this function
    auto& table = prepared();
    if (auto it = table.find(asking_.get()); it != table.end() && it->second.get() == this)
      table.erase(it);
    if (done) done(std::move(result));
  }

  GObjectPtr<WebKitWebView> asking_;
  PaintRequest request_;
  PaintProgress progress_;
  PaintDone done_;
  GObjectPtr<GCancellable> cancellable_;
  std::shared_ptr<PaintJob> self_;  // held from start() to finish()
  WidgetPtr window_;
  WebKitWebView* view_ = nullptr;  // owned by window_
  SignalConnection decide_;
  SignalConnection loaded_;
  SignalConnection failed_;
  SignalConnection crashed_;
  guint give_up_ = 0;
  int device_scale_ = 1;
  std::vector<PageSlice> slices_;
  std::size_t next_ = 0;  // the next page to encode
  bool navigated_ = false;
  bool page_loaded_ = false;
  bool asked_to_paint_ = false;
  bool shown_ = false;
  std::size_t asked_ = 0;                        // pages shown and snapped, or asked to be
  std::vector<std::optional<double>> shown_at_;  // where each page was shown
  std::vector<SurfacePtr> snapped_;              // the snapshots waiting for the encoder
  int encoding_ = 0;
  int done_count_ = 0;
  bool finished_ = false;
};

}  // namespace

void prepare_page_painter(WebKitWebView* asking) {
  auto& table = prepared();
  if (auto it = table.find(asking); it != table.end() && !it->second->finished()) return;
  auto job = std::make_shared<PaintJob>(asking);
  table[asking] = job;
  job->open();
}

void drop_page_painter(WebKitWebView* asking) {
  auto& table = prepared();
  auto it = table.find(asking);
  if (it == table.end()) return;
  auto job = std::move(it->second);
  table.erase(it);
  if (!job->asked()) job->close();
}

void paint_pages(WebKitWebView* asking, PaintRequest request, PaintProgress progress,
                 PaintDone done) {
  std::shared_ptr<PaintJob> job;
  auto& table = prepared();
  if (auto it = table.find(asking); it != table.end()) {
    job = std::move(it->second);
    table.erase(it);
  }
  if (!job || job->finished() || job->asked()) {
    job = std::make_shared<PaintJob>(asking);
    job->open();
  }
  job->paint(std::move(request), std::move(progress), std::move(done));
}

}  // namespace penrook::shell
