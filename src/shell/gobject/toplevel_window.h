// The window that holds a widget.
#pragma once

#include <gtk/gtk.h>

namespace penrook::shell {

// Null while the widget is not inside a window.
inline GtkWindow* toplevel_window(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace penrook::shell
