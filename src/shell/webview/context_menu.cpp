#include "shell/webview/context_menu.h"

#include <string>
#include <utility>
#include <vector>

#include "core/base/translation.h"
#include "shell/gobject/gobject_ptr.h"

namespace penrook::shell {
namespace {

// "Add to Dictionary" and "Ignore" in place of the engine's own Learn and Ignore, which
// it enables only for a selected word and keeps in a dictionary of its own: the page
// takes the word at the caret (where the right click put it) and keeps it in the
// user's word list, or ignores it for the session.
struct SpellingChoice {
  WebKitWebView* view;
  const char* choice;
  const ContextMenuOptions* options;
};

void on_spelling_choice(GSimpleAction*, GVariant*, gpointer data) {
  const auto* chosen = static_cast<const SpellingChoice*>(data);
  if (chosen->options->spelling_choice)
    chosen->options->spelling_choice(chosen->view, chosen->choice);
}

WebKitContextMenuItem* spelling_item(WebKitWebView* view, const ContextMenuOptions* options,
                                     const char* choice, const char* label) {
  auto action = adopt(g_simple_action_new(choice, nullptr));
  g_signal_connect_data(
      action.get(), "activate", G_CALLBACK(on_spelling_choice),
      new SpellingChoice{view, choice, options},
      [](gpointer p, GClosure*) { delete static_cast<SpellingChoice*>(p); }, GConnectFlags{});
  return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label, nullptr);
}

bool is_editing_action(WebKitContextMenuAction action, bool inspect) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return true;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return inspect;
    default:
      return false;
  }
}

}  // namespace

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult*, gpointer data) {
  static const ContextMenuOptions kNone;
  const auto* options = data ? static_cast<const ContextMenuOptions*>(data) : &kNone;
  // The engine's Learn and Ignore give way to the page's own.
  std::vector<std::pair<WebKitContextMenuItem*, WebKitContextMenuItem*>> replaced;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    const auto action = webkit_context_menu_item_get_stock_action(entry);
    if (action == WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING)
      replaced.emplace_back(entry, spelling_item(view, options, "add", _("Add to Dictionary")));
    else if (action == WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING)
      replaced.emplace_back(entry, spelling_item(view, options, "ignore", _("Ignore")));
  }
  for (auto [old_item, new_item] : replaced) {
    const int at = g_list_index(webkit_context_menu_get_items(menu), old_item);
    webkit_context_menu_insert(menu, new_item, at);
    webkit_context_menu_remove(menu, old_item);
  }
  // Items are removed after the walk: removing one frees it and its list link.
  std::vector<WebKitContextMenuItem*> drop;
  bool last_was_separator = true;  // no separator at the top
  WebKitContextMenuItem* trailing_separator = nullptr;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (webkit_context_menu_item_is_separator(entry)) {
      if (last_was_separator)
        drop.push_back(entry);
      else
        trailing_separator = entry;
      last_was_separator = true;
      continue;
    }
    const auto action = webkit_context_menu_item_get_stock_action(entry);
    if (action == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM ||
        is_editing_action(action, options->inspect)) {
      last_was_separator = false;
      trailing_separator = nullptr;
    } else {
      drop.push_back(entry);
    }
  }
  if (trailing_separator) drop.push_back(trailing_separator);
  for (WebKitContextMenuItem* entry : drop) webkit_context_menu_remove(menu, entry);
  // An empty menu is not shown at all.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace penrook::shell
