// A write's own files go on every failure and stay on success.
#include "core/base/temp_file_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/base/unique_fd.h"
#include "test_support.h"

namespace penrook {
namespace {

using testing::TempDir;

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A write that gives up at `fail_at` (0: never) of its three steps.
bool write_new(const std::string& folder, int fail_at) {
  if (::mkdir(folder.c_str(), 0700) != 0) return false;
  TempFileGuard made_folder(folder, AT_FDCWD, AT_REMOVEDIR);
  if (fail_at == 1) return false;
  const std::string file = folder + "/.x.tmp";
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) return false;
  TempFileGuard made_file(file);
  if (fail_at == 2) return false;
  if (::write(fd.get(), "x", 1) != 1 || fail_at == 3) return false;
  made_file.dismiss();
  made_folder.dismiss();
  return true;
}

TEST(TempFileGuard, RemovesWhatTheWriteMadeUnlessDismissed) {
  TempDir tmp;
  for (int fail_at = 1; fail_at <= 3; ++fail_at) {
    SCOPED_TRACE(fail_at);
    const std::string folder = (tmp / ("f" + std::to_string(fail_at))).string();
    EXPECT_FALSE(write_new(folder, fail_at));
    EXPECT_FALSE(exists(folder));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  }
  const std::string folder = (tmp / "ok").string();
  EXPECT_TRUE(write_new(folder, 0));
  EXPECT_TRUE(exists(folder + "/.x.tmp"));
}

// Relative to an open folder, as the recovery copies are written; a name already gone
// (renamed away, or never made) is no error.
TEST(TempFileGuard, NamesRelativeToAFolderDescriptor) {
  TempDir tmp;
  UniqueFd dir(::open(tmp.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(dir.get(), 0);
  {
    UniqueFd fd(::openat(dir.get(), ".copy.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_GE(fd.get(), 0);
    TempFileGuard made(".copy.tmp", dir.get());
    EXPECT_TRUE(exists((tmp / ".copy.tmp").string()));
  }
  EXPECT_FALSE(exists((tmp / ".copy.tmp").string()));
  { TempFileGuard never(".never.tmp", dir.get()); }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
}  // namespace penrook
