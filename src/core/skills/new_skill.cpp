/*
 * Composes the first SKILL.md of a new skill and creates it on disk in a folder of its own.
 * create_skill builds the whole text, lints it and reads it back before it touches the disk, so a
 * refused name or description leaves no trace. Two guards then cover the new folder and file until
 * the data is written and synced.
 */
#include "core/skills/new_skill.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/path_join.h"
#include "core/base/temp_file_guard.h"
#include "core/base/translation.h"
#include "core/base/unique_fd.h"
#include "core/files/documents.h"
#include "core/files/file_io.h"
#include "core/files/io_error.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/frontmatter/yaml_value.h"
#include "core/skills/skill_lint.h"

namespace penrook {

namespace {

// "pdf-form-filler" becomes "Pdf Form Filler".
std::string title_of(const std::string& name) {
  std::string out;
  bool start = true;
  for (char c : name) {
    if (c == '-') {
      out += ' ';
      start = true;
    } else {
      // Subtracting 32 turns an ASCII lower-case letter into its capital. A digit also ends the
      // start of a word, so "3d-view" becomes "3d View".
      out += start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
      start = false;
    }
  }
  return out;
}

}  // namespace

std::string new_skill_text(const std::string& name, const std::string& description) {
  const std::string value = is_plain_safe(description) ? description : double_quoted(description);
  return "---\nname: " + name + "\ndescription: " + value + "\n---\n\n# " + title_of(name) +
         "\n\n## Instructions\n\n1. First step.\n\n## Examples\n\n- An example request and what "
         "to do with it.\n";
}

Result<std::string> create_skill(const std::string& parent, const std::string& name,
                                 const std::string& description) {
  const std::string text = new_skill_text(name, description);
  SkillPlace place;
  place.folder_name = name;
  // Only problems of error severity stop the creation, and the first one supplies the message;
  // milder ones are passed over.
  for (const SkillProblem& problem : lint_skill_text(text, place)) {
    if (problem.severity == SkillSeverity::error) return Error{problem.text};
  }
  // The block must give back exactly what was asked for.
  const SkillFrontmatter fm = read_skill_frontmatter(text);
  if (fm.name != name || fm.description != description) {
    return Error{_("The description cannot be written as given.")};
  }

  if (has_nul(parent)) return Error{std::string(kNulInPathText)};
  struct stat st;
  if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Error{_("The folder ") + parent + _(" does not exist.")};
  }
  const std::string folder = join_path(parent, name);
  // mkdir tests for the name and takes it in one step, so no earlier existence check can go stale.
  // EEXIST also covers a plain file of that name.
  if (::mkdir(folder.c_str(), 0777) != 0) {
    if (errno == EEXIST) {
      return Error{_("A folder named \u201c") + name + _("\u201d already exists in ") + parent +
                   "."};
    }
    return io_error(errno);
  }
  // Declared before the file's guard and so destroyed after it: the file goes first, and the
  // folder is empty when it is removed.
  TempFileGuard made_folder(folder, AT_FDCWD, AT_REMOVEDIR);
  const std::string file = folder + "/SKILL.md";
  TempFileGuard made_file(file);
  const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  const WriteFunction system_write = [](int f, const void* data, std::size_t size) -> long {
    return ::write(f, data, size);
  };
  Status written =
      fd.get() < 0 ? io_error(errno) : write_all(fd.get(), text.data(), text.size(), system_write);
  // Syncing before the guards are dismissed lets a late write error, such as a full disk, still
  // undo the creation.
  if (written && ::fsync(fd.get()) != 0) written = io_error(errno);
  if (!written) return Error{written.error()};
  made_file.dismiss();
  made_folder.dismiss();
  return file;
}

}  // namespace penrook
