// Changes made to a document's file by other programs: what a save checks just before
// it replaces the file, and what the watch reports. The commands run as the page calls
// them, with the program's real DocumentWatch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/files/document_watch.h"
#include "core/files/file_stamp.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Gives the text as a JSON string with its quotes and escapes, so a path or contents holding
// quotes or line breaks still makes valid arguments.
std::string q(const std::string& text) {
  return json(text).dump();
}

// Another program replaces the file by a rename over it, as git and most editors do.
void rename_over(const std::string& path, const std::string& text) {
  // The new text is written beside the file, so the rename stays within one file system and swaps
  // the file in a single step.
  write_text(path + ".other", text);
  fs::rename(path + ".other", path);
}

// Runs the commands and looks at the watch directly, with both sharing one DocumentWatch: what a
// read or save records there decides what the next save and the next look() say.
class OutsideChanges : public ::testing::Test, protected testing::CommandRunner {
 protected:
  OutsideChanges() { context.watch = &watch; }

  Result<std::string> read(const std::string& path) {
    return run("read_file", "{\"path\":" + q(path) + "}");
  }
  Result<std::string> save(const std::string& path, const std::string& text,
                           bool overwrite = false) {
    // The overwrite key is left out unless asked for, so ordinary saves also test what the command
    // does without it.
    return run("write_file", "{\"path\":" + q(path) + ",\"contents\":" + q(text) +
                                 (overwrite ? ",\"overwrite\":true}" : "}"));
  }
  DocumentWatch watch;
  TempDir tmp;
  std::string doc = (tmp.path() / "SKILL.md").string();
};

TEST_F(OutsideChanges, SavesOverWhatWasReadOrWrittenGoThrough) {
  write_text(doc, "one");
  ASSERT_TRUE(read(doc).ok());
  // The read made "one" the known text, so this save passes its check; "two" then becomes the text
  // the next save is checked against.
  ASSERT_TRUE(save(doc, "two").ok());
  ASSERT_TRUE(save(doc, "three").ok()) << "a save after our own save checks against our text";
  EXPECT_EQ(read_text(doc), "three");
  // Rewritten with the same bytes, or touched: not a change.
  rename_over(doc, "three");
  EXPECT_TRUE(save(doc, "four").ok());
}

TEST_F(OutsideChanges, ASaveOverAnUnseenChangeIsRefusedAndWritesNothing) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
  };
  // In the last case "mine." and "mine!" are both five bytes long, so the length alone cannot show
  // the change and the contents have to count.
  const Case cases[] = {
      {"written in place", [](const std::string& p) { write_text(p, "theirs"); }},
      {"renamed over", [](const std::string& p) { rename_over(p, "theirs"); }},
      {"same size", [](const std::string& p) { write_text(p, "mine!"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From the second round on, this write is itself an outside change over "edited"; the read
    // after it makes "mine." the known text again.
    write_text(doc, "mine.");
    ASSERT_TRUE(read(doc).ok());
    c.change(doc);
    const std::string before = read_text(doc);
    auto refused = save(doc, "edited");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kChangedOnDiskText);
    EXPECT_EQ(read_text(doc), before);
    for (const auto& entry : fs::directory_iterator(tmp.path()))
      EXPECT_EQ(entry.path().filename(), "SKILL.md") << "no temporary file is left";
    // The user chose Overwrite.
    ASSERT_TRUE(save(doc, "edited", true).ok());
    EXPECT_EQ(read_text(doc), "edited");
  }
}

// Without an earlier read there is nothing to compare with, so the first save goes through. It
// leaves a known text behind, yet a file that has since gone does not count as a conflict.
TEST_F(OutsideChanges, AFileNeverReadIsNotCheckedAndADeletedOneIsWrittenAgain) {
  write_text(doc, "made elsewhere");
  EXPECT_TRUE(save(doc, "Save As over it").ok()) << "the save dialog asked about it";
  fs::remove(doc);
  EXPECT_TRUE(save(doc, "back").ok());
  EXPECT_EQ(read_text(doc), "back");
}

TEST_F(OutsideChanges, KeepMineAcceptsTheVersionSeenAndOnlyThatOne) {
  write_text(doc, "mine");
  ASSERT_TRUE(read(doc).ok());
  write_text(doc, "theirs 1");
  // Worked out from the text alone, this is the stamp the watch would report for the same
  // contents.
  const std::string seen = stamp_text(stamp_of("theirs 1"));
  ASSERT_TRUE(run("accept_disk_version", "{\"path\":" + q(doc) + ",\"stamp\":" + q(seen) + "}"));
  EXPECT_TRUE(save(doc, "mine again").ok());
  // A later outside change is a new one.
  ASSERT_TRUE(run("accept_disk_version", "{\"path\":" + q(doc) + ",\"stamp\":" + q(seen) + "}"));
  write_text(doc, "theirs 2");
  EXPECT_FALSE(save(doc, "mine").ok());
  EXPECT_FALSE(run("accept_disk_version", "{\"path\":" + q(doc) + ",\"stamp\":\"x\"}").ok());
}

TEST_F(OutsideChanges, TheWatchTellsEachChangeOnceAndNeverOurOwnSaves) {
  write_text(doc, "one");
  ASSERT_TRUE(read(doc).ok());
  // Binding the document also passes its path to the shell, where the test can see it.
  ASSERT_TRUE(run("watch_file", "{\"path\":" + q(doc) + "}"));
  ASSERT_EQ(shell.watched.size(), 1u);
  EXPECT_EQ(shell.watched[0], doc);
  // look() compares at the moment it is called, so the test needs no waiting for file events.
  EXPECT_EQ(watch.look(), std::nullopt);

  ASSERT_TRUE(save(doc, "ours").ok());
  EXPECT_EQ(watch.look(), std::nullopt) << "our own save";

  rename_over(doc, "theirs");
  auto change = watch.look();
  ASSERT_TRUE(change);
  const json told = json::parse(*change);
  EXPECT_EQ(told["path"], doc);
  EXPECT_EQ(told["state"], "changed");
  EXPECT_EQ(told["stamp"], stamp_text(stamp_of("theirs")));
  EXPECT_EQ(watch.look(), std::nullopt) << "told once";
  EXPECT_FALSE(save(doc, "mine").ok()) << "told is not seen: the save still asks";

  fs::remove(doc);
  change = watch.look();
  ASSERT_TRUE(change);
  // A deletion is reported as a state of its own, with the stamp "none" in place of one made from
  // contents.
  EXPECT_EQ(json::parse(*change)["state"], "deleted");
  EXPECT_EQ(json::parse(*change)["stamp"], "none");
  EXPECT_EQ(watch.look(), std::nullopt);

  // A null path ends the watch, and the shell is told so with an empty value.
  ASSERT_TRUE(run("watch_file", "{\"path\":null}"));
  EXPECT_EQ(shell.watched.back(), std::nullopt);
  write_text(doc, "new");
  EXPECT_EQ(watch.look(), std::nullopt) << "an unbound document watches nothing";
}

TEST(FileStamp, TextRoundTripsAndRejectsAnythingElse) {
  for (const FileStamp& stamp : {FileStamp{}, stamp_of(""), stamp_of("caf\xC3\xA9\r\n")}) {
    // Filled with other values first, so a parse that left a field unset would not compare equal.
    FileStamp back{true, 99, 99};
    ASSERT_TRUE(parse_stamp(stamp_text(stamp), back)) << stamp_text(stamp);
    EXPECT_EQ(back, stamp);
  }
  FileStamp out;
  // The shape is strict: a trailing space, a short or overlong second part, a missing or
  // non-numeric first part and a minus sign are each refused.
  for (const char* bad : {"", "none ", "1:2", ":0000000000000000", "g:0000000000000000",
                          "1:00000000000000000", "-1:0000000000000000"})
    EXPECT_FALSE(parse_stamp(bad, out)) << bad;
}

}  // namespace
}  // namespace penrook
