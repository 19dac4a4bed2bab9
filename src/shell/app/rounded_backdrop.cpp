#include "shell/app/rounded_backdrop.h"

#include <cmath>

namespace penrook::shell {
namespace {

// The splash page's body: background #F7FEE7 (#1B2012 in the dark), corners of radius
// 14 px.
constexpr GdkRGBA kTint{0xF7 / 255.0, 0xFE / 255.0, 0xE7 / 255.0, 1.0};
constexpr GdkRGBA kDarkTint{0x1B / 255.0, 0x20 / 255.0, 0x12 / 255.0, 1.0};
constexpr double kRadius = 14.0;

// What the window's draw handler paints: static, so the handler needs nothing freed.
struct Card {
  bool rounded;
  const GdkRGBA* tint;
};
constexpr Card kCards[2][2] = {{{false, &kTint}, {false, &kDarkTint}},
                               {{true, &kTint}, {true, &kDarkTint}}};

void rounded_rectangle(cairo_t* cr, double width, double height, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, width - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, width - r, height - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, height - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Runs before the window's own drawing, which (the window being app-paintable) draws
// only its child on top.
gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  const auto* card = static_cast<const Card*>(data);
  const double width = gtk_widget_get_allocated_width(widget);
  const double height = gtk_widget_get_allocated_height(widget);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (card->rounded) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    rounded_rectangle(cr, width, height, kRadius);
    cairo_clip(cr);
  }
  gdk_cairo_set_source_rgba(cr, card->tint);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

}  // namespace

void give_rounded_backdrop(GtkWindow* window, WebKitWebView* view, bool dark) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkScreen* screen = gtk_widget_get_screen(widget);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  const bool rounded = rgba && gdk_screen_is_composited(screen);
  if (rounded) gtk_widget_set_visual(widget, rgba);
  gtk_widget_set_app_paintable(widget, TRUE);
  const Card& card = kCards[rounded][dark];
  g_signal_connect(widget, "draw", G_CALLBACK(on_draw), const_cast<Card*>(&card));

  // Until the page paints, the view shows its own background: see-through over the
  // window's card, or the tint where the corners stay square.
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, rounded ? &clear : card.tint);
}

}  // namespace penrook::shell
