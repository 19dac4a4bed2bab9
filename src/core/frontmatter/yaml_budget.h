// The bounds on reading a frontmatter block as YAML. Real skills keep a few KB of
// frontmatter and a few dozen keys; blocks past these bounds are built to make a reader
// slow or greedy (deep nesting makes libyaml's scanner quadratic, alias chains make
// readers that expand them exponential), and each bound is reached in milliseconds.
#pragma once

#include <yaml.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <unordered_map>
#include <vector>
#include "core/base/translation.h"

#include "core/frontmatter/yaml_frontmatter.h"
#include "core/frontmatter/yaml_limits.h"

namespace penrook {

// The bounds (kMaxYamlBytes, kMaxYamlDepth, kMaxYamlKeys, and kMaxYamlExpandedNodes:
// nodes that the block stands for with every alias written out, as readers that expand
// aliases build them) come from web/shared/frontmatter_limits.json; the editor page
// asks the core and keeps no bound of its own.

inline constexpr std::string_view kYamlTooLarge = N_("too large");
inline constexpr std::string_view kYamlTooDeep = N_("too deeply nested");
inline constexpr std::string_view kYamlTooManyKeys = N_("too many keys");
inline constexpr std::string_view kYamlAliasesTooLarge = N_("its aliases expand too far");

// The error for a text past kMaxYamlBytes (on the line where the bound falls), or none.
std::optional<YamlError> yaml_size_error(std::string_view yaml);

// Counts one parse's events against the bounds: the first event past one gives the
// error, at that event's line.
class YamlBudget {
 public:
  std::optional<YamlError> take(const yaml_event_t& event);

 private:
  struct Open {
    std::string anchor;        // the collection's anchor, or empty
    std::size_t expanded = 0;  // expanded_ when it began
    bool mapping = false;
    bool at_key = true;  // a mapping's next node is a key
  };
  std::vector<Open> open_;  // collections not yet ended, outermost first
  std::unordered_map<std::string, std::size_t> anchors_;  // anchor: its node's expanded size
  std::size_t expanded_ = 0;
  int keys_ = 0;

  // Counts a node that begins here: a key when its parent is a mapping awaiting one.
  void count_node(int line, std::size_t nodes, std::optional<YamlError>& error);
};

}  // namespace penrook
