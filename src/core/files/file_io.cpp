/*
 * Reads descriptors to their end, makes chains of folders and picks the meaningful name out of a
 * path, repeating interrupted reads and turning system errors into error texts.
 */
#include "core/files/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/io_error.h"

namespace penrook {

bool has_nul(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}

Status read_to_end(int fd, std::size_t expected_size, std::string& out) {
  // Anything of unknown size grows by doubling from a page-sized start.
  out.resize(expected_size > 0 ? expected_size + 1 : 8192);
  std::size_t used = 0;
  for (;;) {
    // A full buffer must grow before the next read, since a read of length zero returns 0 and
    // would pass for the end. With 100 bytes expected the buffer has 101, so the second read meets
    // the end in the spare byte; a file that has grown makes it 202.
    if (used == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      out.clear();
      return io_error(error);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return {};
}

Status create_folders(const std::string& folder) {
  if (folder.empty()) return {};
  if (::mkdir(folder.c_str(), 0777) == 0) return {};
  int error = errno;
  if (error == ENOENT) {
    std::string_view parent = folder;
    while (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
    const std::size_t slash = parent.rfind('/');
    if (slash != std::string_view::npos && slash > 0) {
      if (Status made = create_folders(std::string(parent.substr(0, slash))); !made) return made;
      if (::mkdir(folder.c_str(), 0777) == 0) return {};
      error = errno;
    }
  }
  // An existing folder makes mkdir fail too, as does one that another process made in the
  // meantime, so what is there now decides.
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return io_error(error);
}

// "a/b/./" passes over "" and "." and gives "b". The result is a view into the caller's path and
// must not outlive it.
std::optional<std::string_view> last_path_component(std::string_view path) {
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

}  // namespace penrook
