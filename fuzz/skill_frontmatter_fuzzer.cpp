// Feeds arbitrary bytes to the skill catalogue's frontmatter reader and checks what
// must hold for any input: no crash or leak, the same reading every time, UTF-8 in
// gives UTF-8 out, and where the line rule reads a value, no more text than the input
// holds (a quoted value runs across lines and is unescaped, so it is no longer a piece
// of one line; an escape never writes more than twice its own length).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base/utf8.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/skills/skill_catalogue.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_line_rule_value(std::string_view input, std::string_view value) {
  check(value.size() <= 2 * input.size());
}

bool same(const penrook::SkillFrontmatter& a, const penrook::SkillFrontmatter& b) {
  return a.name == b.name && a.description == b.description && a.has_block == b.has_block &&
         a.yaml_error == b.yaml_error && a.other_keys == b.other_keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const penrook::SkillFrontmatter fm = penrook::read_skill_frontmatter(input);
  check(same(fm, penrook::read_skill_frontmatter(input)));
  check(fm.other_keys >= 0);

  if (!fm.has_block) {
    check(fm.name.empty() && fm.description.empty() && fm.other_keys == 0 && !fm.yaml_error);
  } else if (fm.yaml_error) {
    check_line_rule_value(input, fm.name);
    check_line_rule_value(input, fm.description);
    check(fm.yaml_error->line >= 2);
  }
  // libyaml refuses broken input and decodes escapes only to scalar values.
  if (penrook::is_valid_utf8(input)) {
    check(penrook::is_valid_utf8(fm.name) && penrook::is_valid_utf8(fm.description));
  }

  const std::string_view trimmed = penrook::trim_script_space(input);
  check(penrook::trim_script_space(trimmed) == trimmed);

  // The sort key decodes names piece by piece, broken sequences included.
  check(penrook::skill_sort_key(input).empty() == input.empty());
  return 0;
}
