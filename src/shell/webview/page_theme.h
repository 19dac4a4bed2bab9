// The dark or light look of a page before it loads: the web view's own ground, shown
// until the page paints, and the page's class `theme-dark` put on its root element
// before any of its styles or scripts run.
#pragma once

#include <webkit2/webkit2.h>

#include "core/settings/page_theme.h"

namespace penrook::shell {

// The desktop's theme as GTK and the environment give it now.
DesktopTheme read_desktop_theme();

// Call before the view loads its page.
void start_page_theme(WebKitWebView* view, bool dark);

// The ground the view shows where its page has not painted (yet).
void set_page_ground(WebKitWebView* view, bool dark);

}  // namespace penrook::shell
