/*
 * Builds the engine's response from a status, a content type and bytes, and adds the no-network
 * policy when the asking view needs it. The text form wraps its string in bytes and takes the same
 * path, so error answers carry the policy too.
 */
#include "shell/webview/scheme_response.h"

#include <gio/gio.h>

#include "shell/gobject/gobject_ptr.h"
#include "shell/webview/remote_content.h"

namespace penrook::shell {

void finish_scheme_request(WebKitURISchemeRequest* request, int status, const char* reason,
                           const char* content_type, GBytes* body) {
  auto stream = adopt(g_memory_input_stream_new_from_bytes(body));
  auto response = adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  // Asking is not a plain read: with no filter compiled, it marks the view, and the view's later
  // answers then keep the policy even if the filter arrives.
  if (const char* policy =
          remote_content_policy_for(webkit_uri_scheme_request_get_web_view(request))) {
    // The headers replace the answer's own; the content type is said again among them.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", content_type);
    soup_message_headers_replace(headers, "Content-Security-Policy", policy);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_scheme_request_text(WebKitURISchemeRequest* request, int status, const char* reason,
                                std::string_view text) {
  // Copies the text, so the caller's buffer need not outlive the call.
  GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
  finish_scheme_request(request, status, reason, "text/plain; charset=utf-8", bytes.get());
}

}  // namespace penrook::shell
