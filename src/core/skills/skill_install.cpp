#include "core/skills/skill_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/base/path_join.h"
#include "core/base/translation.h"
#include "core/base/utf8.h"
#include "core/files/file_io.h"
#include "core/files/io_error.h"
#include "core/skills/installed_skills.h"
#include "core/skills/skill_catalogue.h"

namespace penrook {

namespace {

constexpr mode_t kSkillsFolderMode = 0755;

// Makes the skills folder and the folders above it that are missing. A folder that is
// a link to a folder is followed; a link that leads nowhere, or a file, is refused
// rather than replaced.
Status make_skills_folder(const SkillFolder& folder) {
  const std::string shown = folder_display(folder);
  struct stat st;
  if (::lstat(folder.path.c_str(), &st) == 0) {
    const bool link = S_ISLNK(st.st_mode);
    if (::stat(folder.path.c_str(), &st) != 0)
      return Error{shown + _(" is a link to ") + utf8_lossy(read_link(folder.path).value_or("?")) +
                   _(", which does not exist. Nothing was written.")};
    if (!S_ISDIR(st.st_mode))
      return Error{shown + (link ? _(" leads to a file") : _(" is a file")) +
                   _(", not a folder. Nothing was written.")};
    return {};
  }
  for (std::size_t slash = folder.path.find('/', 1);; slash = folder.path.find('/', slash + 1)) {
    const std::string part =
        slash == std::string::npos ? folder.path : folder.path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), kSkillsFolderMode) != 0 && errno != EEXIST)
      return Error{_("Cannot make ") + shown + ": " + io_error_text(errno)};
    if (slash == std::string::npos) break;
  }
  if (::stat(folder.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Error{_("Cannot make ") + shown + ": " + io_error_text(ENOTDIR)};
  return {};
}

Status checked_place(const SkillFolder& folder) {
  if (has_nul(folder.path)) return Error{std::string(kNulInPathText)};
  return check_skills_folder_place(folder);
}

}  // namespace

bool is_valid_skill_folder_name(std::string_view name) {
  if (name.empty() || name == "." || name.size() > 255 || name.front() == '-') return false;
  if (name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
    return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

std::string held_elsewhere_text(std::string_view folder, std::string_view name,
                                std::string_view target) {
  std::string text = "'";
  text += name;
  text += _("' in ");
  text += folder;
  text += _(" already links to ");
  text += target;
  text += _(" \u2014 not replacing it.");
  return text;
}

Status install_skill_into(const SkillFolder& folder, const std::string& dir,
                          const std::string& name, bool replace) {
  if (!is_valid_skill_folder_name(name)) return Error{_("Invalid skill name.")};
  // A relative link would be resolved from the skills folder, not from where it was named.
  if (!dir.starts_with('/')) return Error{_("The source folder must be an absolute path.")};
  struct stat st;
  if (has_nul(dir) || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Error{_("Source folder not found.")};
  if (!holds_skill_file(dir))
    return Error{utf8_lossy(dir) + _(" holds no SKILL.md; only a skill folder can be installed.")};
  if (Status place = checked_place(folder); !place) return place;
  if (Status made = make_skills_folder(folder); !made) return made;

  const std::string shown = folder_display(folder);
  const std::string link = join_path(folder.path, name);
  std::optional<std::string> before;  // the text of the link that is replaced
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      return Error{"'" + name + _("' already exists in ") + shown +
                   _(" and is not a symlink \u2014 not overwriting.")};
    }
    // Another skill may own this name: its link is re-pointed only on request.
    if (!replace && !same_canonical_path(link, dir))
      return Error{held_elsewhere_text(shown, name, utf8_lossy(read_link(link).value_or("?")))};
    before = read_link(link);
    if (::unlink(link.c_str()) != 0)
      return Error{_("Cannot write in ") + shown + ": " + io_error_text(errno)};
  }
  if (::symlink(dir.c_str(), link.c_str()) != 0)
    return Error{_("Cannot write in ") + shown + ": " + io_error_text(errno)};
  // A source folder named through the very link being made (the link's own path, or a
  // path that leads through it) would leave a link to itself: the old link comes back.
  if (::stat(link.c_str(), &st) != 0) {
    ::unlink(link.c_str());
    if (before) (void)::symlink(before->c_str(), link.c_str());
    return Error{_("The source folder ") + utf8_lossy(dir) + _(" leads through '") + name +
                 _("' in ") + shown + _(" itself; nothing was changed.")};
  }
  return {};
}

Status uninstall_skill_from(const SkillFolder& folder, const std::string& name) {
  if (!is_valid_skill_name(name)) return Error{_("Invalid skill name.")};
  if (Status place = checked_place(folder); !place) return place;
  const std::string link = join_path(folder.path, name);
  struct stat st;
  if (has_nul(link) || ::lstat(link.c_str(), &st) != 0) return {};  // nothing to remove
  const bool removable =
      S_ISLNK(st.st_mode) && (::stat(link.c_str(), &st) != 0 ||  // leads nowhere (or loops)
                              (S_ISDIR(st.st_mode) && holds_skill_file(link)));
  if (!removable)
    return Error{"\u201c" + utf8_lossy(name) +
                 _("\u201d is not a skill link; nothing was removed.")};
  if (::unlink(link.c_str()) != 0)
    return Error{_("Cannot write in ") + folder_display(folder) + ": " + io_error_text(errno)};
  return {};
}

}  // namespace penrook
