#include "shell/remote_content.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/app_info.h"
#include "shell/gobject_ptr.h"

namespace penrook::shell {
namespace {

// Everything is blocked, then the app's pages and what a page makes itself are let
// through again. The engine's rule expressions know no alternation: one rule a scheme.
constexpr char kRules[] = R"JSON([
  {"trigger": {"url-filter": ".*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^penrook://app/"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^data:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^blob:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^about:"}, "action": {"type": "ignore-previous-rules"}}
])JSON";

using FilterPtr = Owned<WebKitUserContentFilter, webkit_user_content_filter_unref>;

FilterPtr& compiled_filter() {
  static FilterPtr filter;
  return filter;
}

struct Compilation {
  bool done = false;
  FilterPtr filter;
  std::string error;
};

void on_saved(GObject* store, GAsyncResult* result, gpointer data) {
  auto* compilation = static_cast<Compilation*>(data);
  GError* error = nullptr;
  compilation->filter.reset(webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error));
  if (error) {
    compilation->error = error->message;
    g_error_free(error);
  }
  compilation->done = true;
}

}  // namespace

void prepare_remote_content_filter() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  GCharPtr folder(g_build_filename(g_get_user_cache_dir(), std::string(kAppId).c_str(),
                                   "content-filters", nullptr));
  auto store = adopt(webkit_user_content_filter_store_new(folder.get()));
  GBytesPtr rules(g_bytes_new_static(kRules, std::strlen(kRules)));
  // The answer comes through the main loop; nothing else runs yet. The wait is bounded:
  // a start-up that hung on it would be worse than a start without the filter.
  auto pending = std::make_unique<Compilation>();
  webkit_user_content_filter_store_save(store.get(), "remote-content", rules.get(), nullptr,
                                        on_saved, pending.get());
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!pending->done && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  if (!pending->done) {
    // The answer may still come; the record stays for it (a few bytes, once).
    pending.release();
    std::fprintf(stderr, "PenRook: remote content cannot be blocked: the filter was not ready\n");
    return;
  }
  if (!pending->filter)
    std::fprintf(stderr, "PenRook: remote content cannot be blocked: %s\n", pending->error.c_str());
  compiled_filter() = std::move(pending->filter);
}

void set_remote_content_allowed(WebKitWebView* view, bool allow) {
  WebKitUserContentFilter* filter = compiled_filter().get();
  if (!filter) return;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  // Removed first, so that it is never there twice.
  webkit_user_content_manager_remove_filter(manager, filter);
  if (!allow) webkit_user_content_manager_add_filter(manager, filter);
}

}  // namespace penrook::shell
