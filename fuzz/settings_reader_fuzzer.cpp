// libFuzzer target: the strict settings reader on arbitrary file contents.
// Besides crashes and leaks it checks three properties:
//  - whatever the reader accepts, the JSON library accepts too (it is never laxer);
//  - an accepted record written in the file's text form reads back unchanged;
//  - its compact form (the get_settings result) is valid JSON with the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = penrook::parse_settings(text);
  if (!parsed) return 0;

  if (!nlohmann::json::accept(text.begin(), text.end())) std::abort();

  std::string saved = penrook::settings_to_text(*parsed);
  auto reread = penrook::parse_settings(saved);
  if (!reread || !(*reread == *parsed)) std::abort();

  auto compact = nlohmann::json::parse(penrook::settings_to_json(*parsed), nullptr, false);
  if (compact.is_discarded() || compact.size() != 3) std::abort();
  if (compact["sources"].get<std::vector<std::string>>() != parsed->sources) std::abort();
  if (compact["recent"].get<std::vector<std::string>>() != parsed->recent) std::abort();
  if (compact["show_frontmatter"].get<bool>() != parsed->show_frontmatter) std::abort();
  return 0;
}
