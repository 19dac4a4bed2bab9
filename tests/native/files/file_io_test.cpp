// The small file helpers that the documents, the settings, Open Recent and the skill
// catalogue share: reading to the end, creating folders, the last path component.
#include "core/files/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/base/unique_fd.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

// The expected size is a hint and must not change the result: the cases give it exactly right, too
// small, too large and as 0 for unknown, and the same bytes have to come back in each.
TEST(ReadToEnd, ReadsEveryByteWhateverTheExpectedSize) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t expected_size;
  };
  // 24581 bytes, which is three blocks of 8192 and five bytes over, so the end of the data falls
  // inside a block and not on its edge.
  const std::string large(3 * 8192 + 5, 'x');
  const Case cases[] = {
      {"empty file, size unknown", "", 0},
      {"exact size", "# Title\n", 8},
      {"file grew since its size was taken", "longer than said", 4},
      {"file shrank since its size was taken", "short", 4096},
      {"unknown size beyond the first buffer", large, 0},
      {"bytes that are not text", std::string("\0\xFF\x80", 3), 3},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(dir / "file", c.content);
    UniqueFd fd(::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(fd.get(), 0);
    // The string starts with old text, so a read that appended to it would fail here, most plainly
    // in the empty case, where the result has to be "".
    std::string out = "left over from an earlier read";
    ASSERT_TRUE(read_to_end(fd.get(), c.expected_size, out).ok());
    EXPECT_EQ(out, c.content);
  }
}

TEST(ReadToEnd, ReadsAPipeToItsEnd) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd read_end(ends[0]);
  {
    // The writing end must close before the read starts: a pipe reports its end only when no
    // writer is left, so with this descriptor still open the read would wait for ever. The 14
    // bytes fit in the pipe's buffer, so the write needs no reader yet.
    UniqueFd write_end(ends[1]);
    ASSERT_EQ(::write(write_end.get(), "through a pipe", 14), 14);
  }
  std::string out;
  ASSERT_TRUE(read_to_end(read_end.get(), 0, out).ok());
  EXPECT_EQ(out, "through a pipe");
}

TEST(ReadToEnd, FolderGivesTheIoErrorText) {
  TempDir dir;
  // Opening a folder read-only succeeds on Linux; it is the read that fails with EISDIR, so the
  // error comes from read_to_end itself.
  UniqueFd fd(::open(dir.path().c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(fd.get(), 0);
  std::string out = "stale";
  const Status read = read_to_end(fd.get(), 0, out);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "Is a directory (os error 21)");
  // After a failure the caller is left with an empty string and not with the stale text.
  EXPECT_TRUE(out.empty());
}

TEST(CreateFolders, MakesEveryMissingFolderOrNamesWhatStandsInTheWay) {
  struct Case {
    const char* name;
    std::string folder;  // below the test's folder
    std::optional<std::string> error;
  };
  // The cases share one folder and depend on their order: "a/b" exists already because "a/b/c/d"
  // was made just before it.
  const Case cases[] = {
      {"deep path", "a/b/c/d", std::nullopt},
      {"existing folder", "a/b", std::nullopt},
      {"trailing slashes", "e/f//", std::nullopt},
      {"doubled slash inside", "g//h", std::nullopt},
      {"link to a folder", "link", std::nullopt},
      {"file in its place", "file", "File exists (os error 17)"},
      {"file as a folder above", "file/sub/deeper", "Not a directory (os error 20)"},
  };
  TempDir dir;
  write_text(dir / "file", "x");
  fs::create_directory(dir / "target");
  fs::create_directory_symlink(dir / "target", dir / "link");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = (dir.path() / c.folder).string();
    const Status made = create_folders(folder);
    if (c.error) {
      ASSERT_FALSE(made.ok());
      EXPECT_EQ(made.error(), *c.error);
    } else {
      ASSERT_TRUE(made.ok()) << made.error();
      EXPECT_TRUE(fs::is_directory(folder));
    }
  }
  EXPECT_TRUE(create_folders("").ok()) << "no folder to make";
}

TEST(LastPathComponent, IsTheLastNameOrNothing) {
  // Trailing slashes and a "." part are skipped, so "/docs/writer//./" still gives "writer". A
  // path that ends in ".." has no name of its own and gives nothing, while "..hidden" is an
  // ordinary name.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/docs/writer/SKILL.md", "SKILL.md"},
      {"/docs/writer/", "writer"},
      {"/docs/writer//./", "writer"},
      {"relative", "relative"},
      {"/docs/..hidden", "..hidden"},
      {"/docs/../writer", "writer"},
      {"/docs/writer/..", std::nullopt},
      {"/", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, name] : cases) {
    const auto found = last_path_component(path);
    // The result is turned into an optional string so that both sides have one type and "no name"
    // compares equal to nullopt.
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, name) << path;
  }
}

}  // namespace
}  // namespace penrook
