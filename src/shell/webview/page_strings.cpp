/*
 * Builds one script from the string table on first use and adds it to the content manager of each
 * view passed in, for the engine to run in top frames only.
 */
#include "shell/webview/page_strings.h"

#include <string>

#include "core/app/page_strings.h"
#include "core/bridge/app_uri.h"
#include "shell/gobject/gobject_ptr.h"

namespace penrook::shell {
namespace {

// The language does not change while the program runs: the table is made once.
const std::string& strings_script() {
  static const std::string script = [] {
    const nlohmann::json strings = page_strings();
    if (strings.is_null()) return std::string();
    return "(() => {\n"
           "  if (location.protocol !== 'penrook:' || location.host !== 'app') return;\n"
           "  Object.defineProperty(window, '__penrookStrings', { value: Object.freeze(" +
           strings.dump(-1, ' ', true) + ") });\n})();\n";
  }();
  return script;
}

}  // namespace

void start_page_strings(WebKitWebView* view) {
  const std::string& source = strings_script();
  if (source.empty()) return;  // English: the pages' own texts
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const std::string allowed_pages = std::string(kAppOrigin) + "*";
  // The engine reads the patterns up to the null, so it must stay last.
  const char* const allow[] = {allowed_pages.c_str(), nullptr};
  Owned<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace penrook::shell
