/*
 * Keeps the label and tooltips of the recent files' submenu from the latest bar, and puts the
 * tooltips on the toolkit's items when a menu with that label is mapped. The two halves meet only
 * in the static recent(): installing a bar replaces it, and the emission hook reads it.
 */
#include "shell/menu/recent_tooltips.h"

#include <gtk/gtk.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/menu/menu_ids.h"
#include "shell/gobject/gobject_ptr.h"

namespace penrook::shell {

namespace {

// The submenu that holds the recent files: its label and, for each of its entries in
// order (separators left out), the tooltip it takes ("" for none).
struct RecentSubmenu {
  // Empty when the bar holds no recent files; on_map then leaves menus alone.
  std::string label;
  std::vector<std::string> tooltips;
};

RecentSubmenu& recent() {
  static RecentSubmenu submenu;
  return submenu;
}

// Tests a submenu's own entries before going deeper, and stops at the first that holds a recent
// file. Two recent files, a separator and another command give {path, path, ""}: the empty string
// keeps the positions in step.
bool find_recent(const std::vector<MenuEntry>& entries, RecentSubmenu& out) {
  for (const MenuEntry& e : entries) {
    if (e.kind != MenuEntry::Kind::kSubmenu) continue;
    std::vector<std::string> tooltips;
    bool holds_recent = false;
    for (const MenuEntry& inner : e.entries) {
      if (inner.kind == MenuEntry::Kind::kSeparator) continue;
      const bool is_recent = inner.kind == MenuEntry::Kind::kCommand &&
                             std::string_view(inner.id).starts_with(kRecentIdPrefix);
      holds_recent = holds_recent || is_recent;
      tooltips.push_back(is_recent ? inner.id.substr(kRecentIdPrefix.size()) : std::string());
    }
    if (holds_recent) {
      out = {e.label, std::move(tooltips)};
      return true;
    }
    if (find_recent(e.entries, out)) return true;
  }
  return false;
}

// The label the toolkit shows for a menu item made from the bar's model.
std::string model_label(GtkWidget* item) {
  // Relies on a data key internal to GTK. If the object or its property is absent, the label comes
  // back empty and no tooltip is set.
  auto* tracked = static_cast<GObject*>(g_object_get_data(G_OBJECT(item), "GtkMenuTrackerItem"));
  if (!tracked || !g_object_class_find_property(G_OBJECT_GET_CLASS(tracked), "label")) return {};
  gchar* label = nullptr;
  g_object_get(tracked, "label", &label, nullptr);
  GCharPtr owned(label);
  return label ? std::string(label) : std::string();
}

// Runs for every widget that is mapped, not just menus, so the cheap type tests come first.
gboolean on_map(GSignalInvocationHint*, guint n_values, const GValue* values, gpointer) {
  if (n_values < 1 || !G_VALUE_HOLDS_OBJECT(&values[0])) return TRUE;
  auto* object = static_cast<GObject*>(g_value_get_object(&values[0]));
  if (!GTK_IS_MENU(object)) return TRUE;
  GtkWidget* attached = gtk_menu_get_attach_widget(GTK_MENU(object));
  const RecentSubmenu& submenu = recent();
  if (!attached || submenu.label.empty() || model_label(attached) != submenu.label) return TRUE;
  GList* children = gtk_container_get_children(GTK_CONTAINER(object));
  std::size_t i = 0;
  for (GList* l = children; l && i < submenu.tooltips.size(); l = l->next) {
    auto* item = static_cast<GtkWidget*>(l->data);
    // Skips separators just as find_recent did, so that i counts the same entries.
    if (GTK_IS_SEPARATOR_MENU_ITEM(item) || !GTK_IS_MENU_ITEM(item)) continue;
    const std::string& tip = submenu.tooltips[i++];
    gtk_widget_set_tooltip_text(item, tip.empty() ? nullptr : tip.c_str());
  }
  // Frees the list alone; the widgets in it belong to the menu.
  g_list_free(children);
  return TRUE;  // stays for every later showing
}

}  // namespace

void show_recent_paths_as_tooltips(const MenuBar& bar) {
  RecentSubmenu found;
  for (const Submenu& sub : bar.submenus) {
    if (find_recent(sub.entries, found)) break;
  }
  // Stored even when nothing was found, which clears the previous bar's paths.
  recent() = std::move(found);
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  if (const guint map = g_signal_lookup("map", GTK_TYPE_WIDGET))
    g_signal_add_emission_hook(map, 0, on_map, nullptr, nullptr);
}

}  // namespace penrook::shell
