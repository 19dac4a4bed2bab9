/*
 * Trims the web view's right-click menu in place: one pass marks the items to drop, a second loop
 * removes them, and the result tells the engine whether anything is left to show. Items pass by a
 * list of stock actions, so one the list does not name, a custom item included, is dropped.
 * Separators are judged by the items that stay around them, so that none leads, trails or doubles.
 */
#include "shell/webview/context_menu.h"

#include <vector>

namespace penrook::shell {
namespace {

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

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer inspect) {
  // Items are removed after the walk: removing one frees it and its list link.
  std::vector<WebKitContextMenuItem*> drop;
  bool last_was_separator = true;  // no separator at the top
  // The last separator kept with no kept item after it so far; only the end of the walk settles
  // whether it goes.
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
    if (is_editing_action(webkit_context_menu_item_get_stock_action(entry), inspect != nullptr)) {
      last_was_separator = false;
      trailing_separator = nullptr;
    } else {
      // Both separator marks stay as they were, so separators on either side of dropped items
      // count as neighbours: Back, separator, Copy, separator, Reload comes down to Copy alone.
      drop.push_back(entry);
    }
  }
  if (trailing_separator) drop.push_back(trailing_separator);
  for (WebKitContextMenuItem* entry : drop) webkit_context_menu_remove(menu, entry);
  // An empty menu is not shown at all.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace penrook::shell
