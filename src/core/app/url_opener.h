// The URL opener: which texts may be opened, and starting the desktop's
// opener for one of them.
#pragma once

#include <string>
#include <string_view>

namespace penrook {

// True for an absolute http or https URL: the scheme (letter case ignored), "://",
// then an authority whose host is not empty (an optional "user@" before it and an
// optional ":port" of digits after it), then an optional path, query or fragment.
// Texts holding white space or control characters are refused.
bool is_web_url(std::string_view url);

// The error text of open_external for a refused URL:
// "Refused to open '<url>': only http and https addresses are opened."
std::string refused_url_text(std::string_view url);

// Starts "xdg-open" (found on PATH) with `url` as its only argument: no shell, the
// standard streams inherited, not waited for. A detached thread reaps the child, so
// no zombie remains. Every failure is ignored. The caller checks the URL first.
void spawn_url_opener(const std::string& url);

}  // namespace penrook
