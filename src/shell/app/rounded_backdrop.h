// The backdrop of a frameless window: the page's tinted, rounded card, painted by the
// window itself so that it shows from the very first frame, before the page has drawn.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace penrook::shell {

// Call before the window is realised. Where a compositor runs, the window gets an RGBA
// visual: outside the rounded card it stays see-through, and the web view is made
// transparent so that the page's own rounded body lies on the window's card. Without a
// compositor nothing can be see-through, and window and web view are one square of the
// tint. The card is the dark page's while `dark`.
void give_rounded_backdrop(GtkWindow* window, WebKitWebView* view, bool dark);

}  // namespace penrook::shell
