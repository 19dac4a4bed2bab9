#include "core/files/documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/unique_fd.h"
#include "core/base/utf8.h"
#include "core/files/file_io.h"
#include "core/files/file_replace.h"
#include "core/files/io_error.h"

namespace penrook {

namespace {

int open_retrying(const char* path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

Result<std::string> read_whole_file(const std::string& path) {
  if (has_nul(path)) return Error{std::string(kNulInPathText)};
  // A pipe, device or socket is refused before it is opened where the name shows it,
  // and the open never waits (O_NONBLOCK): opening a pipe for reading would otherwise
  // block until a writer comes, and a device open may act on the device.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return io_error(errno);
  if (S_ISDIR(st.st_mode)) return io_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return Error{std::string(kNotRegularFileText)};
  UniqueFd fd(open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0));
  if (fd.get() < 0) return io_error(errno);
  // The name may have been replaced between the check and the open.
  if (::fstat(fd.get(), &st) != 0) return io_error(errno);
  if (S_ISDIR(st.st_mode)) return io_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return Error{std::string(kNotRegularFileText)};
  if (const int flags = ::fcntl(fd.get(), F_GETFL); flags >= 0)
    (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

  std::string content;
  if (Status read = read_to_end(fd.get(), static_cast<std::size_t>(st.st_size), content); !read)
    return Error{read.error()};
  return content;
}

Result<std::string> read_text_file(const std::string& path) {
  auto content = read_whole_file(path);
  if (!content) return content;
  if (!is_valid_utf8(*content)) return Error{std::string(kInvalidUtf8Text)};
  return content;
}

Status write_whole_file(const std::string& path, const void* data, std::size_t size) {
  return replace_file(path, data, size);
}

Status write_all(int fd, const void* data, std::size_t size, WriteFunction write_function) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    long n = write_function(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_error(errno);
    }
    if (n == 0) return Error{std::string(kWriteZeroText)};
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace penrook
