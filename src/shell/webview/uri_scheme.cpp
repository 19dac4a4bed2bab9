#include "shell/webview/uri_scheme.h"

#include <gio/gio.h>

#include <cstring>
#include <string>
#include <string_view>

#include "core/bridge/app_uri.h"
#include "shell/gobject/gobject_ptr.h"
#include "shell/webview/scheme_response.h"

namespace penrook::shell {
namespace {

constexpr const char* kResourceRoot = "/app/penrook/web/";

void finish_not_found(WebKitURISchemeRequest* request) {
  finish_scheme_request_text(request, 404, "Not Found", "Not found");
}

// The resource path for a request URI, or empty when the URI is not one of ours.
std::string resource_path(const char* uri) {
  Owned<GUri, g_uri_unref> parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
  if (!parsed) return {};
  const char* host = g_uri_get_host(parsed.get());
  const char* path = g_uri_get_path(parsed.get());  // percent-decoded
  if (!host || std::strcmp(host, "app") != 0 || !path || path[0] != '/') return {};
  std::string_view p(path + 1);
  if (p.empty()) p = "index.html";
  // Resource names never climb: ".." components and NUL bytes are refused.
  if (p.find("..") != std::string_view::npos || p.find('\0') != std::string_view::npos) return {};
  return std::string(kResourceRoot) + std::string(p);
}

void handle_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string path = resource_path(webkit_uri_scheme_request_get_uri(request));
  if (path.empty()) return finish_not_found(request);
  GBytesPtr bytes(g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (!bytes) return finish_not_found(request);
  finish_scheme_request(request, 200, "OK", content_type_for(path.c_str()), bytes.get());
}

}  // namespace

const char* content_type_for(const char* path) {
  static constexpr std::pair<std::string_view, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
  };
  const std::string_view p(path);
  for (const auto& [ext, type] : kTypes)
    if (p.size() >= ext.size() && p.substr(p.size() - ext.size()) == ext) return type;
  return "application/octet-stream";
}

void register_app_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, handle_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  // Not registered as local: the engine refuses to read back any Blob made by a page of
  // a local scheme ("NotReadableError"), and the PDF export reads its PDF as a Blob.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace penrook::shell
