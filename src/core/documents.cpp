/*
 * Reads and writes whole files through POSIX descriptors, reporting failures as error results.
 * Text reading is the byte read plus a UTF-8 check, and writing opens the file, then hands the
 * descriptor to a loop that takes its write call as a parameter.
 */
#include "core/documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_io.h"
#include "core/io_error.h"
#include "core/unique_fd.h"
#include "core/utf8.h"

namespace penrook {

namespace {

int open_retrying(const char* path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

long system_write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

}  // namespace

Result<std::string> read_whole_file(const std::string& path) {
  // c_str() would end at an embedded NUL and open a different, shorter path.
  if (has_nul(path)) return Error{std::string(kNulInPathText)};
  UniqueFd fd(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (fd.get() < 0) return io_error(errno);

  struct stat st;
  // Pipes, devices and files that report size 0 pass 0 below; a failed fstat does not fail the
  // read.
  const bool sized = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  std::string content;
  if (Status read =
          read_to_end(fd.get(), sized ? static_cast<std::size_t>(st.st_size) : 0, content);
      !read)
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
  if (has_nul(path)) return Error{std::string(kNulInPathText)};
  // O_TRUNC empties an existing file at open, before the first byte is written.
  UniqueFd fd(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return io_error(errno);

  return write_all(fd.get(), data, size, system_write);
}

// A write may take fewer bytes than asked: if 4 of 10 go out, the next call gets the remaining 6.
// Size 0 succeeds without a call.
Status write_all(int fd, const void* data, std::size_t size, WriteFunction write_function) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    long n = write_function(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_error(errno);
    }
    // Without this, a writer that keeps returning 0 would loop forever.
    if (n == 0) return Error{std::string(kWriteZeroText)};
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace penrook
