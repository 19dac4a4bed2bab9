/*
 * Bounds the cost of a YAML parse from its events alone, without building nodes. yaml_size_error
 * checks the raw text before parsing; take then needs every event in document order, as it keeps a
 * stack of open collections and the expanded size of each finished anchored node. The counts are
 * never reset, so an instance serves one parse.
 */
#include "core/frontmatter/yaml_budget.h"

#include <algorithm>

namespace penrook {

namespace {

int line_of(const yaml_event_t& e) {
  return static_cast<int>(e.start_mark.line) + 1;
}

std::string anchor_text(const yaml_char_t* anchor) {
  return anchor ? std::string(reinterpret_cast<const char*>(anchor)) : std::string();
}

}  // namespace

std::optional<YamlError> yaml_size_error(std::string_view yaml) {
  if (yaml.size() <= kMaxYamlBytes) return std::nullopt;
  const std::string_view inside = yaml.substr(0, kMaxYamlBytes);
  return YamlError{static_cast<int>(std::count(inside.begin(), inside.end(), '\n')) + 1,
                   std::string(kYamlTooLarge)};
}

void YamlBudget::count_node(int line, std::size_t nodes, std::optional<YamlError>& error) {
  expanded_ += nodes;
  if (expanded_ > kMaxYamlExpandedNodes) error = YamlError{line, std::string(kYamlAliasesTooLarge)};
  if (open_.empty() || !open_.back().mapping) return;
  Open& parent = open_.back();
  // Keys of nested mappings count towards the same total, and a collection or alias used as a key
  // counts once.
  if (parent.at_key && ++keys_ > kMaxYamlKeys && !error)
    error = YamlError{line, std::string(kYamlTooManyKeys)};
  parent.at_key = !parent.at_key;
}

std::optional<YamlError> YamlBudget::take(const yaml_event_t& e) {
  std::optional<YamlError> error;
  switch (e.type) {
    case YAML_SCALAR_EVENT:
      count_node(line_of(e), 1, error);
      if (e.data.scalar.anchor) anchors_[anchor_text(e.data.scalar.anchor)] = 1;
      break;
    case YAML_ALIAS_EVENT: {
      const auto found = anchors_.find(anchor_text(e.data.alias.anchor));
      // An alias adds its node's whole expanded size, or 1 while its anchor is not recorded.
      count_node(line_of(e), found == anchors_.end() ? 1 : found->second, error);
      break;
    }
    case YAML_MAPPING_START_EVENT:
    case YAML_SEQUENCE_START_EVENT: {
      const bool mapping = e.type == YAML_MAPPING_START_EVENT;
      // Counted before the push, so that at_key flips in the parent, not in the new collection.
      count_node(line_of(e), 1, error);
      open_.push_back(
          Open{anchor_text(mapping ? e.data.mapping_start.anchor : e.data.sequence_start.anchor),
               expanded_ - 1, mapping});
      if (static_cast<int>(open_.size()) > kMaxYamlDepth && !error)
        error = YamlError{line_of(e), std::string(kYamlTooDeep)};
      break;
    }
    case YAML_MAPPING_END_EVENT:
    case YAML_SEQUENCE_END_EVENT:
      if (open_.empty()) break;
      // The size includes the collection itself: &a [x, y] begun after 5 nodes ends at 8, giving
      // 3.
      if (!open_.back().anchor.empty())
        anchors_[open_.back().anchor] = expanded_ - open_.back().expanded;
      open_.pop_back();
      break;
    default:
      break;
  }
  return error;
}

}  // namespace penrook
