#include "shell/webview/remote_content.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/app_info.h"
#include "shell/gobject/gobject_ptr.h"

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

// What every page is served under: scripts only from the app's own files (no inline
// script, no event-handler attributes, no eval), no plug-ins, no other base for relative
// addresses, and forms submit nowhere else. A document's HTML, whatever gets past the
// editor's sanitizer, runs nothing. Styles are left open: the editor writes style
// attributes into the document it shows.
constexpr char kOwnScriptsPolicy[] =
    "script-src penrook:; object-src 'none'; base-uri 'none'; form-action penrook:";

// The network block said as a page's policy too, which needs no storage: the app's
// pages and what a page makes itself, with the inline styles the editor writes; nothing
// from the network. Scripts as above.
constexpr char kNoNetworkPolicy[] =
    "default-src penrook: data: blob: about:; style-src penrook: data: blob: 'unsafe-inline'; "
    "script-src penrook:; object-src 'none'; base-uri 'none'; form-action penrook:";

// Marks a view whose page was served under the policy.
constexpr char kPolicyServedKey[] = "penrook-no-network-policy";

using FilterPtr = Owned<WebKitUserContentFilter, webkit_user_content_filter_unref>;

FilterPtr& compiled_filter() {
  static FilterPtr filter;
  return filter;
}

// Whether the compilation has ended (or was given up on), and what waits for that.
struct FilterState {
  bool settled = false;
  std::string failure;  // why there is no filter, once that is known
  guint timeout = 0;
  std::vector<std::function<void()>> waiting;
};

FilterState& filter_state() {
  static FilterState state;
  return state;
}

void settle() {
  FilterState& state = filter_state();
  if (state.settled) return;
  state.settled = true;
  if (state.timeout) g_source_remove(state.timeout);
  state.timeout = 0;
  auto waiting = std::move(state.waiting);
  for (auto& task : waiting) task();
}

void on_saved(GObject* store, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  FilterPtr filter(webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error));
  if (error) {
    std::fprintf(stderr, "PenRook: remote content cannot be blocked: %s\n", error->message);
    filter_state().failure = error->message;
    g_error_free(error);
  }
  // A filter that comes after the wait was given up on still guards the views made later.
  compiled_filter() = std::move(filter);
  settle();
}

gboolean on_too_long(gpointer) {
  filter_state().timeout = 0;
  filter_state().failure = "it was not ready in time";
  std::fprintf(stderr, "PenRook: remote content cannot be blocked: the filter was not ready\n");
  settle();
  return G_SOURCE_REMOVE;
}

}  // namespace

void prepare_remote_content_filter() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  GCharPtr folder(g_build_filename(g_get_user_cache_dir(), std::string(kAppId).c_str(),
                                   "content-filters", nullptr));
  // The engine says no more than "Unspecified error during compile" of a folder it
  // cannot make; made here first, the reason can be told.
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
    const std::string failure = std::string(folder.get()) + ": " + g_strerror(errno);
    std::fprintf(stderr, "PenRook: remote content cannot be blocked: %s\n", failure.c_str());
    filter_state().failure = failure;
    settle();
    return;
  }
  auto store = adopt(webkit_user_content_filter_store_new(folder.get()));
  GBytesPtr rules(g_bytes_new_static(kRules, std::strlen(kRules)));
  // The store's task holds the store until the answer comes.
  webkit_user_content_filter_store_save(store.get(), "remote-content", rules.get(), nullptr,
                                        on_saved, nullptr);
  // A start that waited for good would be worse than one guarded by the policy alone.
  filter_state().timeout = g_timeout_add_seconds(10, on_too_long, nullptr);
}

void when_remote_content_filter_ready(std::function<void()> task) {
  if (filter_state().settled) {
    task();
    return;
  }
  filter_state().waiting.push_back(std::move(task));
}

void block_remote_content(WebKitWebView* view) {
  WebKitUserContentFilter* filter = compiled_filter().get();
  if (!filter) return;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  // Removed first, so that it is never there twice.
  webkit_user_content_manager_remove_filter(manager, filter);
  webkit_user_content_manager_add_filter(manager, filter);
}

Status allow_remote_content(WebKitWebView* view) {
  WebKitUserContentFilter* filter = compiled_filter().get();
  if (!filter) {
    const std::string& failure = filter_state().failure;
    return Error{"the content blocker could not be set up (" +
                 (failure.empty() ? std::string("it is not ready yet") : failure) + ")"};
  }
  // A policy served with the page holds for as long as the page does.
  if (g_object_get_data(G_OBJECT(view), kPolicyServedKey))
    return Error{"the content blocker was not ready when this window opened"};
  webkit_user_content_manager_remove_filter(webkit_web_view_get_user_content_manager(view), filter);
  return {};
}

const char* remote_content_policy_for(WebKitWebView* view) {
  if (view && g_object_get_data(G_OBJECT(view), kPolicyServedKey)) return kNoNetworkPolicy;
  if (compiled_filter()) return kOwnScriptsPolicy;
  if (view) g_object_set_data(G_OBJECT(view), kPolicyServedKey, GINT_TO_POINTER(1));
  return kNoNetworkPolicy;
}

}  // namespace penrook::shell
