/*
 * Gathers what GTK and the environment say about the theme, and applies a dark or light choice to
 * a view in two places: the background the engine paints, and a script run at document start. The
 * choice itself comes in as `dark`; nothing here derives it from the desktop's values.
 */
#include "shell/webview/page_theme.h"

#include <gtk/gtk.h>

#include <string>

#include "core/bridge/app_uri.h"
#include "shell/gobject/gobject_ptr.h"

namespace penrook::shell {
namespace {

// Runs as soon as the page's root element exists. `__penrookStartDark` tells the page's
// scripts what the shell decided, so that they start from it instead of working it out
// again and flipping.
std::string start_script(bool dark) {
  const std::string value = dark ? "true" : "false";
  return "(() => {\n"
         "  if (location.protocol !== 'penrook:' || location.host !== 'app') return;\n"
         "  document.documentElement.classList.toggle('theme-dark', " +
         value +
         ");\n"
         "  Object.defineProperty(window, '__penrookStartDark', { value: " +
         value + " });\n})();\n";
}

}  // namespace

DesktopTheme read_desktop_theme() {
  DesktopTheme desktop;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    gboolean prefers_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, "gtk-theme-name",
                 &name, nullptr);
    // The property read hands over a copy of the name, which has to be freed here.
    GCharPtr owned_name(name);
    desktop.prefers_dark = prefers_dark;
    if (owned_name) desktop.theme_name = owned_name.get();
  }
  // Read outside the settings block, so a forced theme is reported even when GTK has no default
  // settings object.
  if (const char* forced = g_getenv("GTK_THEME")) desktop.forced_theme = forced;
  return desktop;
}

void set_page_ground(WebKitWebView* view, bool dark) {
  const Rgb ground = dark ? kDarkPageGround : kLightPageGround;
  // GdkRGBA wants each channel from 0 to 1: a channel of 51 becomes 0.2. Alpha is 1, so the ground
  // is opaque.
  const GdkRGBA rgba{ground.red / 255.0, ground.green / 255.0, ground.blue / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &rgba);
}

// Each call adds one more script and removes none. The script defines a property that cannot be
// redefined with another value, so a view should get one call; a later change of ground goes
// through set_page_ground.
void start_page_theme(WebKitWebView* view, bool dark) {
  set_page_ground(view, dark);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const std::string allowed_pages = std::string(kAppOrigin) + "*";
  const char* const allow[] = {allowed_pages.c_str(), nullptr};
  const std::string source = start_script(dark);
  Owned<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace penrook::shell
