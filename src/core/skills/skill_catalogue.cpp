/*
 * Offers the catalogue's simple calls on top of the scanning and installing code. A scan runs the
 * checked scanner with its checks off and keeps just the records. Installing and uninstalling
 * first look up the default skills folder, then pass it on with the name, and stop with the
 * lookup's error if that fails. No state is held between calls.
 */
#include "core/skills/skill_catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>

#include "core/base/ascii.h"
#include "core/base/json_text.h"
#include "core/base/lower_case.h"
#include "core/base/path_join.h"
#include "core/base/unique_fd.h"
#include "core/base/utf8.h"
#include "core/files/file_io.h"
#include "core/files/home_folder.h"
#include "core/skills/skill_install.h"
#include "core/skills/skill_scan.h"

namespace penrook {

namespace {

// ---- Paths -----------------------------------------------------------------------------

}  // namespace

bool is_skill_file_name(const char* name) {
  static constexpr char kSkill[] = "skill.md";
  // A shorter name fails at its terminator, which matches no letter here, so nothing past the end
  // is read; "skill.mdx" passes all eight rounds and fails on the last test.
  for (int i = 0; i < 8; ++i) {
    if (ascii_lower(name[i]) != kSkill[i]) return false;
  }
  return name[8] == '\0';
}

bool same_canonical_path(const std::string& a, const std::string& b) {
  // c_str() would end at an embedded NUL, and a different path would be compared.
  if (has_nul(a) || has_nul(b)) return false;
  std::unique_ptr<char, decltype(&std::free)> ra(::realpath(a.c_str(), nullptr), &std::free);
  // A path that does not resolve equals nothing, not even itself.
  if (!ra) return false;
  std::unique_ptr<char, decltype(&std::free)> rb(::realpath(b.c_str(), nullptr), &std::free);
  return rb && std::strcmp(ra.get(), rb.get()) == 0;
}

std::string held_elsewhere_text(std::string_view name, std::string_view target) {
  return held_elsewhere_text("~/.claude/skills", name, target);
}

bool is_valid_skill_name(const std::string& name) {
  // ".." is refused anywhere in the name, so "a..b" fails too.
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find("..") == std::string::npos;
}

Result<std::string> skills_folder() {
  auto home = home_folder();
  if (!home) return Error{home.error()};
  if (!is_valid_utf8(*home)) return Error{"the home folder's name is not valid UTF-8"};
  return join_path(join_path(*home, ".claude"), "skills");
}

std::string skill_sort_key(std::string_view name) {
  return unicode_lower(name);
}

std::vector<SkillInfo> scan_skills(const std::vector<std::string>& roots) {
  SkillScanOptions options;
  options.checks = false;
  std::vector<SkillInfo> found;
  for (ScannedSkill& s : scan_skills_checked(roots, options)) found.push_back(std::move(s.info));
  return found;
}

Status install_skill(const std::string& dir, const std::string& name, bool replace) {
  // No folder named means the id "claude", which is found without loading the project folder
  // settings.
  auto folder = find_skill_folder(std::nullopt);
  if (!folder) return Error{folder.error()};
  return install_skill_into(*folder, dir, name, replace);
}

Status uninstall_skill(const std::string& name) {
  auto folder = find_skill_folder(std::nullopt);
  if (!folder) return Error{folder.error()};
  return uninstall_skill_from(*folder, name);
}

std::string skills_to_json(const std::vector<SkillInfo>& skills) {
  json::Value out = json::Value::array();
  for (const SkillInfo& s : skills) {
    out.push_back({{"name", s.name},
                   {"description", s.description},
                   {"dir", s.dir},
                   {"installed", s.installed}});
  }
  return json::text(out);
}

}  // namespace penrook
