// Descriptors and listings owned by scope: none leaks and none is closed twice.
#include "core/base/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <utility>

#include "core/base/unique_dir.h"

namespace penrook {
namespace {

bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ReleaseHandsOverAndResetCloses) {
  int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    UniqueFd fd(raw);
    EXPECT_EQ(fd.release(), raw);
    EXPECT_EQ(fd.get(), -1);
    EXPECT_EQ(fd.release(), -1);  // nothing left to give
  }
  EXPECT_TRUE(is_open(raw));  // released: not closed by the destructor

  UniqueFd fd(raw);
  const int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  fd.reset(other);
  EXPECT_FALSE(is_open(raw));
  EXPECT_EQ(fd.get(), other);
  fd.reset(other);  // the same descriptor again: kept open
  EXPECT_TRUE(is_open(other));

  UniqueFd moved(std::move(fd));
  EXPECT_EQ(fd.get(), -1);
  EXPECT_EQ(moved.get(), other);
  moved = UniqueFd();
  EXPECT_FALSE(is_open(other));
  moved.reset();  // empty: nothing to close
  EXPECT_EQ(moved.get(), -1);
}

TEST(UniqueDir, ClosesTheListingAndItsDescriptor) {
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    UniqueDir listing(::fdopendir(fd));
    ASSERT_TRUE(listing);
    EXPECT_NE(::readdir(listing.get()), nullptr);
  }
  EXPECT_FALSE(is_open(fd));
  EXPECT_FALSE(UniqueDir(::opendir("/no/such/folder/here")));
}

}  // namespace
}  // namespace penrook
