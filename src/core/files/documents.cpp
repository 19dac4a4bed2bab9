#include "core/files/documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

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

namespace {

// Opens the regular file at `path` for reading, its status in `st`.
Result<UniqueFd> open_regular_file(const std::string& path, struct stat& st) {
  if (has_nul(path)) return Error{std::string(kNulInPathText)};
  // A pipe, device or socket is refused before it is opened where the name shows it,
  // and the open never waits (O_NONBLOCK): opening a pipe for reading would otherwise
  // block until a writer comes, and a device open may act on the device.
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
  return fd;
}

std::string too_large_text(const std::string& path, std::uint64_t size) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::uint64_t mb = (size + 500'000) / 1'000'000;
  return "\u201c" + name + "\u201d is too large to edit here (" + std::to_string(mb) + " MB).";
}

}  // namespace

Result<std::string> read_whole_file(const std::string& path) {
  struct stat st;
  auto fd = open_regular_file(path, st);
  if (!fd) return Error{fd.error()};
  std::string content;
  if (Status read = read_to_end(fd->get(), static_cast<std::size_t>(st.st_size), content); !read)
    return Error{read.error()};
  return content;
}

Result<std::string> read_document(const std::string& path, std::size_t largest) {
  struct stat st;
  auto fd = open_regular_file(path, st);
  if (!fd) return Error{fd.error()};
  // Decided from the size before anything is read, so a huge file costs no memory.
  if (static_cast<std::uint64_t>(st.st_size) > largest)
    return Error{too_large_text(path, st.st_size)};
  std::string content;
  if (Status read = read_to_end(fd->get(), static_cast<std::size_t>(st.st_size), content); !read)
    return Error{read.error()};
  // It grew while it was read.
  if (content.size() > largest) return Error{too_large_text(path, content.size())};
  if (!is_valid_utf8(content)) return Error{std::string(kInvalidUtf8Text)};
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
