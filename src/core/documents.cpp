#include "documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io_error.h"

namespace penrook {

namespace {

bool has_nul(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

// Closes the descriptor when it leaves scope. Errors of close are not reported: the
// bytes were handed to the system, and on Linux the descriptor is gone either way.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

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

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // ASCII runs eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p == end) break;
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t left = static_cast<std::size_t>(end - p);
    if (c >= 0xC2 && c <= 0xDF) {
      if (left < 2 || (p[1] & 0xC0) != 0x80) return false;
      p += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (left < 3) return false;
      unsigned char lo = 0x80, hi = 0xBF;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
      if (p[1] < lo || p[1] > hi || (p[2] & 0xC0) != 0x80) return false;
      p += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (left < 4) return false;
      unsigned char lo = 0x80, hi = 0xBF;
      if (c == 0xF0) lo = 0x90;  // no overlong forms
      if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
      if (p[1] < lo || p[1] > hi || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return false;
      p += 4;
    } else {
      return false;  // continuation byte, C0/C1 or F5..FF as a lead byte
    }
  }
  return true;
}

Result<std::string> read_whole_file(const std::string& path) {
  if (has_nul(path)) return Error{std::string(kNulInPathText)};
  Fd fd(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (fd.get() < 0) return io_error(errno);

  // A regular file is read into a buffer one byte larger than its size, so that the
  // end shows without a second allocation; anything else grows by doubling.
  std::string content;
  struct stat st;
  std::size_t initial = 8192;
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    initial = static_cast<std::size_t>(st.st_size) + 1;
  content.resize(initial);
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) content.resize(content.size() * 2);
    ssize_t n = ::read(fd.get(), content.data() + used, content.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_error(errno);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  content.resize(used);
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
  Fd fd(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return io_error(errno);

  return write_all(fd.get(), data, size, system_write);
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
