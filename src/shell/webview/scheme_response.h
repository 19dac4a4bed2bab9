// Answers to requests for penrook:// addresses: a status, a content type and a body.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace penrook::shell {

// Finishes `request` with `body` (nothing for an empty body), under the no-network
// policy while the remote-content filter does not guard the asking view.
void finish_scheme_request(WebKitURISchemeRequest* request, int status, const char* reason,
                           const char* content_type, GBytes* body);

// Finishes `request` with plain text.
void finish_scheme_request_text(WebKitURISchemeRequest* request, int status, const char* reason,
                                std::string_view text);

}  // namespace penrook::shell
