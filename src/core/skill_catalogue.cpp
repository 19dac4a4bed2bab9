#include "skill_catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <string_view>

#include "io_error.h"
#include "skill_frontmatter.h"
#include "unique_fd.h"
#include "utf8.h"

namespace penrook {

namespace {

constexpr int kMaxDepth = 12;

// ---- Lower case ------------------------------------------------------------------------

// The simple lower-case mappings of Unicode 14 as runs: every `stride`-th code point
// from `first` to `last` maps to itself plus `delta`.
struct LowerRun {
  char32_t first, last;
  int delta, stride;
};

constexpr LowerRun kLowerRuns[] = {
    {0x0041, 0x005A, 32, 1},     {0x00C0, 0x00D6, 32, 1},     {0x00D8, 0x00DE, 32, 1},
    {0x0100, 0x012E, 1, 2},      {0x0132, 0x0136, 1, 2},      {0x0139, 0x0147, 1, 2},
    {0x014A, 0x0176, 1, 2},      {0x0178, 0x0178, -121, 1},   {0x0179, 0x017D, 1, 2},
    {0x0181, 0x0181, 210, 1},    {0x0182, 0x0184, 1, 2},      {0x0186, 0x0186, 206, 1},
    {0x0187, 0x0187, 1, 1},      {0x0189, 0x018A, 205, 1},    {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 79, 1},     {0x018F, 0x018F, 202, 1},    {0x0190, 0x0190, 203, 1},
    {0x0191, 0x0191, 1, 1},      {0x0193, 0x0193, 205, 1},    {0x0194, 0x0194, 207, 1},
    {0x0196, 0x0196, 211, 1},    {0x0197, 0x0197, 209, 1},    {0x0198, 0x0198, 1, 1},
    {0x019C, 0x019C, 211, 1},    {0x019D, 0x019D, 213, 1},    {0x019F, 0x019F, 214, 1},
    {0x01A0, 0x01A4, 1, 2},      {0x01A6, 0x01A6, 218, 1},    {0x01A7, 0x01A7, 1, 1},
    {0x01A9, 0x01A9, 218, 1},    {0x01AC, 0x01AC, 1, 1},      {0x01AE, 0x01AE, 218, 1},
    {0x01AF, 0x01AF, 1, 1},      {0x01B1, 0x01B2, 217, 1},    {0x01B3, 0x01B5, 1, 2},
    {0x01B7, 0x01B7, 219, 1},    {0x01B8, 0x01B8, 1, 1},      {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 2, 1},      {0x01C5, 0x01C5, 1, 1},      {0x01C7, 0x01C7, 2, 1},
    {0x01C8, 0x01C8, 1, 1},      {0x01CA, 0x01CA, 2, 1},      {0x01CB, 0x01DB, 1, 2},
    {0x01DE, 0x01EE, 1, 2},      {0x01F1, 0x01F1, 2, 1},      {0x01F2, 0x01F4, 1, 2},
    {0x01F6, 0x01F6, -97, 1},    {0x01F7, 0x01F7, -56, 1},    {0x01F8, 0x021E, 1, 2},
    {0x0220, 0x0220, -130, 1},   {0x0222, 0x0232, 1, 2},      {0x023A, 0x023A, 10795, 1},
    {0x023B, 0x023B, 1, 1},      {0x023D, 0x023D, -163, 1},   {0x023E, 0x023E, 10792, 1},
    {0x0241, 0x0241, 1, 1},      {0x0243, 0x0243, -195, 1},   {0x0244, 0x0244, 69, 1},
    {0x0245, 0x0245, 71, 1},     {0x0246, 0x024E, 1, 2},      {0x0370, 0x0372, 1, 2},
    {0x0376, 0x0376, 1, 1},      {0x037F, 0x037F, 116, 1},    {0x0386, 0x0386, 38, 1},
    {0x0388, 0x038A, 37, 1},     {0x038C, 0x038C, 64, 1},     {0x038E, 0x038F, 63, 1},
    {0x0391, 0x03A1, 32, 1},     {0x03A3, 0x03AB, 32, 1},     {0x03CF, 0x03CF, 8, 1},
    {0x03D8, 0x03EE, 1, 2},      {0x03F4, 0x03F4, -60, 1},    {0x03F7, 0x03F7, 1, 1},
    {0x03F9, 0x03F9, -7, 1},     {0x03FA, 0x03FA, 1, 1},      {0x03FD, 0x03FF, -130, 1},
    {0x0400, 0x040F, 80, 1},     {0x0410, 0x042F, 32, 1},     {0x0460, 0x0480, 1, 2},
    {0x048A, 0x04BE, 1, 2},      {0x04C0, 0x04C0, 15, 1},     {0x04C1, 0x04CD, 1, 2},
    {0x04D0, 0x052E, 1, 2},      {0x0531, 0x0556, 48, 1},     {0x10A0, 0x10C5, 7264, 1},
    {0x10C7, 0x10C7, 7264, 1},   {0x10CD, 0x10CD, 7264, 1},   {0x13A0, 0x13EF, 38864, 1},
    {0x13F0, 0x13F5, 8, 1},      {0x1C90, 0x1CBA, -3008, 1},  {0x1CBD, 0x1CBF, -3008, 1},
    {0x1E00, 0x1E94, 1, 2},      {0x1E9E, 0x1E9E, -7615, 1},  {0x1EA0, 0x1EFE, 1, 2},
    {0x1F08, 0x1F0F, -8, 1},     {0x1F18, 0x1F1D, -8, 1},     {0x1F28, 0x1F2F, -8, 1},
    {0x1F38, 0x1F3F, -8, 1},     {0x1F48, 0x1F4D, -8, 1},     {0x1F59, 0x1F5F, -8, 2},
    {0x1F68, 0x1F6F, -8, 1},     {0x1F88, 0x1F8F, -8, 1},     {0x1F98, 0x1F9F, -8, 1},
    {0x1FA8, 0x1FAF, -8, 1},     {0x1FB8, 0x1FB9, -8, 1},     {0x1FBA, 0x1FBB, -74, 1},
    {0x1FBC, 0x1FBC, -9, 1},     {0x1FC8, 0x1FCB, -86, 1},    {0x1FCC, 0x1FCC, -9, 1},
    {0x1FD8, 0x1FD9, -8, 1},     {0x1FDA, 0x1FDB, -100, 1},   {0x1FE8, 0x1FE9, -8, 1},
    {0x1FEA, 0x1FEB, -112, 1},   {0x1FEC, 0x1FEC, -7, 1},     {0x1FF8, 0x1FF9, -128, 1},
    {0x1FFA, 0x1FFB, -126, 1},   {0x1FFC, 0x1FFC, -9, 1},     {0x2126, 0x2126, -7517, 1},
    {0x212A, 0x212A, -8383, 1},  {0x212B, 0x212B, -8262, 1},  {0x2132, 0x2132, 28, 1},
    {0x2160, 0x216F, 16, 1},     {0x2183, 0x2183, 1, 1},      {0x24B6, 0x24CF, 26, 1},
    {0x2C00, 0x2C2F, 48, 1},     {0x2C60, 0x2C60, 1, 1},      {0x2C62, 0x2C62, -10743, 1},
    {0x2C63, 0x2C63, -3814, 1},  {0x2C64, 0x2C64, -10727, 1}, {0x2C67, 0x2C6B, 1, 2},
    {0x2C6D, 0x2C6D, -10780, 1}, {0x2C6E, 0x2C6E, -10749, 1}, {0x2C6F, 0x2C6F, -10783, 1},
    {0x2C70, 0x2C70, -10782, 1}, {0x2C72, 0x2C72, 1, 1},      {0x2C75, 0x2C75, 1, 1},
    {0x2C7E, 0x2C7F, -10815, 1}, {0x2C80, 0x2CE2, 1, 2},      {0x2CEB, 0x2CED, 1, 2},
    {0x2CF2, 0x2CF2, 1, 1},      {0xA640, 0xA66C, 1, 2},      {0xA680, 0xA69A, 1, 2},
    {0xA722, 0xA72E, 1, 2},      {0xA732, 0xA76E, 1, 2},      {0xA779, 0xA77B, 1, 2},
    {0xA77D, 0xA77D, -35332, 1}, {0xA77E, 0xA786, 1, 2},      {0xA78B, 0xA78B, 1, 1},
    {0xA78D, 0xA78D, -42280, 1}, {0xA790, 0xA792, 1, 2},      {0xA796, 0xA7A8, 1, 2},
    {0xA7AA, 0xA7AA, -42308, 1}, {0xA7AB, 0xA7AB, -42319, 1}, {0xA7AC, 0xA7AC, -42315, 1},
    {0xA7AD, 0xA7AD, -42305, 1}, {0xA7AE, 0xA7AE, -42308, 1}, {0xA7B0, 0xA7B0, -42258, 1},
    {0xA7B1, 0xA7B1, -42282, 1}, {0xA7B2, 0xA7B2, -42261, 1}, {0xA7B3, 0xA7B3, 928, 1},
    {0xA7B4, 0xA7C2, 1, 2},      {0xA7C4, 0xA7C4, -48, 1},    {0xA7C5, 0xA7C5, -42307, 1},
    {0xA7C6, 0xA7C6, -35384, 1}, {0xA7C7, 0xA7C9, 1, 2},      {0xA7D0, 0xA7D0, 1, 1},
    {0xA7D6, 0xA7D8, 1, 2},      {0xA7F5, 0xA7F5, 1, 1},      {0xFF21, 0xFF3A, 32, 1},
    {0x10400, 0x10427, 40, 1},   {0x104B0, 0x104D3, 40, 1},   {0x10570, 0x1057A, 39, 1},
    {0x1057C, 0x1058A, 39, 1},   {0x1058C, 0x10592, 39, 1},   {0x10594, 0x10595, 39, 1},
    {0x10C80, 0x10CB2, 64, 1},   {0x118A0, 0x118BF, 32, 1},   {0x16E40, 0x16E5F, 32, 1},
    {0x1E900, 0x1E921, 34, 1},
};

char32_t simple_lower(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
  const auto* run = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), cp,
                                     [](char32_t c, const LowerRun& r) { return c < r.first; });
  if (run == std::begin(kLowerRuns)) return cp;
  --run;
  if (cp > run->last || (cp - run->first) % run->stride != 0) return cp;
  return static_cast<char32_t>(static_cast<int>(cp) + run->delta);
}

// ---- Paths -----------------------------------------------------------------------------

bool has_nul(std::string_view s) {
  return s.find('\0') != std::string_view::npos;
}

std::string join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

// The folder's own name: the last component, passing over "/" and "." at the end.
// None for a path that ends in ".." or has no component (such as "/" or ".").
std::optional<std::string_view> last_component(std::string_view path) {
  while (!path.empty()) {
    const std::size_t slash = path.rfind('/');
    const std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!part.empty() && part != ".") {
      if (part == "..") return std::nullopt;
      return part;
    }
    if (slash == std::string_view::npos) break;
    path.remove_suffix(path.size() - slash);
  }
  return std::nullopt;
}

bool is_skill_file_name(const char* name) {
  static constexpr char kSkill[] = "skill.md";
  for (int i = 0; i < 8; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != kSkill[i]) return false;
  }
  return name[8] == '\0';
}

bool is_pruned_folder(const char* name) {
  return std::strcmp(name, ".git") == 0 || std::strcmp(name, "node_modules") == 0;
}

struct CloseDir {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, CloseDir>;

// Reads a whole regular file, opened relative to its folder without following a
// link; anything that turns out not to be a regular file is refused before a read
// could block on it.
bool read_regular_file(int dir_fd, const char* name, std::string& out) {
  const UniqueFd fd(
      ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return false;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.clear();
  std::size_t size = static_cast<std::size_t>(st.st_size);
  out.resize(size + 1);  // one spare byte shows whether the file has grown
  std::size_t got = 0;
  while (true) {
    if (got == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

bool same_canonical_path(const std::string& a, const std::string& b) {
  std::unique_ptr<char, decltype(&std::free)> ra(::realpath(a.c_str(), nullptr), &std::free);
  if (!ra) return false;
  std::unique_ptr<char, decltype(&std::free)> rb(::realpath(b.c_str(), nullptr), &std::free);
  return rb && std::strcmp(ra.get(), rb.get()) == 0;
}

// ---- Scan ------------------------------------------------------------------------------

class Walker {
 public:
  Walker(std::vector<SkillInfo>& out, std::string skills) : out_(out), skills_(std::move(skills)) {}

  void walk_root(const std::string& root) {
    if (has_nul(root)) return;  // no such folder can exist
    // The root is opened by its path, so a root that is a link to a folder counts.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    path_ = root;
    walk(fd, 0);
  }

 private:
  // Lists the open folder `fd` (whose path is path_) at `depth`; takes over `fd`.
  void walk(int fd, int depth) {
    DirHandle dir(::fdopendir(fd));
    if (!dir) {
      ::close(fd);
      return;
    }
    const std::size_t path_size = path_.size();
    while (const dirent* entry = ::readdir(dir.get())) {
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(::dirfd(dir.get()), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        if (depth + 1 > kMaxDepth || is_pruned_folder(name)) continue;
        const int child =
            ::openat(::dirfd(dir.get()), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        if (!path_.empty() && path_.back() != '/') path_ += '/';
        path_ += name;
        walk(child, depth + 1);
        path_.resize(path_size);
      } else if (type == DT_REG && is_skill_file_name(name)) {
        read_skill(::dirfd(dir.get()), name, depth);
      }
    }
  }

  void read_skill(int dir_fd, const char* file_name, int depth) {
    if (!read_regular_file(dir_fd, file_name, text_) || !is_valid_utf8(text_)) return;
    SkillFrontmatter fm = read_skill_frontmatter(text_);

    // A root keeps its text as passed, less one final "/"; "/" itself stays.
    std::string_view dir = path_;
    if (depth == 0 && dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);

    SkillInfo info;
    if (fm.name.empty()) {
      const auto own_name = last_component(dir);
      if (!own_name) return;
      info.name = utf8_lossy(*own_name);
    } else {
      info.name = std::move(fm.name);
    }
    info.description = std::move(fm.description);
    info.installed = is_installed(info.name);
    info.dir = utf8_lossy(dir);
    out_.push_back(std::move(info));
  }

  // The link for `name` is a symbolic link that leads to the folder being listed.
  bool is_installed(const std::string& name) const {
    const std::string link = join(skills_, name);
    struct stat st;
    if (has_nul(link) || ::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    return same_canonical_path(link, path_);
  }

  std::vector<SkillInfo>& out_;
  std::string skills_;
  std::string path_;  // the folder being listed, as bytes
  std::string text_;  // buffer for the SKILL.md being read
};

// mkdir -p with mode 0777 reduced by the file-creation mask. Returns 0 or an errno.
int create_folders(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  int err = errno;
  if (err == ENOENT) {
    std::string_view parent = path;
    while (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
    const std::size_t slash = parent.rfind('/');
    if (slash != std::string_view::npos && slash > 0) {
      parent = parent.substr(0, slash);
      if (const int parent_err = create_folders(std::string(parent))) return parent_err;
      if (::mkdir(path.c_str(), 0777) == 0) return 0;
      err = errno;
    }
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return err;
}

}  // namespace

bool is_valid_skill_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find("..") == std::string::npos;
}

std::string skills_folder() {
  const char* home = std::getenv("HOME");
  const std::string_view base = home && *home && is_valid_utf8(home) ? home : "";
  return join(join(base, ".claude"), "skills");
}

std::string skill_sort_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char b = static_cast<unsigned char>(name[i]);
    if (b < 0x80) {
      key += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
      ++i;
      continue;
    }
    char32_t cp;
    i += decode_utf8(name.substr(i), cp);
    if (cp == kInvalidCodePoint) {
      key += kReplacementCharacter;
    } else if (cp == 0x0130) {  // İ lower-cases to two code points
      key += "i\xCC\x87";
    } else {
      append_utf8(key, simple_lower(cp));
    }
  }
  return key;
}

std::vector<SkillInfo> scan_skills(const std::vector<std::string>& roots) {
  std::vector<SkillInfo> found;
  Walker walker(found, skills_folder());
  for (const std::string& root : roots) walker.walk_root(root);

  std::vector<std::string> keys;
  keys.reserve(found.size());
  for (const SkillInfo& s : found) keys.push_back(skill_sort_key(s.name));
  std::vector<std::size_t> order(found.size());
  std::iota(order.begin(), order.end(), 0);
  // Byte order of UTF-8 is code point order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

  std::vector<SkillInfo> sorted;
  sorted.reserve(found.size());
  for (std::size_t i : order) sorted.push_back(std::move(found[i]));
  return sorted;
}

Status install_skill(const std::string& dir, const std::string& name) {
  if (!is_valid_skill_name(name)) return Error{"Invalid skill name."};
  struct stat st;
  if (has_nul(dir) || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Error{"Source folder not found."};
  }
  const std::string skills = skills_folder();
  if (const int err = create_folders(skills)) return io_error(err);

  const std::string link = join(skills, name);
  if (has_nul(link)) return Error{std::string(kNulInPathText)};
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      return Error{"'" + name +
                   "' already exists in ~/.claude/skills and is not a symlink \u2014 not "
                   "overwriting."};
    }
    if (::unlink(link.c_str()) != 0) return io_error(errno);
  }
  if (::symlink(dir.c_str(), link.c_str()) != 0) return io_error(errno);
  return {};
}

Status uninstall_skill(const std::string& name) {
  if (!is_valid_skill_name(name)) return Error{"Invalid skill name."};
  const std::string link = join(skills_folder(), name);
  struct stat st;
  if (has_nul(link) || ::lstat(link.c_str(), &st) != 0) return {};  // nothing to remove
  if (!S_ISLNK(st.st_mode)) return Error{"Not a symlink \u2014 refusing to remove."};
  if (::unlink(link.c_str()) != 0) return io_error(errno);
  return {};
}

nlohmann::ordered_json skills_to_json(const std::vector<SkillInfo>& skills) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const SkillInfo& s : skills) {
    out.push_back({{"name", s.name},
                   {"description", s.description},
                   {"dir", s.dir},
                   {"installed", s.installed}});
  }
  return out;
}

}  // namespace penrook
