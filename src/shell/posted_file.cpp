#include "shell/posted_file.h"

#include <gio/gio.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_uri.h"
#include "core/documents.h"
#include "shell/gobject_ptr.h"
#include "shell/scheme_response.h"

namespace penrook::shell {
namespace {

constexpr std::string_view kWritePath = "/.write-file";
// The header an app page's write carries. A page of another origin cannot send it
// without the engine asking first (a preflight, which this scheme never grants), nor
// can a form: so no other document can write files through this address.
constexpr const char* kWriteHeader = "X-PenRook-Write";

// Whether the request comes from the app's own origin, by its headers.
bool from_app_origin(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!headers) return false;
  const char* marked = soup_message_headers_get_one(headers, kWriteHeader);
  const char* origin = soup_message_headers_get_one(headers, "Origin");
  return marked && std::strcmp(marked, "1") == 0 &&
         (!origin || std::string(origin) + "/" == kAppOrigin);
}

// The query parameter `path`, or empty.
std::string path_parameter(const char* uri) {
  Owned<GUri, g_uri_unref> parsed(g_uri_parse(uri, G_URI_FLAGS_ENCODED_QUERY, nullptr));
  const char* query = parsed ? g_uri_get_query(parsed.get()) : nullptr;
  if (!query) return {};
  Owned<GHashTable, g_hash_table_unref> params(
      g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr));
  const char* path =
      params ? static_cast<const char*>(g_hash_table_lookup(params.get(), "path")) : nullptr;
  return path ? path : "";
}

// Reads the whole body into `out`; false, with the reason in `error`, when it cannot.
bool read_body(GInputStream* body, std::vector<std::uint8_t>& out, std::string& error) {
  constexpr gsize kChunk = 1 << 20;
  for (;;) {
    const std::size_t at = out.size();
    out.resize(at + kChunk);
    gsize got = 0;
    GError* failure = nullptr;
    if (!g_input_stream_read_all(body, out.data() + at, kChunk, &got, nullptr, &failure)) {
      error = failure ? failure->message : "the request's body could not be read";
      if (failure) g_error_free(failure);
      return false;
    }
    out.resize(at + got);
    if (got < kChunk) return true;
  }
}

}  // namespace

bool finish_posted_file(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path || std::string_view(path) != kWritePath) return false;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!view || !is_app_uri(webkit_web_view_get_uri(view)) || !method ||
      std::strcmp(method, "POST") != 0 || !from_app_origin(request)) {
    finish_scheme_request_text(request, 403, "Forbidden",
                               "only PenRook's own pages may write files");
    return true;
  }
  const std::string file = path_parameter(webkit_uri_scheme_request_get_uri(request));
  if (file.empty()) {
    finish_scheme_request_text(request, 400, "Bad Request", "no file to write");
    return true;
  }
  auto body = adopt(webkit_uri_scheme_request_get_http_body(request));
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (body && !read_body(body.get(), bytes, error)) {
    finish_scheme_request_text(request, 500, "Internal Server Error", error);
    return true;
  }
  if (auto written = write_whole_file(file, bytes); !written) {
    finish_scheme_request_text(request, 500, "Internal Server Error", written.error());
    return true;
  }
  finish_scheme_request_text(request, 200, "OK", "");
  return true;
}

}  // namespace penrook::shell
