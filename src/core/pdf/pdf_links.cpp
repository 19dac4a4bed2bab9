/*
 * Turns the JSON text a page sends into checked links. A malformed record fails the whole list,
 * while a well-formed link with an unusable address or an empty box is silently left out.
 */
#include "core/pdf/pdf_links.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace penrook {

Result<std::vector<PdfLink>> parse_pdf_links(std::string_view text) {
  // With exceptions off, invalid JSON gives a discarded value, which is no array and so fails the
  // next check.
  const auto data = nlohmann::json::parse(text, nullptr, false);
  if (!data.is_array()) return Error{"the links are not a list"};
  std::vector<PdfLink> links;
  for (const auto& item : data) {
    if (!item.is_object()) return Error{"a link is not a record"};
    PdfLink link;
    const auto number = [&](const char* key, double& out) {
      const auto it = item.find(key);
      if (it == item.end() || !it->is_number() || !std::isfinite(it->get<double>())) return false;
      out = it->get<double>();
      return true;
    };
    double page = 0;
    const auto url = item.find("url");
    if (!number("page", page) || !number("x", link.x) || !number("y", link.y) ||
        !number("width", link.width) || !number("height", link.height) || url == item.end() ||
        !url->is_string())
      return Error{"a link lacks its page, box or address"};
    // Checked before the cast, so that the number fits an int: -1 and 2.5 are refused.
    if (page < 0 || page > 1e6 || page != std::floor(page))
      return Error{"a link's page is not a page"};
    link.page = static_cast<int>(page);
    link.url = url->get<std::string>();
    const bool web = link.url.rfind("http://", 0) == 0 || link.url.rfind("https://", 0) == 0 ||
                     link.url.rfind("mailto:", 0) == 0;
    // Bytes of 0x80 and above fail whether char is signed (negative) or unsigned (too large), so
    // addresses must be plain ASCII without spaces.
    const bool plain =
        std::all_of(link.url.begin(), link.url.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (web && plain && link.width > 0 && link.height > 0) links.push_back(std::move(link));
  }
  return links;
}

}  // namespace penrook
