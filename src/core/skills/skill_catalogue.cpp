#include "core/skills/skill_catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>

#include "core/base/lower_case.h"
#include "core/base/strict_json.h"
#include "core/base/translation.h"
#include "core/base/unique_fd.h"
#include "core/base/utf8.h"
#include "core/files/file_io.h"
#include "core/files/home_folder.h"
#include "core/files/io_error.h"
#include "core/skills/skill_scan.h"

namespace penrook {

namespace {

// ---- Paths -----------------------------------------------------------------------------

std::string join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace

bool is_skill_file_name(const char* name) {
  static constexpr char kSkill[] = "skill.md";
  for (int i = 0; i < 8; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != kSkill[i]) return false;
  }
  return name[8] == '\0';
}

bool same_canonical_path(const std::string& a, const std::string& b) {
  if (has_nul(a) || has_nul(b)) return false;
  std::unique_ptr<char, decltype(&std::free)> ra(::realpath(a.c_str(), nullptr), &std::free);
  if (!ra) return false;
  std::unique_ptr<char, decltype(&std::free)> rb(::realpath(b.c_str(), nullptr), &std::free);
  return rb && std::strcmp(ra.get(), rb.get()) == 0;
}

std::optional<std::string> read_link(const std::string& link) {
  if (has_nul(link)) return std::nullopt;
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);  // possibly cut short: read again with more room
  }
}

std::string held_elsewhere_text(std::string_view name, std::string_view target) {
  std::string text = "'";
  text += name;
  text += _("' in ~/.claude/skills already links to ");
  text += target;
  text += _(" \u2014 not replacing it.");
  return text;
}

bool is_valid_skill_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find("..") == std::string::npos;
}

Result<std::string> skills_folder() {
  auto home = home_folder();
  if (!home) return Error{home.error()};
  if (!is_valid_utf8(*home)) return Error{"the home folder's name is not valid UTF-8"};
  return join(join(*home, ".claude"), "skills");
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
  if (!is_valid_skill_name(name)) return Error{_("Invalid skill name.")};
  // A relative link would be resolved from the skills folder, not from where it was named.
  if (!dir.starts_with('/')) return Error{_("The source folder must be an absolute path.")};
  struct stat st;
  if (has_nul(dir) || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Error{_("Source folder not found.")};
  }
  const auto skills = skills_folder();
  if (!skills) return Error{skills.error()};
  if (Status made = create_folders(*skills); !made) return made;

  const std::string link = join(*skills, name);
  if (has_nul(link)) return Error{std::string(kNulInPathText)};
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      return Error{"'" + name +
                   _("' already exists in ~/.claude/skills and is not a symlink \u2014 not "
                     "overwriting.")};
    }
    // Another skill may own this name: its link is re-pointed only on request.
    if (!replace && !same_canonical_path(link, dir)) {
      return Error{held_elsewhere_text(name, utf8_lossy(read_link(link).value_or("?")))};
    }
    if (::unlink(link.c_str()) != 0) return io_error(errno);
  }
  if (::symlink(dir.c_str(), link.c_str()) != 0) return io_error(errno);
  return {};
}

Status uninstall_skill(const std::string& name) {
  if (!is_valid_skill_name(name)) return Error{_("Invalid skill name.")};
  const auto skills = skills_folder();
  if (!skills) return Error{skills.error()};
  const std::string link = join(*skills, name);
  struct stat st;
  if (has_nul(link) || ::lstat(link.c_str(), &st) != 0) return {};  // nothing to remove
  if (!S_ISLNK(st.st_mode)) return Error{_("Not a symlink \u2014 refusing to remove.")};
  if (::unlink(link.c_str()) != 0) return io_error(errno);
  return {};
}

std::string skills_to_json(const std::vector<SkillInfo>& skills,
                           const std::function<std::string(const SkillInfo&)>& problems) {
  std::string out = "[";
  for (const SkillInfo& s : skills) {
    if (out.size() > 1) out += ',';
    out += "{\"name\":";
    json::append_string(out, s.name);
    out += ",\"description\":";
    json::append_string(out, s.description);
    out += ",\"dir\":";
    json::append_string(out, s.dir);
    out += ",\"installed\":";
    out += s.installed ? "true" : "false";
    if (problems) out += ",\"problems\":" + problems(s);
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace penrook
