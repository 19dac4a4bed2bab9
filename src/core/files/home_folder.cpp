/*
 * Takes the home folder from the environment when it is absolute there, and otherwise looks up the
 * real user in the user database with a buffer that grows on demand.
 */
#include "core/files/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace penrook {

namespace {

constexpr std::string_view kNoHomeText =
    "could not determine the home folder: HOME is not an absolute path and the user "
    "database has no home folder for this user";

}  // namespace

Result<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  for (;;) {
    struct passwd entry;
    struct passwd* found = nullptr;
    int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // The strings of the entry live in this buffer. It doubles while too small, from 16384 up to 1
    // MiB at most, after which ERANGE ends in the error below.
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
      return std::string(found->pw_dir);
    return Error{std::string(kNoHomeText)};
  }
}

}  // namespace penrook
