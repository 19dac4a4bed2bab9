#include "core/files/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <string_view>

#include "core/base/read_link.h"
#include "core/base/temp_file_guard.h"
#include "core/base/unique_fd.h"
#include "core/files/documents.h"
#include "core/files/file_io.h"
#include "core/files/io_error.h"

namespace penrook {

namespace {

long system_write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

int system_fsync(int fd) {
  return ::fsync(fd);
}

// A descriptor is gone after close whatever it answers, so it is never retried.
int system_close(int fd) {
  return ::close(fd);
}

// The folder part of a path, "." for a bare name.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links from `path` to the name that is finally written: the first
// name that is not a link (it may not exist yet). Fails with ELOOP after as many hops
// as the system allows.
Result<std::string> final_target(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    const auto target = read_link(path);
    if (!target) return io_error(errno);
    path = target->starts_with('/') ? *target : folder_of(path) + "/" + *target;
  }
  return io_error(ELOOP);
}

// Creates a fresh temporary file beside `target` (mode 0666 less the umask, like any new
// file). Its name starts with a dot and the target's name, so that a left-over one (after
// a power cut) is recognisable, and ends in ".tmp".
int create_temporary(const std::string& target, std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = folder_of(target);
  const std::size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const unsigned long tag =
        (static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20)) +
        counter.fetch_add(1) * 7919u;
    name = folder + "/." + base.substr(0, 200) + "." + std::to_string(tag % 1000000007u) + ".tmp";
    int fd;
    do fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Flushes the folder's entry for the renamed file. A folder that cannot be opened or
// synced (some file systems refuse) leaves the rename as done: it already happened.
void sync_folder(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) (void)::fsync(fd.get());
}

}  // namespace

const ReplaceSteps& system_replace_steps() {
  static const ReplaceSteps steps{system_write, system_fsync, system_close};
  return steps;
}

Status replace_file(const std::string& path, const void* data, std::size_t size,
                    const ReplaceSteps& steps, const ReplaceCheck& before_rename) {
  if (has_nul(path)) return Error{std::string(kNulInPathText)};
  if (path.empty()) return io_error(ENOENT);
  auto target = final_target(path);
  if (!target) return Error{target.error()};

  struct stat old {};
  const bool exists = ::stat(target->c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return io_error(EISDIR);
  if (exists && !S_ISREG(old.st_mode)) return Error{std::string(kNotRegularFileText)};
  // A file the user may not write stays protected, although its folder would allow
  // the rename over it.
  if (exists && ::access(target->c_str(), W_OK) != 0) return io_error(errno);

  std::string temporary;
  UniqueFd fd(create_temporary(*target, temporary));
  if (fd.get() < 0) return io_error(errno);
  TempFileGuard made(temporary);

  if (exists) {
    // Owner first: changing it may clear the set-id bits that the mode then restores.
    if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0)
      (void)::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return io_error(errno);
  }
  if (Status written = write_all(fd.get(), data, size, steps.write); !written)
    return Error{written.error()};
  if (steps.fsync(fd.get()) != 0) return io_error(errno);
  // Some file systems report a failed write only when the file is closed.
  if (steps.close(fd.release()) != 0) return io_error(errno);
  if (before_rename)
    if (Status allowed = before_rename(*target); !allowed) return Error{allowed.error()};
  if (::rename(temporary.c_str(), target->c_str()) != 0) return io_error(errno);
  made.dismiss();
  sync_folder(folder_of(*target));
  return {};
}

}  // namespace penrook
