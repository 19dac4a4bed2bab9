/*
 * Turns each menu model into GMenu content whose items name actions of the application. The
 * callbacks share one HandlerBox that the application owns: commands go through a single action
 * with the item's id as its target, standard roles have one fixed action each, and a check item
 * gets a stateful action when first met. install_menu_actions must run first, since building check
 * items looks the box up on the application. Accelerators are collected while the menus are built
 * and bound only after the new content is in place.
 */
#include "shell/menu/menu_bar.h"

#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/menu/accelerator.h"
#include "core/menu/menu_ids.h"
#include "shell/gobject/gobject_ptr.h"
#include "shell/menu/editing_command.h"
#include "shell/menu/recent_tooltips.h"

namespace penrook::shell {
namespace {

struct RoleAction {
  StandardRole role;
  const char* action;
};

// Read both ways: role to action name when a bar is built, action name to role in on_role, so the
// names must stay distinct. A new standard role needs a row here, because role_action answers
// "quit" for one it does not find.
constexpr std::array<RoleAction, 9> kRoleActions{{
    {StandardRole::kQuit, "quit"},
    {StandardRole::kCloseWindow, "close-window"},
    {StandardRole::kUndo, "undo"},
    {StandardRole::kRedo, "redo"},
    {StandardRole::kCut, "cut"},
    {StandardRole::kCopy, "copy"},
    {StandardRole::kPaste, "paste"},
    {StandardRole::kSelectAll, "select-all"},
    {StandardRole::kToggleFullScreen, "fullscreen"},
}};

const char* role_action(StandardRole role) {
  for (const auto& r : kRoleActions)
    if (r.role == role) return r.action;
  return "quit";
}

// Check items' ids may hold characters that action names cannot (a language code's
// "::" would read as a target): each such character is written as "." and two hex
// digits, which keeps names apart.
std::string check_action_name(const std::string& id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "check-";
  for (unsigned char c : id) {
    if (std::isalnum(c) || c == '-') {
      name += static_cast<char>(c);
    } else {
      // For example, "a::b" becomes "check-a.3a.3ab". A dot in the id is escaped too, as ".2e", so
      // it cannot be mistaken for the start of an escape.
      name += '.';
      name += kHex[c >> 4];
      name += kHex[c & 0xf];
    }
  }
  return name;
}

// The action handlers borrow this as their data. Building a bar fills check_ids and on_check reads
// it, so an escaped name never has to be decoded.
struct HandlerBox {
  MenuHandlers handlers;
  std::map<std::string, std::string> check_ids;  // check action name → item id
};

// Having this handler connected also turns off GSimpleAction's own toggling of boolean states, so
// the tick moves only when item_for sets it.
void on_check(GSimpleAction* action, GVariant*, gpointer data) {
  auto* box = static_cast<HandlerBox*>(data);
  auto it = box->check_ids.find(g_action_get_name(G_ACTION(action)));
  // The state is not flipped here: the rebuilt bar shows the saved value.
  if (it != box->check_ids.end()) box->handlers.command(it->second);
}

constexpr const char* kHandlersKey = "penrook-menu-handlers";

struct Accel {
  std::string detailed_action;
  std::string accel;
  // True when the item shows the key but the application does not bind it.
  bool left_to_view;
};

struct Builder {
  GtkApplication* app;
  std::vector<Accel> accels;

  GObjectPtr<GMenuItem> item_for(const MenuEntry& e) {
    auto item = adopt(g_menu_item_new(e.label.c_str(), nullptr));
    std::string detailed;
    switch (e.kind) {
      case MenuEntry::Kind::kCommand: {
        GVariant* target = g_variant_new_string(e.id.c_str());
        // An action is enabled or disabled as a whole and this one serves all commands, so a
        // greyed item points at the twin that is kept disabled.
        const char* action = e.enabled ? "app.menu" : "app.menu-disabled";
        // An id of "save" gives "app.menu::save", the name its key is bound to later. Printing
        // leaves the target's floating reference alone; setting it on the item takes it over.
        GCharPtr name(g_action_print_detailed_name(action, target));
        detailed = name.get();
        g_menu_item_set_action_and_target_value(item.get(), action, target);
        break;
      }
      case MenuEntry::Kind::kCheck: {
        const std::string name = check_action_name(e.id);
        GAction* action = g_action_map_lookup_action(G_ACTION_MAP(app), name.c_str());
        auto* box = static_cast<HandlerBox*>(g_object_get_data(G_OBJECT(app), kHandlersKey));
        if (!action && box) {
          // Made the first time a bar holds the item, and kept: a later bar may again.
          auto made = adopt(
              g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(FALSE)));
          g_signal_connect(made.get(), "activate", G_CALLBACK(on_check), box);
          // The map takes its own reference, so the action stays valid after this block lets go of
          // made.
          g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(made.get()));
          box->check_ids[name] = e.id;
          action = G_ACTION(made.get());
        }
        if (action) {
          // Setting the state does not activate the action, so on_check does not run while a bar
          // is being built.
          g_simple_action_set_state(G_SIMPLE_ACTION(action), g_variant_new_boolean(e.checked));
          g_simple_action_set_enabled(G_SIMPLE_ACTION(action), e.enabled);
        }
        detailed = "app." + name;
        g_menu_item_set_detailed_action(item.get(), detailed.c_str());
        break;
      }
      case MenuEntry::Kind::kStandard:
        detailed = std::string("app.") + role_action(e.role);
        g_menu_item_set_detailed_action(item.get(), detailed.c_str());
        break;
      default:
        break;
    }
    if (!e.accelerator.empty()) {
      if (auto accel = to_gtk_accelerator(e.accelerator)) {
        guint key = 0;
        GdkModifierType mods{};
        gtk_accelerator_parse(accel->c_str(), &key, &mods);
        // The key stays 0 when the accelerator cannot be parsed; the item is then built without a
        // shortcut.
        if (key != 0) {
          g_menu_item_set_attribute(item.get(), "accel", "s", accel->c_str());
          // Editing keys are left to the focused web view, so that the editor's own
          // undo and clipboard handling keep working.
          const bool editing =
              e.kind == MenuEntry::Kind::kStandard && editing_command(e.role) != nullptr;
          accels.push_back({detailed, *accel, editing});
        }
      }
    }
    return item;
  }

  // Calls itself for submenus, so the accelerators of every level end up in the one accels list.
  GObjectPtr<GMenu> menu_for(const std::vector<MenuEntry>& entries) {
    auto menu = adopt(g_menu_new());
    // Separators become section boundaries, as GMenu models them.
    auto section = adopt(g_menu_new());
    auto flush = [&] {
      // Empty sections are dropped: A, separator, separator, B gives two sections, and a separator
      // at either end adds none.
      if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
        g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
      // The appended section is still in use by the menu, so the next entries need a fresh one.
      section = adopt(g_menu_new());
    };
    for (const auto& e : entries) {
      if (e.kind == MenuEntry::Kind::kSeparator) {
        flush();
      } else if (e.kind == MenuEntry::Kind::kSubmenu) {
        g_menu_append_submenu(section.get(), e.label.c_str(),
                              G_MENU_MODEL(menu_for(e.entries).get()));
      } else {
        g_menu_append_item(section.get(), item_for(e).get());
      }
    }
    // The entries after the last separator have not been appended yet.
    flush();
    return menu;
  }
};

void on_menu(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto* box = static_cast<HandlerBox*>(data);
  box->handlers.command(g_variant_get_string(parameter, nullptr));
}

void on_role(GSimpleAction* action, GVariant*, gpointer data) {
  auto* box = static_cast<HandlerBox*>(data);
  const char* name = g_action_get_name(G_ACTION(action));
  for (const auto& r : kRoleActions)
    if (std::strcmp(r.action, name) == 0) box->handlers.standard(r.role);
}

}  // namespace

// Meant for one call: storing a second box would delete the first, which check actions made by
// then still point to.
void install_menu_actions(GtkApplication* app, MenuHandlers handlers) {
  // Lives as long as the application.
  auto* box = new HandlerBox{std::move(handlers), {}};
  g_object_set_data_full(G_OBJECT(app), kHandlersKey, box,
                         [](gpointer p) { delete static_cast<HandlerBox*>(p); });
  GActionMap* map = G_ACTION_MAP(app);

  auto menu = adopt(g_simple_action_new("menu", G_VARIANT_TYPE_STRING));
  g_signal_connect(menu.get(), "activate", G_CALLBACK(on_menu), box);
  g_action_map_add_action(map, G_ACTION(menu.get()));

  auto disabled = adopt(g_simple_action_new("menu-disabled", G_VARIANT_TYPE_STRING));
  g_simple_action_set_enabled(disabled.get(), FALSE);
  g_action_map_add_action(map, G_ACTION(disabled.get()));

  for (const auto& r : kRoleActions) {
    auto action = adopt(g_simple_action_new(r.action, nullptr));
    g_signal_connect(action.get(), "activate", G_CALLBACK(on_role), box);
    g_action_map_add_action(map, G_ACTION(action.get()));
  }
}

GObjectPtr<GMenu> create_menu_bar(GtkApplication* app) {
  auto bar = adopt(g_menu_new());
  gtk_application_set_menubar(app, G_MENU_MODEL(bar.get()));
  return bar;
}

// Builds all the menus before touching the installed bar, so the bar is empty only between the
// removal and the appends below.
Status install_menu_bar(GtkApplication* app, GMenu* installed, const MenuBar& bar) {
  show_recent_paths_as_tooltips(bar);
  Builder builder{app, {}};
  std::vector<GObjectPtr<GMenu>> submenus;
  for (const auto& sub : bar.submenus) submenus.push_back(builder.menu_for(sub.entries));
  // Windows track the one bar model that the application holds; swapping its whole
  // content replaces the bar everywhere at once.
  g_menu_remove_all(installed);
  for (size_t i = 0; i < submenus.size(); ++i)
    g_menu_append_submenu(installed, bar.submenus[i].title.c_str(),
                          G_MENU_MODEL(submenus[i].get()));
  // Each call replaces the keys the action had. For an editing item the empty list leaves the
  // action with none, while its "accel" attribute still carries the key for display.
  for (const auto& a : builder.accels) {
    const char* none[] = {nullptr};
    const char* accels[] = {a.accel.c_str(), nullptr};
    gtk_application_set_accels_for_action(app, a.detailed_action.c_str(),
                                          a.left_to_view ? none : accels);
  }
  return {};
}

}  // namespace penrook::shell
