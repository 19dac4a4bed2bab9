// Feeds arbitrary skill files to the frontmatter writer, Repair and Fix and checks what
// must hold for any input: no crash or leak; an edit that succeeds reads back the values
// asked for and keeps a valid block valid and the body unchanged; a repair that
// succeeds gives a valid block with the same body; Fix never leaves fewer valid blocks.
// The first line of the input (up to a NUL) is the value to write, the rest the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/base/utf8.h"
#include "core/frontmatter/frontmatter_write.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/skills/skill_fix.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string value(input.substr(0, cut == std::string_view::npos ? 0 : cut));
  const std::string_view text = cut == std::string_view::npos ? input : input.substr(cut + 1);
  if (!penrook::is_valid_utf8(text) || !penrook::is_valid_utf8(value)) return 0;
  const penrook::SkillFrontmatter before = penrook::read_skill_frontmatter(text);

  for (const bool name : {true, false}) {
    penrook::FrontmatterValues values;
    (name ? values.name : values.description) = value;
    const auto out = penrook::write_frontmatter_values(text, values);
    if (!out) continue;
    const penrook::SkillFrontmatter after = penrook::read_skill_frontmatter(*out);
    if (!before.has_block && value.empty()) {
      check(*out == text);
      continue;
    }
    check((name ? after.name : after.description) == value);
    check((name ? after.description : after.name) == (name ? before.description : before.name));
    if (before.valid_yaml()) check(after.valid_yaml());
    if (before.has_block) check(penrook::frontmatter_body(*out) == penrook::frontmatter_body(text));
  }

  if (const auto repaired = penrook::repair_frontmatter(text)) {
    const penrook::SkillFrontmatter after = penrook::read_skill_frontmatter(*repaired);
    check(after.valid_yaml());
    check(after.name == before.name && after.description == before.description);
    check(penrook::frontmatter_body(*repaired) == penrook::frontmatter_body(text));
  }
  if (const auto fixed = penrook::fix_skill_text(text)) {
    check(penrook::read_skill_frontmatter(*fixed).valid_yaml());
  }
  return 0;
}
