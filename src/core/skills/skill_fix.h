// The fixes of a skill file that keep all of its data: Repair of a frontmatter block
// that strict YAML rejects, and quotes around a name or description that YAML 1.1
// readers would take for another type. Only the lines that need it change.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace penrook {

// The fixed text, or nothing when there is nothing to fix or no fix keeps the data.
std::optional<std::string> fix_skill_text(std::string_view text);

}  // namespace penrook
