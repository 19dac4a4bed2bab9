// The pages' texts in the user's language, handed to every page before its scripts run
// (window.__penrookStrings, read by web/shared/i18n.js).
#pragma once

#include <webkit2/webkit2.h>

namespace penrook::shell {

// Call before the view loads its page.
void start_page_strings(WebKitWebView* view);

}  // namespace penrook::shell
