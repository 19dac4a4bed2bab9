// Serves the embedded pages under penrook://app/<file>.
#pragma once

#include <webkit2/webkit2.h>

namespace penrook::shell {

// Registers the app scheme on the context, marked secure and CORS-enabled.
void register_app_scheme(WebKitWebContext* context);

// The content type for a page file name, by its extension.
const char* content_type_for(const char* path);

}  // namespace penrook::shell
