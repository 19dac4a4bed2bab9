// read_file, write_file and write_binary underneath the command table:
// byte-exact reads with the UTF-8 check, the whole-file write and its error texts.
#include "core/files/documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "core/base/utf8.h"
#include "core/files/io_error.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// --- UTF-8 check -------------------------------------------------------------------

struct Utf8Case {
  // Also becomes the suffix of the test's name, so it must be unique in its list and hold only
  // letters, digits and underscores.
  const char* name;
  // A std::string rather than a C string, so that a NUL can sit inside. Such cases pass their
  // length, as in std::string("a\0b", 3); without it the text would end at "a".
  std::string bytes;
  bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Utf8Case. Failure messages then show the case name instead of a dump of the struct's bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) {
  *os << c.name;
}

class Utf8Check : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Check, AcceptsExactlyWellFormedUtf8) {
  EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

// The cases sit on both sides of the limits. F4 8F BF BF is U+10FFFF, the last code point, and F4
// 90 80 80 would be one past it. E0 80 AF spells U+002F in three bytes where one is enough, and ED
// A0 80 is the surrogate U+D800. The long case puts 18 ASCII bytes before a two-byte character, so
// a check that skips ASCII in blocks of 8 or 16 still has to notice what follows.
INSTANTIATE_TEST_SUITE_P(
    Forms, Utf8Check,
    ::testing::Values(Utf8Case{"empty", "", true}, Utf8Case{"ascii", "plain text\n", true},
                      Utf8Case{"nul_byte", std::string("a\0b", 3), true},
                      Utf8Case{"two_byte", "caf\xC3\xA9", true},
                      Utf8Case{"three_byte", "\xE2\x80\x94", true},
                      Utf8Case{"four_byte", "\xF0\x9F\x98\x80", true},
                      Utf8Case{"max_code_point", "\xF4\x8F\xBF\xBF", true},
                      Utf8Case{"bom", "\xEF\xBB\xBFx", true},
                      Utf8Case{"long_ascii_then_multibyte", "0123456789abcdefgh\xC3\xA9", true},
                      Utf8Case{"lone_continuation", "a\x80", false},
                      Utf8Case{"overlong_two_byte", "\xC0\x80", false},
                      Utf8Case{"overlong_c1", "\xC1\xBF", false},
                      Utf8Case{"overlong_three_byte", "\xE0\x80\xAF", false},
                      Utf8Case{"surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"overlong_four_byte", "\xF0\x8F\xBF\xBF", false},
                      Utf8Case{"above_max", "\xF4\x90\x80\x80", false},
                      Utf8Case{"f5_lead", "\xF5\x80\x80\x80", false},
                      Utf8Case{"ff_byte", "\xFF", false},
                      Utf8Case{"cut_short_at_end", "abc\xE2\x80", false},
                      Utf8Case{"cut_short_before_ascii", "\xE2\x80x", false},
                      Utf8Case{"latin1", "caf\xE9", false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- read ------------------------------------------------------------------------

struct ReadCase {
  const char* name;
  std::string content;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadExact : public ::testing::TestWithParam<ReadCase> {};

// Writes the bytes with the test helper and reads them back through read_text_file, so a dropped
// BOM, a changed line ending or an added final newline shows as a difference.
TEST_P(ReadExact, ReturnsTheFileByteForByte) {
  TempDir dir;
  write_text(dir / "doc.md", GetParam().content);
  auto text = read_text_file((dir / "doc.md").string());
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ReadExact,
    ::testing::Values(ReadCase{"empty", ""}, ReadCase{"bom", "\xEF\xBB\xBF# Title\n"},
                      ReadCase{"crlf", "line one\r\nline two\r\n"},
                      ReadCase{"no_final_newline", "last line"}, ReadCase{"lone_cr", "a\rb"},
                      ReadCase{"nul_inside", std::string("a\0b\n", 4)},
                      ReadCase{"non_ascii", "\xE2\x80\x94 caf\xC3\xA9 \xF0\x9F\x98\x80\n"},
                      ReadCase{"frontmatter", "---\nname: x\ndescription: y\n---\nbody"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadFile, BomStaysAsUFeff) {
  TempDir dir;
  write_text(dir / "bom.md", "\xEF\xBB\xBFhello");
  auto text = read_text_file((dir / "bom.md").string());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->substr(0, 3), "\xEF\xBB\xBF");
}

TEST(ReadFile, LargeFileIsExact) {
  TempDir dir;
  std::string content;
  // A fixed seed gives the same content on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // 3 MiB plus 17 letters, then a two-byte character, makes 3145747 bytes. That is no multiple of
  // a usual buffer size, so the last read is a partial one.
  for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) content += static_cast<char>('a' + random() % 26);
  content += "\xC3\xA9";
  write_text(dir / "big.md", content);
  auto text = read_text_file((dir / "big.md").string());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, content);
}

class ReadInvalidUtf8 : public ::testing::TestWithParam<std::string> {};

TEST_P(ReadInvalidUtf8, FailsWithTheFixedTextAndNoContent) {
  TempDir dir;
  write_text(dir / "bad.md", GetParam());
  auto text = read_text_file((dir / "bad.md").string());
  ASSERT_FALSE(text.ok());
  // No system call fails here, so the text carries no os error number.
  EXPECT_EQ(text.error(), "stream did not contain valid UTF-8");
}

// The last case has 70000 valid bytes and then a lead byte with nothing after it. The fault lies
// beyond the first 64 KiB and at the very end, so checking only a first block, or ignoring an
// unfinished character, would let it through.
INSTANTIATE_TEST_SUITE_P(Bytes, ReadInvalidUtf8,
                         ::testing::Values(std::string("caf\xE9"), std::string("\xFF\xFE"),
                                           std::string("ok\n\x80"), std::string("\xED\xA0\x80"),
                                           std::string(70000, 'a') + "\xC3"));

TEST(ReadFile, ReadWholeFileSkipsTheCheck) {
  TempDir dir;
  write_text(dir / "bin", std::string("\xFF\x00\x80", 3));
  auto bytes = read_whole_file((dir / "bin").string());
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, std::string("\xFF\x00\x80", 3));
}

TEST(ReadFile, MissingFileGivesTheOsErrorText) {
  TempDir dir;
  auto text = read_text_file((dir / "missing.md").string());
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "No such file or directory (os error 2)");
}

// POSIX lets a folder be opened read-only, so a plain open would not report this; the error has to
// come from a later step.
TEST(ReadFile, FolderGivesIsADirectory) {
  TempDir dir;
  auto text = read_text_file(dir.str());
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "Is a directory (os error 21)");
}

TEST(ReadFile, PathThroughAFileGivesNotADirectory) {
  TempDir dir;
  write_text(dir / "file", "x");
  auto text = read_text_file((dir / "file" / "inner.md").string());
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "Not a directory (os error 20)");
}

TEST(ReadFile, EmptyPathIsMissing) {
  auto text = read_text_file("");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "No such file or directory (os error 2)");
}

TEST(ReadFile, NulInPathHasItsFixedText) {
  TempDir dir;
  // This file is what a C string cut at the NUL would name. Without it a reader that cuts the path
  // would merely report a missing file; with it, that reader would wrongly succeed.
  write_text(dir / "a", "x");
  auto text = read_text_file(dir.str() + std::string("/a\0b", 4));
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "file name contained an unexpected NUL byte");
}

TEST(ReadFile, FollowsSymbolicLinks) {
  TempDir dir;
  write_text(dir / "target.md", "through the link");
  fs::create_symlink(dir / "target.md", dir / "link.md");
  auto text = read_text_file((dir / "link.md").string());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "through the link");
}

TEST(ReadFile, UnreadableFileGivesPermissionDenied) {
  // Root can read a file whatever its mode, so the expected error depends on running as a user
  // whom permissions bind.
  PENROOK_NEEDS_BINDING_PERMISSIONS();
  TempDir dir;
  write_text(dir / "secret.md", "x");
  fs::permissions(dir / "secret.md", fs::perms::none);
  auto text = read_text_file((dir / "secret.md").string());
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "Permission denied (os error 13)");
}

// A pipe with no writer would block the reader until one comes; a device or socket is
// no document. Each is refused at once with the same text.
TEST(ReadFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // The link checks that the kind of file is judged after following it: lstat would report a link,
  // not a pipe.
  fs::create_symlink(dir / "pipe", dir / "link-to-pipe");
  // The two devices would fail in different ways if read: /dev/null gives an empty text that looks
  // like success, and /dev/zero never ends.
  for (const std::string path : {(dir / "pipe").string(), (dir / "link-to-pipe").string(),
                                 std::string("/dev/null"), std::string("/dev/zero")}) {
    auto text = read_text_file(path);
    ASSERT_FALSE(text.ok()) << path;
    EXPECT_EQ(text.error(), kNotRegularFileText) << path;
  }
}

TEST(ReadFile, EmptyFileReadsAsEmptyText) {
  TempDir dir;
  write_text(dir / "empty.md", "");
  auto text = read_text_file((dir / "empty.md").string());
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "");
}

// --- write -----------------------------------------------------------------------

TEST(WriteFile, CreatesTheFileWithTheBytes) {
  TempDir dir;
  // CRLF, a BOM in the middle and a missing final newline would each reveal text translation on
  // the way out.
  std::string content = "# T\r\n\xEF\xBB\xBF\xE2\x80\x94 no final newline";
  ASSERT_TRUE(write_whole_file((dir / "new.md").string(), content).ok());
  EXPECT_EQ(read_text(dir / "new.md"), content);
}

TEST(WriteFile, NewFileHasMode0666LessTheUmask) {
  TempDir dir;
  // The umask is shared by the whole process, so it is restored before the first ASSERT, which
  // leaves the test on failure. The modes follow from clearing its bits: 0666 less 022 is 0644,
  // and 0666 less 027 is 0640.
  mode_t old = ::umask(022);
  auto written = write_whole_file((dir / "a").string(), std::string_view("x"));
  ::umask(027);
  auto written2 = write_whole_file((dir / "b").string(), std::string_view("x"));
  ::umask(old);
  ASSERT_TRUE(written.ok());
  ASSERT_TRUE(written2.ok());
  struct stat st;
  ASSERT_EQ(::stat((dir / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat((dir / "b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(WriteFile, TruncatesALongerFile) {
  TempDir dir;
  // Without truncation, 9995 of these characters would remain after "short".
  write_text(dir / "doc.md", std::string(10000, 'x'));
  ASSERT_TRUE(write_whole_file((dir / "doc.md").string(), std::string_view("short")).ok());
  EXPECT_EQ(read_text(dir / "doc.md"), "short");
}

TEST(WriteFile, EmptyContentsEmptiesTheFile) {
  TempDir dir;
  write_text(dir / "doc.md", "old text");
  // A default string_view has a null data pointer as well as size 0, so the write must cope with
  // both.
  ASSERT_TRUE(write_whole_file((dir / "doc.md").string(), std::string_view()).ok());
  EXPECT_TRUE(fs::exists(dir / "doc.md"));
  EXPECT_EQ(fs::file_size(dir / "doc.md"), 0u);
}

TEST(WriteFile, EmptyByteListEmptiesTheFile) {
  TempDir dir;
  write_text(dir / "out.pdf", "old bytes");
  // Goes in as a byte vector rather than text; data() of an empty vector may also be null.
  ASSERT_TRUE(write_whole_file((dir / "out.pdf").string(), std::vector<std::uint8_t>{}).ok());
  EXPECT_EQ(fs::file_size(dir / "out.pdf"), 0u);
}

TEST(WriteFile, WritesEveryByteValue) {
  TempDir dir;
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  ASSERT_TRUE(write_whole_file((dir / "all.bin").string(), bytes).ok());
  std::string back = read_text(dir / "all.bin");
  ASSERT_EQ(back.size(), 256u);
  // The cast matters where char is signed: byte 200 would otherwise compare as -56.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(static_cast<unsigned char>(back[i]), i);
}

TEST(WriteFile, MissingFolderFailsAndCreatesNothing) {
  TempDir dir;
  auto written = write_whole_file((dir / "no" / "such" / "doc.md").string(), std::string_view("x"));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "No such file or directory (os error 2)");
  // Missing parent folders are not made on the way: not even "no" may appear.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(WriteFile, FolderPathGivesIsADirectory) {
  TempDir dir;
  auto written = write_whole_file(dir.str(), std::string_view("x"));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Is a directory (os error 21)");
}

TEST(WriteFile, NulInPathFailsAndCreatesNothing) {
  TempDir dir;
  auto written = write_whole_file(dir.str() + std::string("/a\0b", 4), std::string_view("x"));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "file name contained an unexpected NUL byte");
  // A path cut at the NUL would have created a file named "a" here.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(WriteFile, ReadOnlyFolderGivesPermissionDenied) {
  PENROOK_NEEDS_BINDING_PERMISSIONS();
  TempDir dir;
  fs::create_directory(dir / "locked");
  // Without the write bit no entry can be added, while the execute bit still lets paths inside be
  // looked up.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  auto written = write_whole_file((dir / "locked" / "doc.md").string(), std::string_view("x"));
  // Given back before the ASSERT, which could otherwise leave the test with the folder still
  // locked.
  fs::permissions(dir / "locked", fs::perms::owner_all);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Permission denied (os error 13)");
  EXPECT_FALSE(fs::exists(dir / "locked" / "doc.md"));
}

TEST(WriteFile, WritesThroughASymbolicLink) {
  TempDir dir;
  write_text(dir / "target.md", "old");
  fs::create_symlink(dir / "target.md", dir / "link.md");
  ASSERT_TRUE(write_whole_file((dir / "link.md").string(), std::string_view("new")).ok());
  // Renaming a new file over the path would have replaced the link and left the target with its
  // old text.
  EXPECT_TRUE(fs::is_symlink(dir / "link.md"));
  EXPECT_EQ(read_text(dir / "target.md"), "new");
}

TEST(WriteFile, ReplacesTheFileWholeLeavingNothingElseInItsFolder) {
  TempDir dir;
  write_text(dir / "doc.md", "old text that is longer");
  ASSERT_TRUE(write_whole_file((dir / "doc.md").string(), std::string_view("new")).ok());
  EXPECT_EQ(read_text(dir / "doc.md"), "new");
  // Counts the folder's entries: a leftover temporary or backup file would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// --- the write loop, with a scripted system write ----------------------------------

// Each step of the script: >0 accept that many bytes (at most what is offered),
// 0 accept nothing, <0 fail with that errno negated.
std::vector<long> g_script;
// The next step of the script and also the number of calls made so far, since it keeps counting
// past the script's end. Like the script and the sink it is global, because scripted_write has no
// parameter for state, so each test sets what it uses before calling write_all.
std::size_t g_step;
std::string g_sink;

long scripted_write(int, const void* data, std::size_t size) {
  // Once the script runs out, the whole offer is accepted, so a script needs only the steps before
  // the final one.
  long step = g_step < g_script.size() ? g_script[g_step] : static_cast<long>(size);
  ++g_step;
  if (step < 0) {
    // Reports failure the way the system's write does, with -1 and the reason in errno.
    errno = static_cast<int>(-step);
    return -1;
  }
  // A step of 100 against the 20 bytes offered accepts 20.
  std::size_t n = std::min(size, static_cast<std::size_t>(step));
  g_sink.append(static_cast<const char*>(data), n);
  return static_cast<long>(n);
}

struct WriteLoopCase {
  const char* name;
  std::vector<long> script;
  const char* error;  // nullptr: success with every byte written once
};

void PrintTo(const WriteLoopCase& c, std::ostream* os) {
  *os << c.name;
}

class WriteLoop : public ::testing::TestWithParam<WriteLoopCase> {};

TEST_P(WriteLoop, FollowsTheSystemsAnswers) {
  g_script = GetParam().script;
  g_step = 0;
  g_sink.clear();
  const std::string data = "0123456789abcdefghij";
  // The descriptor can be -1 because scripted_write ignores it and no real file is touched.
  Status status = write_all(-1, data.data(), data.size(), scripted_write);
  if (GetParam().error == nullptr) {
    ASSERT_TRUE(status.ok()) << status.error();
    // Equality shows that each call resumed where the last one stopped, with nothing skipped or
    // sent twice.
    EXPECT_EQ(g_sink, data);
  } else {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), GetParam().error);
  }
}

// In partial_writes the steps take 1, 3, 5 and 2 of the 20 bytes, and a fifth call beyond the
// script takes the other 9. An interruption is retried without losing the position, while a write
// of zero bytes ends with an error, since retrying it could go on forever.
INSTANTIATE_TEST_SUITE_P(
    Scripts, WriteLoop,
    ::testing::Values(WriteLoopCase{"whole_at_once", {}, nullptr},
                      WriteLoopCase{"interrupted_then_whole", {-EINTR, -EINTR, 100}, nullptr},
                      WriteLoopCase{"partial_writes", {1, 3, 5, 2}, nullptr},
                      WriteLoopCase{"partial_then_interrupted", {7, -EINTR, 4, -EINTR}, nullptr},
                      WriteLoopCase{"zero_bytes", {0}, "failed to write whole buffer"},
                      WriteLoopCase{"zero_after_partial", {5, 0}, "failed to write whole buffer"},
                      WriteLoopCase{
                          "disk_full", {4, -ENOSPC}, "No space left on device (os error 28)"},
                      WriteLoopCase{"io_error", {-EIO}, "Input/output error (os error 5)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteLoopEmpty, NothingToWriteNeverCallsWrite) {
  // One call would meet this step and fail with the whole-buffer error, so success already points
  // to no call; the step count confirms it.
  g_script = {0};
  g_step = 0;
  EXPECT_TRUE(write_all(-1, "", 0, scripted_write).ok());
  EXPECT_EQ(g_step, 0u);
}

}  // namespace
}  // namespace penrook
