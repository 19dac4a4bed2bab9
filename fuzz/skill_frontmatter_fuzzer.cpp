// Feeds arbitrary bytes to the skill catalogue's frontmatter reader and checks what
// must hold for any input: no crash, and values that are single-line pieces of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/skill_catalogue.h"
#include "core/skill_frontmatter.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_value(std::string_view input, std::string_view value) {
  check(input.find(value) != std::string_view::npos);
  check(value.find('\n') == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const penrook::SkillFrontmatter fm = penrook::read_skill_frontmatter(input);
  check_value(input, fm.name);
  check_value(input, fm.description);

  const std::string_view trimmed = penrook::trim_unicode_space(input);
  check(penrook::trim_unicode_space(trimmed) == trimmed);

  // The sort key decodes names piece by piece, broken sequences included.
  check(penrook::skill_sort_key(input).empty() == input.empty());
  return 0;
}
