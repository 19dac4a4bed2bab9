/*
 * Turns the text of one skill file into a list of rule violations. Each problem is built by
 * skill_problem, which takes its wording, severity and field from a JSON table looked up by rule
 * id, so the checks themselves hold only ids and limits. lint_skill_folder finds and reads the
 * file, describes its location in a SkillPlace and passes both to lint_skill_text, which goes
 * through the frontmatter first and the body last. A caller that has already parsed the
 * frontmatter enters at the three-argument overload instead. Checks that depend on the location
 * run only when the SkillPlace supplies what they need.
 */
#include "core/skills/skill_lint.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "core/base/json_text.h"
#include "core/base/translation.h"
#include "core/base/unique_dir.h"
#include "core/files/documents.h"
#include "core/files/file_io.h"
#include "core/files/io_error.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/frontmatter/yaml_layout.h"
#include "core/frontmatter/yaml_value.h"
#include "core/skills/skill_catalogue.h"
#include "core/skills/skill_links.h"

namespace penrook {

// web/shared/skill_rules.json, compiled in by the build.
extern const char kSkillRulesJson[];

namespace {

constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxDescriptionLength = 1024;
constexpr std::size_t kMaxCompatibilityLength = 500;
// skill_problem_lines.cpp has the same limit as kBodyLineLimit; the two must change together, or
// reports point at the wrong line.
constexpr std::size_t kMaxBodyLines = 500;

// Parsed on the first call and then shared; initialisation of a local static is thread-safe, which
// matters because the scan's readers lint on several threads. The ordered JSON type keeps the
// table's own order for skill_rule_ids.
const nlohmann::ordered_json& rule_table() {
  static const nlohmann::ordered_json table = nlohmann::ordered_json::parse(kSkillRulesJson);
  return table;
}

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A final line break ends the last line and does not start another: "a\nb" and "a\nb\n" both count
// 2.
std::size_t count_lines(std::string_view body) {
  if (body.empty()) return 0;
  const auto breaks = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
  return breaks + (body.back() == '\n' ? 0 : 1);
}

std::string with_thousands(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: for 12345 that is
    // at i = 2, giving "12,345".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// One name can break several rules, and each is reported. Only a blank name stops early, which
// also keeps front() and back() below from being called on an empty string.
void check_name(std::string_view name, const SkillPlace& place, std::vector<SkillProblem>& out) {
  if (trim_script_space(name).empty()) {
    out.push_back(skill_problem("name-missing", {}));
    return;
  }
  const std::size_t length = count_code_points(name);
  if (length > kMaxNameLength) {
    out.push_back(skill_problem("name-too-long", {{"count", with_thousands(length)}}));
  }
  if (!std::all_of(name.begin(), name.end(), is_name_character)) {
    out.push_back(skill_problem("name-characters", {}));
  }
  if (name.front() == '-' || name.back() == '-') {
    out.push_back(skill_problem("name-hyphen-edge", {}));
  }
  if (name.find("--") != std::string_view::npos) {
    out.push_back(skill_problem("name-double-hyphen", {}));
  }
  if (place.folder_name && name != *place.folder_name) {
    out.push_back(skill_problem("name-folder", {{"folder", *place.folder_name}}));
  }
}

// A link without a path climbs out of the folder, so it is reported as broken without being looked
// up. The others are looked up together and matched by path. Links such as "a.md" and "a.md#x"
// share one path but are separate entries, so if the file is gone each gets its own problem, with
// its target as written.
void check_body(std::string_view body, const SkillPlace& place, std::vector<SkillProblem>& out) {
  if (place.missing) {
    const std::vector<SkillLink> links = skill_links(body);
    std::vector<std::string> paths;
    for (const SkillLink& link : links)
      if (link.path) paths.push_back(*link.path);
    const std::vector<std::string> missing = place.missing(paths);
    const std::set<std::string> gone(missing.begin(), missing.end());
    for (const SkillLink& link : links) {
      if (!link.path || gone.contains(*link.path)) {
        out.push_back(skill_problem("broken-link", {{"target", link.target}}));
      }
    }
  }
  const std::size_t lines = count_lines(body);
  if (lines > kMaxBodyLines) {
    out.push_back(skill_problem("body-too-long", {{"count", with_thousands(lines)}}));
  }
}

// A name or description written plain that YAML 1.1 readers (PyYAML among them) take
// for a boolean, a number or a null: they drop the skill or read another value.
std::optional<SkillProblem> other_type_problem(std::string_view text, const SkillFrontmatter& fm,
                                               std::string_view key) {
  const std::string& value = key == "name" ? fm.name : fm.description;
  if (!fm.valid_yaml() || value.empty()) return std::nullopt;
  const std::string_view type = plain_value_type(value);
  if (type.empty()) return std::nullopt;
  // The parsed value no longer shows whether it was quoted, so the block is read again for its
  // layout. Only a plain value is a problem: a name written as 123 is reported, the same name in
  // quotes is not. This second reading comes last because few values get this far.
  const auto block = find_frontmatter_block(text);
  const auto layout =
      block ? read_yaml_layout(text.substr(block->content_at, block->content_size)) : std::nullopt;
  const YamlPair* pair = layout ? layout->find(key) : nullptr;
  if (!pair || pair->style != YamlPair::Style::plain) return std::nullopt;
  return skill_problem(key == "name" ? "name-other-type" : "description-other-type",
                       {{"value", value}, {"type", translate(std::string(type).c_str())}});
}

std::string_view severity_name(SkillSeverity s) {
  return s == SkillSeverity::error ? "error" : "warning";
}

}  // namespace

std::vector<std::string> skill_rule_ids() {
  std::vector<std::string> ids;
  for (const auto& [id, rule] : rule_table().items()) ids.push_back(id);
  return ids;
}

SkillProblem skill_problem(std::string_view rule,
                           std::initializer_list<std::pair<std::string_view, std::string>> values) {
  const auto& table = rule_table();
  const auto found = table.find(std::string(rule));
  if (found == table.end()) return {};
  // The table's texts are in the catalogue, taken from the table itself.
  const std::string english = (*found)["text"].get<std::string>();
  // The text is translated before its marks are filled in, since the catalogue holds it with the
  // marks. A severity other than "warning" counts as an error.
  SkillProblem p{std::string(rule),
                 (*found)["severity"] == "warning" ? SkillSeverity::warning : SkillSeverity::error,
                 (*found)["field"].get<std::string>(), translate(english.c_str())};
  for (const auto& [key, given] : values) {
    // A YAML detail is the program's own words where they are in the catalogue (the
    // reader's words stay as they are).
    const std::string value = key == "detail" ? translate(given.c_str()) : given;
    const std::string mark = "{" + std::string(key) + "}";
    // The search goes on behind the inserted value. A link target that itself contains "{target}"
    // would otherwise be replaced again and again without end.
    for (std::size_t at = p.text.find(mark); at != std::string::npos;
         at = p.text.find(mark, at + value.size())) {
      p.text.replace(at, mark.size(), value);
    }
  }
  return p;
}

std::size_t count_code_points(std::string_view text) {
  // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), one for each
  // character: "é" is C3 A9, and only C3 counts.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::vector<SkillProblem> lint_skill_text(std::string_view text, const SkillPlace& place) {
  return lint_skill_text(text, read_skill_frontmatter(text), place);
}

std::vector<SkillProblem> lint_skill_text(std::string_view text, const SkillFrontmatter& fm,
                                          const SkillPlace& place) {
  std::vector<SkillProblem> out;
  // Without a block, the field rules are skipped, so a missing name is not reported on top of it.
  // With invalid YAML they still run on whatever fm holds. The body is checked in either case.
  if (!fm.has_block) {
    out.push_back(skill_problem("no-frontmatter", {}));
  } else {
    if (fm.yaml_error) {
      out.push_back(skill_problem("invalid-yaml", {{"line", std::to_string(fm.yaml_error->line)},
                                                   {"detail", fm.yaml_error->message}}));
    }
    check_name(fm.name, place, out);
    if (auto p = other_type_problem(text, fm, "name")) out.push_back(std::move(*p));
    if (trim_script_space(fm.description).empty()) {
      out.push_back(skill_problem("description-missing", {}));
    } else if (const std::size_t n = count_code_points(fm.description); n > kMaxDescriptionLength) {
      out.push_back(skill_problem("description-too-long", {{"count", with_thousands(n)}}));
    }
    if (auto p = other_type_problem(text, fm, "description")) out.push_back(std::move(*p));
    if (fm.compatibility.kind == YamlKeyValue::Kind::scalar) {
      const std::size_t n = count_code_points(fm.compatibility.text);
      if (n > kMaxCompatibilityLength) {
        out.push_back(skill_problem("compatibility-too-long", {{"count", with_thousands(n)}}));
      }
    }
    if (fm.metadata == YamlFrontmatter::Metadata::other) {
      out.push_back(skill_problem("metadata-not-map", {}));
    }
  }
  check_body(frontmatter_body(text), place, out);
  return out;
}

Result<std::vector<SkillProblem>> lint_skill_folder(const std::string& dir) {
  // c_str() would end at the NUL, and a different folder would be checked.
  if (has_nul(dir)) return Error{std::string(kNulInPathText)};
  std::string file_name = "SKILL.md";
  struct stat st;
  const std::string base = dir + (dir.ends_with('/') ? "" : "/");
  // The exact name is tried first, so the folder is listed only when that fails. stat follows
  // links, so a SKILL.md that links to a regular file is accepted.
  if (::stat((base + file_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    file_name.clear();
    UniqueDir listing(::opendir(dir.c_str()));
    if (!listing) return Error{_("No SKILL.md in ") + dir + "."};
    while (const dirent* entry = ::readdir(listing.get())) {
      if (is_skill_file_name(entry->d_name)) {
        file_name = entry->d_name;
        break;
      }
    }
    if (file_name.empty()) return Error{_("No SKILL.md in ") + dir + "."};
  }
  auto text = read_text_file(base + file_name);
  if (!text) return Error{text.error()};

  SkillPlace place;
  // Trailing slashes are dropped to reach the folder's own name: "skills/pdf//" gives "pdf". A
  // lone "/" stays.
  std::string_view trimmed = dir;
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
  if (const auto folder = last_path_component(trimmed)) place.folder_name = std::string(*folder);
  // Holds dir by reference, which is valid only because place is used up before this function
  // returns.
  place.missing = [&dir](const std::vector<std::string>& paths) {
    return missing_skill_files(dir, paths);
  };
  return lint_skill_text(*text, place);
}

json::Value skill_problems_json(const std::vector<SkillProblem>& problems) {
  // Starting from an array makes an empty list of problems an empty array.
  json::Value out = json::Value::array();
  for (const SkillProblem& p : problems) {
    out.push_back({{"rule", p.rule},
                   {"severity", severity_name(p.severity)},
                   {"field", p.field},
                   {"text", p.text}});
  }
  return out;
}

std::string skill_problems_to_json(const std::vector<SkillProblem>& problems) {
  return json::text(skill_problems_json(problems));
}

}  // namespace penrook
