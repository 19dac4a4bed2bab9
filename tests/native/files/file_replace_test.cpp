// Whole-file writes that fail part-way (an injected failing write, sync or close, and
// a real file-size limit) leave the original bytes and no temporary file; links,
// permissions and other kinds of file are treated as a user would expect.
#include "core/files/file_replace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/documents.h"
#include "core/files/io_error.h"
#include "core/settings/settings.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// The names in a folder, for checking that no temporary file is left behind.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives entries in no fixed order, so they are sorted before a test
  // compares them with a list.
  std::sort(names.begin(), names.end());
  return names;
}

// A document of several lines that a cut would show.
std::string document(std::size_t size, char fill) {
  // Each line is 79 fill characters and a newline, 80 bytes. A size of 40 * 1024 is 40960 bytes,
  // or 512 whole lines; for a size that is no multiple of 80 the resize cuts the last line.
  std::string text;
  while (text.size() < size) text += std::string(79, fill) + "\n";
  text.resize(size);
  return text;
}

// ---- injected failures --------------------------------------------------------------

int g_writes_left = 0;  // writes that succeed (in 4 KB pieces) before the failing one
// The error that failing_write reports once its count is used up; 0 makes it return 0 bytes
// written instead of an error.
int g_errno = 0;

// With g_writes_left at 12, twelve calls pass on up to 4096 bytes each, 49152 in all, and the
// thirteenth fails. The count goes down on each call, so it has to be set again before each
// replace.
long failing_write(int fd, const void* data, std::size_t size) {
  if (g_writes_left-- <= 0) {
    if (g_errno == 0) return 0;  // the system accepts nothing
    errno = g_errno;
    return -1;
  }
  // The cap forces short writes, so the caller has to go on from where the last one stopped.
  // Without it one call could take the whole text and the failure half way would not come.
  return ::write(fd, data, std::min<std::size_t>(size, 4096));
}
long good_write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int failing_fsync(int) {
  errno = EIO;
  return -1;
}
int good_fsync(int fd) {
  return ::fsync(fd);
}
// The descriptor really is closed before the failure is reported, so the test leaks none.
int failing_close(int fd) {
  ::close(fd);
  // Set after the real close, which may change errno itself.
  errno = EDQUOT;
  return -1;
}
int good_close(int fd) {
  return ::close(fd);
}

// One way for a replace to fail: the system calls to use, how far the writes get, and the error
// text expected. The count and the error number matter to failing_write alone, so the sync and
// close cases leave both at 0.
struct FailureCase {
  const char* name;
  ReplaceSteps steps;
  int writes_before_failure;
  int error;
  std::string want;
};

// GoogleTest finds this by its name and prints the case's name in messages; without it the struct
// would be shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class InjectedFailure : public ::testing::TestWithParam<FailureCase> {};

// The same promise is checked for each step that can fail: the error comes back, the old bytes and
// permissions stay, and the folder holds just the document.
TEST_P(InjectedFailure, LeavesTheOriginalAndNoTemporaryFile) {
  const FailureCase& c = GetParam();
  TempDir dir;
  const fs::path doc = dir / "doc.md";
  const std::string original = document(40 * 1024, 'o');
  write_text(doc, original);
  fs::permissions(doc, fs::perms::owner_read | fs::perms::owner_write);
  // failing_write reads these globals, so they must be set before replace_file runs.
  g_writes_left = c.writes_before_failure;
  g_errno = c.error;
  // 100 KB against the original's 40 KB: in the half-way case 48 KB are written before the
  // failure, so a write in place would already have destroyed the whole original.
  const std::string bigger = document(100 * 1024, 'n');
  const Status written = replace_file(doc.string(), bigger.data(), bigger.size(), c.steps);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), c.want);
  EXPECT_EQ(read_text(doc), original);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.md"});
  EXPECT_EQ(fs::status(doc).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// The last argument makes the case name part of the test's name, so the names must be unique and
// hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Steps, InjectedFailure,
                         ::testing::Values(FailureCase{"first_write_no_space",
                                                       {failing_write, good_fsync, good_close},
                                                       0,
                                                       ENOSPC,
                                                       "No space left on device (os error 28)"},
                                           FailureCase{"write_fails_half_way",
                                                       {failing_write, good_fsync, good_close},
                                                       12,
                                                       ENOSPC,
                                                       "No space left on device (os error 28)"},
                                           FailureCase{"write_accepts_nothing",
                                                       {failing_write, good_fsync, good_close},
                                                       5,
                                                       0,
                                                       "failed to write whole buffer"},
                                           FailureCase{"sync_fails",
                                                       {good_write, failing_fsync, good_close},
                                                       0,
                                                       0,
                                                       "Input/output error (os error 5)"},
                                           FailureCase{"close_fails",
                                                       {good_write, good_fsync, failing_close},
                                                       0,
                                                       0,
                                                       "Disk quota exceeded (os error 122)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a real limit on the file size ---------------------------------------------------

// Holds the process's file-size limit at `bytes` (writes beyond it fail with EFBIG
// instead of raising SIGXFSZ) until the object goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Ignored before the limit is lowered, because the signal's default action ends the process at
    // the first write that is too long.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Just the soft limit is lowered. The hard limit stays as it was, since an ordinary process
    // could not raise it again in the destructor.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back first and the handler second; the other way round, a long write between
  // the two could end the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(FileSizeLimitReached, DocumentAndByteListKeepTheirOriginals) {
  TempDir dir;
  const std::string original = document(40 * 1024, 'o');
  write_text(dir / "doc.md", original);
  write_text(dir / "out.pdf", original);
  const std::string grown = document(100 * 1024, 'n');
  const std::vector<std::uint8_t> bytes(grown.begin(), grown.end());
  // Declared outside the block so that the results are checked after the limit is lifted, as the
  // limit holds for every file this process writes.
  Status text, binary;
  {
    // 64 KB lies between the 40 KB original and the 100 KB replacement, so a write can begin but
    // cannot finish.
    FileSizeLimit limit(64 * 1024);
    text = write_whole_file((dir / "doc.md").string(), grown);
    binary = write_whole_file((dir / "out.pdf").string(), bytes);
  }
  EXPECT_EQ(text.error(), "File too large (os error 27)");
  EXPECT_EQ(binary.error(), "File too large (os error 27)");
  EXPECT_EQ(read_text(dir / "doc.md"), original);
  EXPECT_EQ(read_text(dir / "out.pdf"), original);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"doc.md", "out.pdf"}));
}

class SettingsUnderLimit : public testing::PrivateSettingsTest {};

TEST_F(SettingsUnderLimit, AFailedSaveKeepsTheGoodFile) {
  Settings good;
  for (int i = 0; i < 52; ++i) good.sources.push_back("/home/u/skills/source-" + std::to_string(i));
  for (int i = 0; i < 9; ++i)
    good.recent.push_back("/home/u/docs/recent-" + std::to_string(i) + ".md");
  ASSERT_TRUE(save_settings(good).ok());
  const std::string before = read_text(settings_path());

  Settings bigger = good;
  for (int i = 0; i < 400; ++i)
    bigger.sources.push_back("/home/u/more/source-" + std::to_string(i));
  Status saved;
  {
    // Leaves room for 100 bytes more than the good file. The 400 added paths take over 20
    // characters each, at least 8000 bytes, so the save is sure to pass the limit.
    FileSizeLimit limit(before.size() + 100);
    saved = save_settings(bigger);
  }
  EXPECT_FALSE(saved.ok());
  EXPECT_EQ(read_text(settings_path()), before);
  // Besides the equal bytes, the file must still load as the settings that were saved first.
  EXPECT_EQ(load_settings(), good);
  EXPECT_EQ(names_in(settings_path().parent_path()), std::vector<std::string>{"settings.json"});
}

// ---- what is written where -----------------------------------------------------------

TEST(ReplaceFile, SymbolicLinksStayLinksAndTheirTargetsChange) {
  TempDir dir;
  fs::create_directory(dir / "real");
  write_text(dir / "real" / "target.md", "old");
  fs::create_symlink("real/target.md", dir / "relative.md");  // relative to the link's folder
  fs::create_symlink(dir / "relative.md", dir / "chain.md");  // a link to a link
  // The target does not exist yet; saving through the link has to create it in "real" and leave
  // the link in place.
  fs::create_symlink(dir / "real" / "new.md", dir / "dangling.md");

  ASSERT_TRUE(write_whole_file((dir / "relative.md").string(), std::string_view("one")).ok());
  EXPECT_EQ(read_text(dir / "real" / "target.md"), "one");
  ASSERT_TRUE(write_whole_file((dir / "chain.md").string(), std::string_view("two")).ok());
  EXPECT_EQ(read_text(dir / "real" / "target.md"), "two");
  ASSERT_TRUE(write_whole_file((dir / "dangling.md").string(), std::string_view("three")).ok());
  EXPECT_EQ(read_text(dir / "real" / "new.md"), "three");

  // A rename onto the link's own path would put a regular file there and leave the target old, so
  // the links are checked as well as the contents.
  for (const char* link : {"relative.md", "chain.md", "dangling.md"})
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
  EXPECT_EQ(names_in(dir / "real"), (std::vector<std::string>{"new.md", "target.md"}));
}

TEST(ReplaceFile, KeepsThePermissionsOfTheFileItReplaces) {
  TempDir dir;
  // A fixed mask makes the result independent of the shell that started the test. A new file
  // opened with 0666 would get 0644 under it, which is none of the modes below, so keeping the old
  // mode takes a deliberate step.
  const mode_t old_mask = ::umask(022);
  // 06750 carries the set-user and set-group bits, which a change of owner can clear, so they show
  // whether the mode is still right at the end. The file names use the decimal value: 0600 gives
  // "doc-384".
  for (mode_t mode : {0600, 0640, 0755, 06750}) {
    const fs::path doc = dir / ("doc-" + std::to_string(mode));
    write_text(doc, "old");
    ASSERT_EQ(::chmod(doc.c_str(), mode), 0);
    const Status written = write_whole_file(doc.string(), std::string_view("new"));
    struct stat st;
    ASSERT_EQ(::stat(doc.c_str(), &st), 0);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(st.st_uid, ::getuid());
  }
  ::umask(old_mask);
}

TEST(ReplaceFile, AReadOnlyFileIsRefusedAlthoughItsFolderIsWritable) {
  PENROOK_NEEDS_BINDING_PERMISSIONS();
  TempDir dir;
  write_text(dir / "doc.md", "old");
  // A rename needs write permission on the folder and not on the file it replaces, so the refusal
  // has to come from a check of the file's own permissions.
  fs::permissions(dir / "doc.md", fs::perms::owner_read);
  EXPECT_EQ(write_whole_file((dir / "doc.md").string(), std::string_view("new")).error(),
            "Permission denied (os error 13)");
  EXPECT_EQ(read_text(dir / "doc.md"), "old");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.md"});
}

// The chosen handling of hard links: the name that was saved gets the new content
// (atomically, like any other file); the other names keep the content they had.
TEST(ReplaceFile, AHardLinkedNameIsReplacedAndTheOtherNamesKeepTheOldContent) {
  TempDir dir;
  write_text(dir / "a.md", "old");
  // Both names start on one inode. A rename puts a new inode under a.md and leaves b.md on the old
  // one, whereas writing in place would change what both names show.
  fs::create_hard_link(dir / "a.md", dir / "b.md");
  ASSERT_TRUE(write_whole_file((dir / "a.md").string(), std::string_view("new")).ok());
  EXPECT_EQ(read_text(dir / "a.md"), "new");
  EXPECT_EQ(read_text(dir / "b.md"), "old");
}

TEST(ReplaceFile, NonRegularFilesAreRefusedWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const std::string not_regular(kNotRegularFileText);
  // Opening a pipe with no reader for writing would wait for ever.
  EXPECT_EQ(write_whole_file((dir / "pipe").string(), std::string_view("x")).error(), not_regular);
  // Opening this device for writing succeeds at once, so the refusal must rest on the kind of file
  // and not on a failed open.
  EXPECT_EQ(write_whole_file("/dev/null", std::string_view("x")).error(), not_regular);
  // The pipe is still there and no temporary file stands beside it.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"pipe"});
}

}  // namespace
}  // namespace penrook
