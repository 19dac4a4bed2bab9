// A frontmatter block's content read as YAML: the top-level keys that a skill needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace penrook {

// The value of a top-level key, as far as a skill reads it.
struct YamlKeyValue {
  enum class Kind { absent, scalar, collection };
  Kind kind = Kind::absent;
  std::string text;  // the scalar's text when kind is scalar

  bool operator==(const YamlKeyValue&) const = default;
};

// A block whose top level is a mapping with distinct keys.
struct YamlFrontmatter {
  YamlKeyValue name, description;
  int other_keys = 0;  // top-level keys other than "name" and "description"
  // Two of the other keys that the skill format limits.
  YamlKeyValue compatibility;
  // "metadata" is absent, a mapping whose keys and values are all scalars, or other.
  enum class Metadata { absent, map_of_texts, other };
  Metadata metadata = Metadata::absent;

  bool operator==(const YamlFrontmatter&) const = default;
};

struct YamlError {
  int line = 0;  // 1-based, counted in the text given to read_yaml_frontmatter
  std::string message;

  bool operator==(const YamlError&) const = default;
};

// Reads `yaml` (UTF-8, each line with its line break) as one YAML document. Scalars
// keep the text the parser gives them, whatever their style, and are never resolved
// to numbers, booleans or null, so `name: yes` is the text "yes" and `name:` is "".
// A text of blank lines and comments is a mapping without keys. Besides the parser's
// own errors, a block is refused when its top level is not a mapping, when it holds a
// second document, when a top-level key repeats (YAML forbids it and readers differ
// on which one wins), or when "name" or "description" is an alias rather than a
// written-out value. A block past the bounds of yaml_budget.h is refused as well, and
// costs no more than reaching the bound.
std::variant<YamlFrontmatter, YamlError> read_yaml_frontmatter(std::string_view yaml);

}  // namespace penrook
