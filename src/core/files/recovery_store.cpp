/*
 * Keeps unsaved text as one JSON file per session in a private folder, beside a lock file whose
 * lock shows whether that session still runs. save() takes the lock once and then swaps in a new
 * copy by rename. orphans() tries the lock of every other session it finds and keeps the locks it
 * wins in claims_, which is what discard() looks in, so an id can be discarded only after
 * orphans() has returned it. Operations that touch the disk open the folder again through
 * open_folder() and name the files relative to that descriptor.
 */
#include "core/files/recovery_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/base/app_info.h"
#include "core/base/json_text.h"
#include "core/base/temp_file_guard.h"
#include "core/base/unique_dir.h"
#include "core/files/documents.h"
#include "core/files/file_io.h"
#include "core/files/home_folder.h"
#include "core/files/io_error.h"

namespace penrook {

namespace {

constexpr std::string_view kCopySuffix = ".json";
constexpr std::string_view kLockSuffix = ".lock";
// A document larger than this is no text anyone typed; such a file is passed over.
constexpr off_t kLargestCopy = off_t{256} << 20;

// Session ids are the store's own names: letters, digits and hyphens, nothing that
// could climb out of the folder or hide a file.
bool is_session_id(std::string_view id) {
  // Ids become file names and come from a folder listing, so both the length and the characters
  // are limited before one is used to open anything.
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::string new_session_id() {
  // The longest id fits: "s", up to 20 characters for the number, a hyphen and 16 hexadecimal
  // digits make 38, plus the closing NUL.
  char id[40];
  std::snprintf(id, sizeof id, "s%ld-%08x%08x", static_cast<long>(::getpid()), ::arc4random(),
                ::arc4random());
  return id;
}

// O_NOFOLLOW makes the open fail when `name` itself is a link, so a link put in the folder is
// never read or written through.
int openat_retrying(int dir, const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens the lock file of `id` and takes its lock without waiting; nothing when
// another live program holds it, or when it cannot be opened.
std::optional<UniqueFd> take_lock(int dir, const std::string& id) {
  // O_CREAT lets a copy whose lock file has vanished still be claimed. The lock belongs to the
  // open descriptor: the system frees it when the program ends, however it ends, and the caller
  // keeps it only as long as it keeps the returned descriptor.
  UniqueFd fd(openat_retrying(dir, id + std::string(kLockSuffix), O_RDWR | O_CREAT, 0600));
  if (fd.get() < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return fd;
}

// Reads and checks the copy `id`; nothing for anything that is not a copy of ours.
std::optional<RecoveryCopy> read_copy(int dir, const std::string& id) {
  // Without O_NONBLOCK, opening a pipe that bears a copy's name would wait for a writer before the
  // check for a regular file could refuse it.
  UniqueFd fd(openat_retrying(dir, id + std::string(kCopySuffix), O_RDONLY | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestCopy)
    return std::nullopt;
  // A copy that another user wrote, or could have changed, is no copy of ours.
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::nullopt;
  std::string text;
  if (!read_to_end(fd.get(), static_cast<std::size_t>(st.st_size), text)) return std::nullopt;
  // The last argument turns exceptions off: broken JSON gives a discarded value, which is not an
  // object and so ends at the next check.
  const auto data = nlohmann::json::parse(text, nullptr, false);
  if (!data.is_object()) return std::nullopt;
  const auto version = data.find("version");
  const auto body = data.find("text");
  const auto path = data.find("path");
  const auto time = data.find("time");
  const auto stamp = data.find("stamp");
  // Version, text, path and time must all be present with the right type, though path may be null.
  // The stamp is optional, and a copy without one gets an empty stamp.
  if (version == data.end() || *version != 1 || body == data.end() || !body->is_string() ||
      path == data.end() || !(path->is_null() || path->is_string()) || time == data.end() ||
      !time->is_number_integer())
    return std::nullopt;
  RecoveryCopy copy;
  copy.id = id;
  if (path->is_string()) copy.path = path->get<std::string>();
  if (copy.path && copy.path->empty()) copy.path.reset();
  copy.text = body->get<std::string>();
  copy.time = time->get<std::int64_t>();
  if (stamp != data.end() && stamp->is_string()) copy.stamp = stamp->get<std::string>();
  return copy;
}

}  // namespace

RecoveryStore::RecoveryStore(std::string folder)
    : folder_(std::move(folder)), session_(new_session_id()) {}

RecoveryStore::~RecoveryStore() {
  // Without the lock this session never saved a copy, so there is nothing to remove. Claims are
  // released with their descriptors, while their files stay on disk.
  if (!lock_) return;
  auto dir = open_folder(false);
  if (!dir) return;
  remove_own(*dir);
  ::close(*dir);
}

Result<std::string> RecoveryStore::default_folder() {
  std::string state;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/') {
    state = xdg;
  } else {
    auto home = home_folder();
    if (!home) return Error{home.error()};
    state = *home + "/.local/state";
  }
  return state + "/" + std::string(kAppId) + "/recovery";
}

// The store's folder as an open descriptor: a real folder (never a link) that only its
// owner, this user, may enter. Made when `create` and missing.
Result<int> RecoveryStore::open_folder(bool create) {
  if (create) {
    // Only the folders above get the ordinary mode; the last one is made below with 0700. A slash
    // at position 0 means the parent is the root, which needs no making.
    const std::size_t slash = folder_.rfind('/');
    if (slash != std::string::npos && slash > 0)
      if (Status made = create_folders(folder_.substr(0, slash)); !made) return Error{made.error()};
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return io_error(errno);
  }
  int fd;
  do fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return io_error(errno);
  struct stat st;
  // Owner and mode are checked on the open descriptor, not on the path, so the folder that was
  // checked is the one used afterwards.
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    return Error{"the recovery folder " + folder_ + " belongs to another user"};
  }
  // Takes away access for group and others on a folder that already existed: 0755 & 077 is 055, so
  // the mode is set to 0700.
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    const int err = errno;
    ::close(fd);
    return io_error(err);
  }
  // The caller owns this plain descriptor and must close it.
  return fd;
}

// The copy goes before the lock file. Once the lock's name is gone, another program could create
// and lock a new file under it, and by then it must find no copy.
void RecoveryStore::remove_own(int dir) {
  (void)::unlinkat(dir, (session_ + std::string(kCopySuffix)).c_str(), 0);
  (void)::unlinkat(dir, (session_ + std::string(kLockSuffix)).c_str(), 0);
  lock_.reset();
}

Status RecoveryStore::save(const std::optional<std::string>& path, std::string_view text,
                           std::int64_t time, std::string_view stamp) {
  auto opened = open_folder(true);
  if (!opened) return Error{opened.error()};
  UniqueFd dir(*opened);
  // The lock is taken before the first copy appears, so no other program can find this session's
  // copy unlocked. Later saves go on holding the same lock.
  if (!lock_) {
    lock_ = take_lock(dir.get(), session_);
    if (!lock_) return Error{"the recovery copy cannot be locked in " + folder_};
  }

  const std::string out =
      json::text({{"version", 1},
                  {"path", path && !path->empty() ? json::Value(*path) : nullptr},
                  {"time", time},
                  {"stamp", stamp},
                  {"text", text}}) +
      "\n";

  const std::string name = session_ + std::string(kCopySuffix);
  const std::string temporary = "." + session_ + ".tmp";
  (void)::unlinkat(dir.get(), temporary.c_str(), 0);
  // O_EXCL needs the name to be free, which is why a left-over from an earlier save is unlinked
  // first. The ".tmp" ending keeps the file out of the listing in orphans().
  UniqueFd fd(openat_retrying(dir.get(), temporary, O_WRONLY | O_CREAT | O_EXCL, 0600));
  if (fd.get() < 0) return io_error(errno);
  TempFileGuard made(temporary, dir.get());
  if (Status written =
          write_all(fd.get(), out.data(), out.size(),
                    [](int f, const void* d, std::size_t n) -> long { return ::write(f, d, n); });
      !written)
    return written;
  // Flushed before the rename, so the copy's name never passes to content that has not reached the
  // disk.
  if (::fsync(fd.get()) != 0) return io_error(errno);
  if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0)
    return io_error(errno);
  made.dismiss();
  return {};
}

// Removes only the copy. The lock stays held, so the next save can go ahead without taking it
// again.
void RecoveryStore::drop() {
  if (!lock_) return;
  auto dir = open_folder(false);
  if (!dir) return;
  (void)::unlinkat(*dir, (session_ + std::string(kCopySuffix)).c_str(), 0);
  ::close(*dir);
}

std::vector<RecoveryCopy> RecoveryStore::orphans() {
  std::vector<RecoveryCopy> found;
  auto opened = open_folder(false);
  if (!opened) return found;
  UniqueFd dir(*opened);
  // The listing takes a descriptor of its own, so `dir` stays open for the reads below.
  UniqueFd copy(::dup(dir.get()));
  UniqueDir listing(copy.get() < 0 ? nullptr : ::fdopendir(copy.get()));
  if (!listing) return found;
  // The listing now owns the descriptor, and closing it here too would close it twice. When
  // fdopendir fails, `copy` still owns it.
  copy.release();
  // Ids are collected first because take_lock may create files in the folder, which should not
  // change while it is being listed.
  std::vector<std::string> ids;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name(entry->d_name);
    if (!name.ends_with(kCopySuffix)) continue;
    const std::string id(name.substr(0, name.size() - kCopySuffix.size()));
    if (is_session_id(id) && id != session_) ids.push_back(id);
  }
  listing.reset();

  for (const std::string& id : ids) {
    // A claimed id must not go through take_lock again: a second descriptor would be refused by
    // the lock this program already holds, and the copy would drop out of the list.
    if (claims_.count(id)) {
      if (auto copy = read_copy(dir.get(), id)) found.push_back(std::move(*copy));
      continue;
    }
    auto lock = take_lock(dir.get(), id);
    if (!lock) continue;  // its program is still running
    // When the copy cannot be read, `lock` is released at the end of this round and the id is not
    // claimed.
    if (auto copy = read_copy(dir.get(), id)) {
      claims_.emplace(id, std::move(*lock));
      found.push_back(std::move(*copy));
    }
  }
  std::sort(found.begin(), found.end(),
            [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.time > b.time; });
  return found;
}

Status RecoveryStore::discard(std::string_view id) {
  auto claim = claims_.find(std::string(id));
  if (claim == claims_.end()) return Error{"no recovery copy '" + std::string(id) + "' to discard"};
  auto opened = open_folder(false);
  if (!opened) return Error{opened.error()};
  UniqueFd dir(*opened);
  // A copy that is already gone counts as discarded. Any other failure returns with the claim
  // still held, so the call can be repeated.
  if (::unlinkat(dir.get(), (claim->first + std::string(kCopySuffix)).c_str(), 0) != 0 &&
      errno != ENOENT)
    return io_error(errno);
  (void)::unlinkat(dir.get(), (claim->first + std::string(kLockSuffix)).c_str(), 0);
  claims_.erase(claim);
  return {};
}

}  // namespace penrook
