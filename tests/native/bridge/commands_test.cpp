// The command table: each command's main paths and error texts, the
// argument decoding that runs before every command, and the URL opener.
#include "core/bridge/commands.h"

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "core/app/url_opener.h"
#include "core/bridge/arguments.h"
#include "core/files/documents.h"
#include "core/settings/settings.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeShell;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// A JSON string literal for a path, as a page would send it.
std::string q(const std::string& text) {
  // The dump brings its own surrounding quotes and escapes, so callers paste the result straight
  // after a colon. It throws on invalid UTF-8, so tests that send a broken byte have to write the
  // JSON by hand.
  return json(text).dump();
}

// Gives each test its own folder, with HOME and XDG_CONFIG_HOME pointing inside it, so settings
// and skill links land there and not in the account of whoever runs the tests. The base
// CommandRunner brings run, the fake shell and the pending file, which the tests inspect after a
// call.
class Commands : public ::testing::Test, protected testing::CommandRunner {
 protected:
  // Must stay the first member: the initialisers below read tmp.path(), and members are built in
  // order of declaration and destroyed in reverse, so the folder outlives both environment
  // settings.
  TempDir tmp;
  // Neither this folder nor the config folder exists when a test begins. Tests of refused calls
  // depend on that: they check that both are still absent to show that nothing was written.
  ScopedEnv home{"HOME", (tmp.path() / "home").c_str()};
  ScopedEnv xdg{"XDG_CONFIG_HOME", (tmp.path() / "config").c_str()};
  fs::path settings_file = tmp.path() / "config" / "app.penrook.PenRook" / "settings.json";

  std::string doc(const std::string& name) { return (tmp.path() / name).string(); }
};

// --- read_file ---------------------------------------------------------------------

TEST_F(Commands, ReadFileReturnsTheContentAsAJsonString) {
  // A byte order mark, CRLF line ends, quotes, a backslash and a dash outside ASCII: each would
  // change if reading normalised the text or if the JSON quoting missed a character.
  const std::string content = "\xEF\xBB\xBF---\r\nname: x\r\n---\r\n\"quoted\" \\ \xE2\x80\x94 end";
  write_text(doc("a.md"), content);
  auto result = run("read_file", "{\"path\":" + q(doc("a.md")) + "}");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(json::parse(*result).get<std::string>(), content);
  // The first four bytes are the opening quote and the three bytes of U+FEFF. Parsing alone would
  // not tell a raw mark from one written as an escape, so the raw answer is checked too.
  EXPECT_EQ(result->substr(0, 4), "\"\xEF\xBB\xBF") << "U+FEFF is kept, unescaped";
}

TEST_F(Commands, ReadFileOfAnEmptyFileIsTheEmptyText) {
  write_text(doc("empty.md"), "");
  EXPECT_EQ(*run("read_file", "{\"path\":" + q(doc("empty.md")) + "}"), "\"\"");
}

TEST_F(Commands, ReadFileEscapesControlCharacters) {
  write_text(doc("c.md"), std::string("a\tb\nc\x01\x7f", 7));
  EXPECT_EQ(*run("read_file", "{\"path\":" + q(doc("c.md")) + "}"), "\"a\\tb\\nc\\u0001\x7f\"");
}

// The size decides before anything is read: a 3 GB file (sparse here) is refused at
// once, and a file at the limit opens.
TEST_F(Commands, ReadFileRefusesAFileTooLargeToEditFromItsSize) {
  const fs::path big = tmp.path() / "huge log.md";
  write_text(big, "");
  // 3,000,000,000 bytes are reported as 3000 MB, so the message counts a megabyte as a million
  // bytes; in units of 1,048,576 it would say 2861.
  fs::resize_file(big, 3'000'000'000);
  auto refused = run("read_file", "{\"path\":" + q(big.string()) + "}");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "\u201chuge log.md\u201d is too large to edit here (3000 MB).");
  // The limit is inclusive: a document of exactly kLargestDocument bytes opens, and one byte more
  // is refused.
  write_text(doc("edge.md"), std::string(kLargestDocument, 'x'));
  EXPECT_TRUE(run("read_file", "{\"path\":" + q(doc("edge.md")) + "}").ok());
  write_text(doc("over.md"), std::string(kLargestDocument + 1, 'x'));
  EXPECT_EQ(run("read_file", "{\"path\":" + q(doc("over.md")) + "}").error(),
            "\u201cover.md\u201d is too large to edit here (2 MB).");
}

// One way for read_file to fail, with the text the page then gets.
struct ReadFailure {
  const char* name;
  std::string content;  // written to "f.md" unless empty and `create` is false
  bool create;
  // Appended to the temporary folder's own path, so an empty suffix names the folder itself.
  std::string path_suffix;
  std::string error;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ReadFailure& c, std::ostream* os) {
  *os << c.name;
}

// Commands already derives from ::testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class ReadFileFails : public Commands, public ::testing::WithParamInterface<ReadFailure> {};

TEST_P(ReadFileFails, WithItsErrorText) {
  if (GetParam().create) write_text(doc("f.md"), GetParam().content);
  auto result = run("read_file", "{\"path\":" + q(tmp.str() + GetParam().path_suffix) + "}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), GetParam().error);
}

// The numbers in the texts are the Linux errno values: 2 for a missing entry, 20 for a path that
// runs through a file, 21 for a folder read as a file. The NUL case passes a length of 7, because
// a string built from the bare literal would end at "/f.md", which exists and would open. The
// closing lambda turns the names into test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFileFails,
    ::testing::Values(
        ReadFailure{"not_utf8", "caf\xE9", true, "/f.md", "stream did not contain valid UTF-8"},
        ReadFailure{"missing", "", false, "/missing.md", "No such file or directory (os error 2)"},
        ReadFailure{"folder", "", false, "", "Is a directory (os error 21)"},
        ReadFailure{"through_a_file", "x", true, "/f.md/x", "Not a directory (os error 20)"},
        ReadFailure{"nul_in_path", "x", true, std::string("/f.md\0x", 7),
                    "file name contained an unexpected NUL byte"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- write_file and write_binary ---------------------------------------------------------

TEST_F(Commands, WriteFileWritesTheUtf8OfContents) {
  auto result =
      run("write_file", "{\"contents\":\"caf\\u00e9\\r\\n\\ud83d\\ude00 no newline\",\"path\":" +
                            q(doc("out.md")) + "}");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*result, "null");
  EXPECT_EQ(read_text(doc("out.md")), "caf\xC3\xA9\r\n\xF0\x9F\x98\x80 no newline");
}

// The settings window lists skills; it hears of each skill made or SKILL.md written,
// and of nothing else.
TEST_F(Commands, WritingASkillFileOrMakingASkillTellsTheWindows) {
  // Neither notes.md nor SKILL.md.bak counts as a skill file: the name has to match as a whole,
  // and a matching start is not enough.
  ASSERT_TRUE(run("write_file", "{\"path\":" + q(doc("notes.md")) + ",\"contents\":\"x\"}").ok());
  ASSERT_TRUE(
      run("write_file", "{\"path\":" + q(doc("SKILL.md.bak")) + ",\"contents\":\"x\"}").ok());
  EXPECT_TRUE(shell.emitted.empty());
  ASSERT_TRUE(run("write_file", "{\"path\":" + q(doc("SKILL.md")) + ",\"contents\":\"x\"}").ok());
  ASSERT_TRUE(run("create_skill", "{\"parent\":" + q(tmp.path().string()) +
                                      ",\"name\":\"made\",\"description\":\"Does a thing.\"}")
                  .ok());
  // For a new skill the event carries the path of the SKILL.md inside the new folder, not the
  // folder that was passed as the parent, so both kinds of event have the same shape.
  const std::string made = (tmp.path() / "made" / "SKILL.md").string();
  EXPECT_EQ(testing::events(shell),
            (testing::Events{{"skills-changed", json({{"path", doc("SKILL.md")}}).dump()},
                             {"skills-changed", json({{"path", made}}).dump()}}));
  // A failed write tells nothing.
  shell.emitted.clear();
  // The name is right but the folder "no" does not exist, so the write fails. The event has to
  // follow a successful write, not the mere request.
  EXPECT_FALSE(
      run("write_file", "{\"path\":" + q(doc("no/SKILL.md")) + ",\"contents\":\"x\"}").ok());
  EXPECT_TRUE(shell.emitted.empty());
}

TEST_F(Commands, WriteFileWithEmptyContentsEmptiesTheFile) {
  write_text(doc("out.md"), "old");
  ASSERT_TRUE(run("write_file", "{\"path\":" + q(doc("out.md")) + ",\"contents\":\"\"}").ok());
  EXPECT_EQ(read_text(doc("out.md")), "");
}

TEST_F(Commands, WriteFileToAMissingFolderFailsAndCreatesNothing) {
  auto result = run("write_file", "{\"path\":" + q(doc("no/such/out.md")) + ",\"contents\":\"x\"}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
  // Checks the topmost missing folder, so it would also catch a write that made some of the
  // parents before it failed.
  EXPECT_FALSE(fs::exists(tmp.path() / "no"));
}

TEST_F(Commands, WriteFileWithNulInPath) {
  auto result = run("write_file", "{\"path\":" + q(doc("a")) + "\"\\u0000b\",\"contents\":\"x\"}");
  ASSERT_FALSE(result.ok());  // the key's value is "<tmp>/a" followed by a second string: malformed
  result = run("write_file", "{\"path\":\"" + doc("a") + "\\u0000b\",\"contents\":\"x\"}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "file name contained an unexpected NUL byte");
  // A path cut at the NUL, as a C string would be, would have created this file.
  EXPECT_FALSE(fs::exists(doc("a")));
}

TEST_F(Commands, WriteBinaryWritesTheBytes) {
  // Spaces and a newline between the elements are legal JSON and must not disturb the values. The
  // nine numbers become the nine bytes compared below, whose length is spelled out because one of
  // them is NUL.
  auto result = run("write_binary", "{\"path\":" + q(doc("out.pdf")) +
                                        ",\"data\":[37,80,68,70, 0 ,255,\n10 , 13,128]}");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*result, "null");
  EXPECT_EQ(read_text(doc("out.pdf")), std::string("%PDF\0\xFF\n\r\x80", 9));
}

TEST_F(Commands, WriteBinaryWithEmptyDataEmptiesTheFile) {
  // Starts with old content, so an empty list that was treated as nothing to write would leave
  // "old" behind and be noticed.
  write_text(doc("out.pdf"), "old");
  ASSERT_TRUE(run("write_binary", "{\"data\":[ ],\"path\":" + q(doc("out.pdf")) + "}").ok());
  EXPECT_EQ(read_text(doc("out.pdf")), "");
}

TEST_F(Commands, WriteBinaryOfEveryByteValue) {
  std::string args = "{\"path\":" + q(doc("all.bin")) + ",\"data\":[";
  std::string expected;
  for (int i = 0; i < 256; ++i) {
    // The first element gets no comma in front of it, since a leading comma would itself be
    // refused.
    args += (i ? "," : "") + std::to_string(i);
    expected += static_cast<char>(i);
  }
  args += "]}";
  ASSERT_TRUE(run("write_binary", args).ok());
  EXPECT_EQ(read_text(doc("all.bin")), expected);
}

// The pages' bridge client sends large byte lists as base64 text under "data_base64";
// the file gets the same bytes as from the array form.
TEST_F(Commands, WriteBinaryTakesItsBytesAsBase64Too) {
  const std::string every_byte =
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BB"
      "QkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD"
      "hIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TF"
      "xsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // The short texts cover the ways base64 can end: two pad signs for one last byte, one pad sign
  // for two, and none when the length divides by three, as with the nine bytes in twelve
  // characters. The empty text stands for no bytes and must still empty the file.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},          {"JQ==", "%"},
      {"JVA=", "%P"},    {"JVBERgD/Cg2A", std::string("%PDF\0\xFF\n\r\x80", 9)},
      {every_byte, all},
  };
  for (const auto& [text, bytes] : cases) {
    write_text(doc("out.pdf"), "old");
    auto result =
        run("write_binary", "{\"path\":" + q(doc("out.pdf")) + ",\"data_base64\":" + q(text) + "}");
    ASSERT_TRUE(result.ok()) << text << ": " << result.error();
    EXPECT_EQ(read_text(doc("out.pdf")), bytes) << text;
  }
}

TEST_F(Commands, WriteBinaryRefusesBadBase64AndLeavesTheFileUntouched) {
  // The message names the key as the page sent it, data_base64, although it fills the argument
  // that the command knows as data.
  const std::string bad_text =
      "invalid args for command 'write_binary': key 'data_base64': expected base64 text of bytes";
  // The texts fail for different reasons: a length that is no multiple of four, padding in the
  // middle or too much of it, white space, two encodings run together, the URL alphabet. In "JR=="
  // the padding is right, but R is 010001 and only its first two bits belong to the byte; the last
  // four must be zero, as they are in "JQ==". "JVF=" breaks the same rule with its last two bits.
  // The final three values are not strings at all.
  for (const char* value :
       {"\"JVB\"", "\"JVBER\"", "\"JV=A\"", "\"J===\"", "\"JR==\"", "\"JVF=\"", "\"JV A=\"",
        "\"JVA=\\n\"", "\"JVA=JVA=\"", "\"JV-_\"", "\"====\"", "[37]", "null", "5"}) {
    write_text(doc("keep.pdf"), "untouched");
    auto result =
        run("write_binary", "{\"path\":" + q(doc("keep.pdf")) + ",\"data_base64\":" + value + "}");
    ASSERT_FALSE(result.ok()) << value;
    EXPECT_EQ(result.error(), bad_text) << value;
    EXPECT_EQ(read_text(doc("keep.pdf")), "untouched") << value;
  }
}

TEST_F(Commands, WriteBinaryToAMissingFolderFails) {
  auto result = run("write_binary", "{\"path\":" + q(doc("no/out.pdf")) + ",\"data\":[1]}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

const std::string kByteListError =
    "invalid args for command 'write_binary': key 'data': expected a list of byte values "
    "(integers 0 to 255)";

class WriteBinaryBadData : public Commands, public ::testing::WithParamInterface<const char*> {};

TEST_P(WriteBinaryBadData, FailsInDecodingAndLeavesTheFileUntouched) {
  // The target exists and has content, so a command that opened or emptied it before the whole
  // list was decoded would be caught by the last read.
  write_text(doc("keep.pdf"), "untouched");
  auto result =
      run("write_binary", "{\"path\":" + q(doc("keep.pdf")) + ",\"data\":" + GetParam() + "}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), kByteListError);
  EXPECT_EQ(read_text(doc("keep.pdf")), "untouched");
  EXPECT_FALSE(fs::exists(doc("new.pdf")));
}

// Elements must be plain decimal digits. [-0], [2.0] and [1e2] are valid JSON with a whole value
// in range, yet they are refused for how they are written. Lists that break off, such as "[1,",
// also get the byte list error and not the one for malformed JSON, because the typed reader of
// this key meets the fault first.
INSTANTIATE_TEST_SUITE_P(Values, WriteBinaryBadData,
                         ::testing::Values("[256]", "[1,256]", "[-1]", "[-0]", "[1.5]", "[2.0]",
                                           "[1e2]", "[1E2]", "[1e0]", "[true]", "[false]", "[null]",
                                           "[\"1\"]", "[[1]]", "[{}]", "[01]", "[00]", "[1000]",
                                           "[2550]", "[999]", "[+1]", "[0x10]", "[1,]", "[,1]",
                                           "[1 2]", "[1;2]", "[", "[1", "[1,", "\"AAE=\"", "{}",
                                           "1", "null", "true", "[NaN]", "[Infinity]"));

// The data is valid here, so the error can come only from the path, and it names that key.
TEST_F(Commands, WriteBinaryWithAWrongPathTypeLeavesEverythingUntouched) {
  auto result = run("write_binary", "{\"path\":7,\"data\":[1]}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "invalid args for command 'write_binary': key 'path': expected a text (a JSON string)");
}

// --- take_pending_file ---------------------------------------------------------------

TEST_F(Commands, TakePendingFileReturnsThePathThenNull) {
  // The quotes in the stored name show that the answer is JSON text and not the bare path. Taking
  // empties the store, so the next calls answer null; they also show that no text, null and {} all
  // count as having no arguments.
  pending.store("/docs/\"odd\" name.md");
  EXPECT_EQ(*run("take_pending_file", ""), R"("/docs/\"odd\" name.md")");
  EXPECT_EQ(*run("take_pending_file", "null"), "null");
  EXPECT_EQ(*run("take_pending_file", "{}"), "null");
}

TEST_F(Commands, TakePendingFileWithNothingHeld) {
  EXPECT_EQ(*run("take_pending_file", "{}"), "null");
}

// --- add_recent ----------------------------------------------------------------------

TEST_F(Commands, AddRecentRecordsThePathAndRebuildsTheMenu) {
  auto result = run("add_recent", R"({"path":"/docs/a.md"})");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*result, "null");
  // load_settings finds the file through the environment set by the fixture, so this checks what
  // reached the disk and not a value held in memory.
  EXPECT_EQ(load_settings().recent, std::vector<std::string>{"/docs/a.md"});
  EXPECT_EQ(shell.bars.size(), 1u);
  ASSERT_TRUE(run("add_recent", R"({"path":"/docs/b.md"})").ok());
  // The newest path goes to the front.
  EXPECT_EQ(load_settings().recent, (std::vector<std::string>{"/docs/b.md", "/docs/a.md"}));
}

TEST_F(Commands, AddRecentReturnsTheMenuError) {
  shell.fail_menu = true;
  auto result = run("add_recent", R"({"path":"/docs/a.md"})");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "menu bar refused");
  // The path is saved before the menu is rebuilt, so a menu that fails reports its error but does
  // not lose the entry.
  EXPECT_EQ(load_settings().recent, std::vector<std::string>{"/docs/a.md"});
}

TEST_F(Commands, AddRecentReturnsTheSaveError) {
  // A regular file where the settings folder should go makes the save fail. The menu must then
  // stay as it is, since it would otherwise list a path that was not recorded.
  write_text(tmp.path() / "config", "a file where the folder should be");
  auto result = run("add_recent", R"({"path":"/docs/a.md"})");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Not a directory (os error 20)");
  EXPECT_TRUE(shell.bars.empty());
}

// --- open_external -------------------------------------------------------------------

TEST_F(Commands, OpenExternalHandsAWebUrlToTheShell) {
  // The scheme is compared without regard to case, but the shell receives the address exactly as
  // the page wrote it, capitals included.
  for (const char* url : {"https://penrook.app", "HTTP://Example.com/a?b#c"}) {
    auto result = run("open_external", "{\"url\":" + q(url) + "}");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, "null");
  }
  EXPECT_EQ(shell.opened_urls,
            (std::vector<std::string>{"https://penrook.app", "HTTP://Example.com/a?b#c"}));
}

class OpenExternalRefuses : public Commands, public ::testing::WithParamInterface<const char*> {};

// The refused address is repeated unchanged in the error, also when it is empty. "--help" matters
// because a program started with it as an argument could take it for an option.
TEST_P(OpenExternalRefuses, AndStartsNothing) {
  auto result = run("open_external", "{\"url\":" + q(GetParam()) + "}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Refused to open '" + std::string(GetParam()) +
                                "': only http and https addresses are opened.");
  EXPECT_TRUE(shell.opened_urls.empty());
}

INSTANTIATE_TEST_SUITE_P(Urls, OpenExternalRefuses,
                         ::testing::Values("file:///etc/passwd", "mailto:someone@example.com",
                                           "/home/user/doc.md", "javascript:alert(1)",
                                           "ftp://example.com", "https:/example.com", "https://",
                                           "", "--help", "httpx://a.b"));

// --- the skill commands ----------------------------------------------------------------

TEST_F(Commands, SkillCommandsScanInstallAndUninstall) {
  const fs::path root = tmp.path() / "skills-src";
  // The quotes in the description have to come back escaped in the answer.
  write_text(root / "writer" / "SKILL.md",
             "---\nname: writer\ndescription: Writes \"well\"\n---\nbody");
  const std::string dir = (root / "writer").string();

  auto scanned = run("scan_skills", "{\"roots\":[" + q(root.string()) + "]}");
  ASSERT_TRUE(scanned.ok()) << scanned.error();
  // Compared as text, so the order of the keys and the absence of spaces are fixed here as well as
  // the values.
  EXPECT_EQ(*scanned,
            "[{\"name\":\"writer\",\"sort_key\":\"writer\",\"description\":\"Writes "
            "\\\"well\\\"\",\"dir\":" +
                q(dir) + ",\"installed\":false,\"problems\":[]}]");

  auto installed = run("install_skill", "{\"name\":\"writer\",\"dir\":" + q(dir) + "}");
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(*installed, "null");
  // Installing makes a link to the source folder and not a copy. The scan after it finds the link
  // and reports the same skill as installed.
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "home" / ".claude" / "skills" / "writer"));
  auto again = json::parse(*run("scan_skills", "{\"roots\":[" + q(root.string()) + "]}"));
  EXPECT_EQ(again[0]["installed"], true);

  EXPECT_EQ(*run("uninstall_skill", R"({"name":"writer"})"), "null");
  // symlink_status looks at the entry itself. A plain exists follows links, and would also be
  // false for a link left behind with its target gone.
  EXPECT_FALSE(
      fs::exists(fs::symlink_status(tmp.path() / "home" / ".claude" / "skills" / "writer")));
}

TEST_F(Commands, ScanSkillsOfNoRootsIsAnEmptyList) {
  EXPECT_EQ(*run("scan_skills", R"({"roots":[]})"), "[]");
  // A root that does not exist adds nothing to the list and is no error, so one folder that has
  // gone away does not spoil the scan of the others.
  EXPECT_EQ(*run("scan_skills", R"({"roots":["/no/such/folder"]})"), "[]");
}

TEST_F(Commands, SkillCommandErrorTexts) {
  EXPECT_EQ(run("install_skill", R"({"dir":"/x","name":"a/b"})").error(), "Invalid skill name.");
  EXPECT_EQ(run("install_skill", "{\"dir\":" + q(doc("none")) + ",\"name\":\"a\"}").error(),
            "Source folder not found.");
  EXPECT_EQ(run("uninstall_skill", R"({"name":".."})").error(), "Invalid skill name.");
  // A real folder in the skills folder may be the user's own work, so uninstalling refuses it and
  // removes links only.
  fs::create_directories(tmp.path() / "home" / ".claude" / "skills" / "real");
  EXPECT_EQ(run("uninstall_skill", R"({"name":"real"})").error(),
            "\u201creal\u201d is not a skill link; nothing was removed.");
}

// Two skills of one name: the second install is refused until it asks to replace.
TEST_F(Commands, InstallSkillReplacesAnotherSkillsLinkOnlyWithReplace) {
  const fs::path a = tmp.path() / "src" / "a", b = tmp.path() / "src" / "b";
  // Empty SKILL.md files are enough here: installing does not ask for a name or description
  // inside.
  write_text(a / "SKILL.md", "");
  write_text(b / "SKILL.md", "");
  const fs::path link = tmp.path() / "home" / ".claude" / "skills" / "writer";
  ASSERT_EQ(*run("install_skill", "{\"dir\":" + q(a.string()) + ",\"name\":\"writer\"}"), "null");
  // The refusal names the folder the link points to now, so the user can tell which skill would be
  // replaced.
  EXPECT_EQ(
      run("install_skill", "{\"dir\":" + q(b.string()) + ",\"name\":\"writer\"}").error(),
      "'writer' in ~/.claude/skills already links to " + a.string() + " \u2014 not replacing it.");
  // An explicit false acts like a missing key. Nine characters are the quoted name and the space
  // after it, enough to recognise the same refusal.
  EXPECT_EQ(
      run("install_skill", "{\"dir\":" + q(b.string()) + ",\"name\":\"writer\",\"replace\":false}")
          .error()
          .substr(0, 9),
      "'writer' ");
  // Read after both refusals, to show that neither of them touched the link.
  EXPECT_EQ(fs::read_symlink(link), a);
  EXPECT_EQ(
      *run("install_skill", "{\"dir\":" + q(b.string()) + ",\"name\":\"writer\",\"replace\":true}"),
      "null");
  EXPECT_EQ(fs::read_symlink(link), b);
}

TEST_F(Commands, ListInstalledSkillsNamesEveryEntry) {
  const fs::path skills = tmp.path() / "home" / ".claude" / "skills";
  EXPECT_EQ(*run("list_installed_skills", ""), "[]");  // no skills folder yet
  fs::create_directories(tmp.path() / "src" / "w");
  write_text(tmp.path() / "src" / "w" / "SKILL.md", "x");
  // One entry of each kind: a real folder, a link to a skill, a link to nothing, a link to a
  // folder without SKILL.md, and a plain file. The folder src does contain a skill, but one level
  // down, which does not make "bare" a skill.
  fs::create_directories(skills / "own");
  fs::create_directory_symlink(tmp.path() / "src" / "w", skills / "w");
  fs::create_symlink(tmp.path() / "gone", skills / "lost");
  fs::create_directory_symlink(tmp.path() / "src", skills / "bare");  // no SKILL.md in it
  write_text(skills / "note.txt", "x");
  // Builds the object expected for one entry. The default for real becomes JSON null; in this test
  // only the working skill link has a resolved path. The SKILL.md holds just "x", so even that
  // entry has no skill name and an empty description.
  const auto entry = [&](const char* name, const char* kind, const std::string& target,
                         const json& real = nullptr) {
    return json{{"name", name},      {"kind", kind},
                {"target", target},  {"path", (skills / name).string()},
                {"real", real},      {"skill_name", nullptr},
                {"description", ""}, {"same_name", json::array()}};
  };
  // JSON arrays compare in order, so this also fixes that the entries come sorted by name and not
  // as the folder happens to yield them.
  const json expected = json::array({
      entry("bare", "no-skill", (tmp.path() / "src").string()),
      entry("lost", "dangling", (tmp.path() / "gone").string()),
      entry("note.txt", "other", ""),
      entry("own", "folder", ""),
      entry("w", "skill", (tmp.path() / "src" / "w").string(), (tmp.path() / "src" / "w").string()),
  });
  EXPECT_EQ(json::parse(*run("list_installed_skills", "{}")), expected);
}

// Names are bytes: each entry is listed under its escaped form (valid JSON whatever the
// bytes), and that form given back with "escaped" removes exactly that entry.
TEST_F(Commands, InstalledEntriesAreNamedAndRemovedByTheirBytes) {
  const fs::path skills = tmp.path() / "home" / ".claude" / "skills";
  fs::create_directories(skills);
  struct Entry {
    const char* what;
    std::string bytes;  // the name on disk
    std::string shown;  // the name in the list
  };
  // All of these exist side by side, so a form that stood for two names would show. The byte E9 is
  // listed as caf\xE9; the file whose name really is those characters gets its backslash doubled.
  // The U+FFFD entry would be confused with the first of them if broken bytes were simply
  // replaced.
  const Entry kEntries[] = {
      {"ascii", "pdf-tools", "pdf-tools"},
      {"cjk", "\xE6\x96\x87\xE6\x9B\xB8", "\xE6\x96\x87\xE6\x9B\xB8"},
      {"cyrillic", "\xD0\xBD\xD0\xB0\xD0\xB2", "\xD0\xBD\xD0\xB0\xD0\xB2"},
      {"arabic", "\xD9\x85\xD9\x87\xD8\xA7", "\xD9\x85\xD9\x87\xD8\xA7"},
      {"latin-1", "caf\xE9", "caf\\xE9"},
      {"latin-1 spelt as its escape", "caf\\xE9", "caf\\\\xE9"},
      {"U+FFFD, what a lossy list would show for latin-1", "caf\xEF\xBF\xBD", "caf\xEF\xBF\xBD"},
  };
  // The links all point to nothing: neither listing nor removing an entry needs its target.
  for (const Entry& e : kEntries) fs::create_symlink(tmp.path() / "gone", skills / e.bytes);

  auto listed = run("list_installed_skills", "");
  ASSERT_TRUE(listed.ok()) << listed.error();
  std::vector<std::string> names;
  for (const json& entry : json::parse(*listed)) names.push_back(entry["name"]);
  std::vector<std::string> expected;
  for (const Entry& e : kEntries) expected.push_back(e.shown);
  // Both sides are sorted, as this test is about the names and not about their order.
  std::sort(expected.begin(), expected.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);

  std::size_t left = std::size(kEntries);
  for (const Entry& e : kEntries) {
    SCOPED_TRACE(e.what);
    // The dump escapes the backslashes of the shown form once more for JSON, and the decoder takes
    // that layer off again before the name is unescaped.
    EXPECT_EQ(*run("uninstall_skill", json{{"name", e.shown}, {"escaped", true}}.dump()), "null");
    EXPECT_FALSE(fs::exists(fs::symlink_status(skills / e.bytes)));
    // Seven entries at first, then 6, 5 and so on: a removal that took a second entry along, or
    // none, would break the count.
    EXPECT_EQ(json::parse(*run("list_installed_skills", "")).size(), --left);
  }
}

TEST_F(Commands, UninstallRefusesAnEscapedNameThatIsNotTheCanonicalForm) {
  const fs::path skills = tmp.path() / "home" / ".claude" / "skills";
  fs::create_directories(skills);
  fs::create_symlink(tmp.path() / "gone", skills / "A");
  // The first text would spell "A", which is written as itself, and the link "A" exists, so a
  // lenient reading would remove it. A lone backslash and \n are no escapes of this form. The last
  // two are written correctly but give names that are refused: one contains a slash, the other
  // begins with two dots.
  for (const char* name : {"\\x41", "a\\", "\\n", "x/\\xFF", "..\\xFF"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run("uninstall_skill", json{{"name", name}, {"escaped", true}}.dump()).error(),
              "Invalid skill name.");
  }
  EXPECT_TRUE(fs::is_symlink(skills / "A"));
}

TEST_F(Commands, OpenSkillAsksTheEditorWindowAndBringsItForward) {
  const fs::path dir = tmp.path() / "src" / "w";
  fs::create_directories(dir);
  // The file is spelled Skill.md. It is found all the same, and the event carries the spelling on
  // disk, which is needed where file names are case-sensitive.
  write_text(dir / "Skill.md", "x");
  shell.windows = {"main", "settings"};
  EXPECT_EQ(*run("open_skill", "{\"dir\":" + q(dir.string()) + "}"), "null");
  ASSERT_EQ(testing::events(shell),
            (testing::Events{{"open-file", json((dir / "Skill.md").string()).dump()}}));
  // Showing comes before focusing, since a hidden window has to be visible first.
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"show:main", "focus:main"}));

  fs::create_directories(tmp.path() / "empty");
  EXPECT_EQ(run("open_skill", "{\"dir\":" + q(doc("empty")) + "}").error(),
            "No SKILL.md in " + doc("empty"));
  EXPECT_EQ(run("open_skill", "{\"dir\":" + q(doc("none")) + "}").error(),
            "Skill folder not found: " + doc("none"));
  // Still the single event of the first call: the two failures told the editor nothing.
  EXPECT_EQ(shell.emitted.size(), 1u);
}

TEST_F(Commands, CloseWindowClosesOnlyTheSettingsAndAboutWindows) {
  shell.windows = {"main", "settings", "about"};
  EXPECT_EQ(*run("close_window", R"({"label":"settings"})"), "null");
  EXPECT_EQ(*run("close_window", R"({"label":"about"})"), "null");
  // A window that is not open is nothing to close.
  EXPECT_EQ(*run("close_window", R"({"label":"about"})"), "null");
  // "main" is open and "nowhere" is not, yet both get the same refusal. The label is checked
  // against the permitted ones, not against the windows that happen to be open.
  for (const char* label : {"main", "splashscreen", "nowhere", ""}) {
    EXPECT_EQ(run("close_window", json{{"label", label}}.dump()).error(),
              std::string("This window cannot be closed from its page: ") + label);
  }
  // Three calls succeeded but only two reached the shell, as the second one for "about" found no
  // window.
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"close:settings", "close:about"}));
  EXPECT_EQ(shell.windows, (std::vector<std::string>{"main"}));
}

TEST_F(Commands, WatchFolderFollowsTheFolderAndStopsOnNothing) {
  // A folder, then an empty text, null and a missing key. The last three all reach the shell as no
  // folder, so a page can stop the watching in whichever way suits it.
  EXPECT_EQ(*run("watch_folder", R"({"dir":"/skills/pdf-tools"})"), "null");
  EXPECT_EQ(*run("watch_folder", R"({"dir":""})"), "null");
  EXPECT_EQ(*run("watch_folder", R"({"dir":null})"), "null");
  EXPECT_EQ(*run("watch_folder", "{}"), "null");
  EXPECT_EQ(shell.watched_folders,
            (std::vector<std::optional<std::string>>{"/skills/pdf-tools", std::nullopt,
                                                     std::nullopt, std::nullopt}));
}

TEST_F(Commands, ShowInFilesAcceptsOnlyAnExistingFolder) {
  fs::create_directories(tmp.path() / "src");
  write_text(tmp.path() / "file.md", "x");
  // A missing path, a file, an address and an empty text. The answer repeats what was asked for,
  // and none of the four reaches the shell.
  for (const std::string& bad :
       {doc("none"), doc("file.md"), std::string("https://example.com"), std::string("")}) {
    EXPECT_EQ(run("show_in_files", "{\"dir\":" + q(bad) + "}").error(), "Not a folder: " + bad);
  }
  EXPECT_TRUE(shell.shown_folders.empty());
  EXPECT_EQ(*run("show_in_files", "{\"dir\":" + q(doc("src")) + "}"), "null");
  EXPECT_EQ(shell.shown_folders, std::vector<std::string>{doc("src")});
  EXPECT_TRUE(shell.opened_urls.empty());
}

// --- argument decoding and dispatch ------------------------------------------------------

struct ArgCase {
  const char* name;
  const char* command;
  // Each $F in here is replaced by the quoted path of the test's own f.md, because the temporary
  // folder is not yet known when the cases are listed.
  std::string args;
  // The whole message, compared exactly, so it includes the name of the command and of the key.
  std::string error;
};

void PrintTo(const ArgCase& c, std::ostream* os) {
  *os << c.name;
}

class ArgumentErrors : public Commands, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(ArgumentErrors, StopTheCallBeforeTheCommandRuns) {
  // Holds a path on purpose: if take_pending_file ran in spite of bad arguments, the path would be
  // gone at the end.
  pending.store("/held.md");
  write_text(doc("f.md"), "kept");
  std::string args = GetParam().args;
  // Searches from the start after each replacement, which ends because the inserted path does not
  // itself contain $F.
  for (auto at = args.find("$F"); at != std::string::npos; at = args.find("$F"))
    args.replace(at, 2, q(doc("f.md")));
  auto result = run(GetParam().command, args);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), GetParam().error);
  // Nothing ran: no file changed, no settings, no menu, no URL, the pending path held.
  EXPECT_EQ(read_text(doc("f.md")), "kept");
  EXPECT_FALSE(fs::exists(tmp.path() / "config"));
  EXPECT_FALSE(fs::exists(tmp.path() / "home"));
  EXPECT_TRUE(shell.bars.empty());
  EXPECT_TRUE(shell.opened_urls.empty());
  EXPECT_EQ(pending.take(), "/held.md");
}

// The prefix that the decoding errors share; rest is the part that differs between the cases.
std::string err(const char* command, const std::string& rest) {
  return "invalid args for command '" + std::string(command) + "': " + rest;
}

const std::string kText = "expected a text (a JSON string)";
const std::string kTextList = "expected a list of texts (a JSON array of strings)";

// Offsets count bytes from 0 and point at the first one that cannot stand there: in {"a":1,} the
// closing brace is at 7, and for a lone "{" the offset is 1, the end of the text. The suffix
// _base64 is another way to give the byte list and fills the same argument, so data together with
// data_base64 counts as given twice, and the error names whichever came second. Text arguments
// have no such form, so path_base64 is just an unknown key and path is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentErrors,
    ::testing::Values(
        ArgCase{"read_missing", "read_file", "{}", err("read_file", "key 'path': missing")},
        ArgCase{"read_no_args", "read_file", "", err("read_file", "key 'path': missing")},
        ArgCase{"read_null_args", "read_file", "null", err("read_file", "key 'path': missing")},
        ArgCase{"read_number", "read_file", R"({"path":1})",
                err("read_file", "key 'path': " + kText)},
        ArgCase{"read_null", "read_file", R"({"path":null})",
                err("read_file", "key 'path': " + kText)},
        ArgCase{"read_list", "read_file", R"({"path":["/a"]})",
                err("read_file", "key 'path': " + kText)},
        ArgCase{"read_case_of_key", "read_file", R"({"Path":"/a"})",
                err("read_file", "key 'path': missing")},
        ArgCase{"read_twice", "read_file", R"({"path":"/a","path":"/b"})",
                err("read_file", "key 'path': given twice")},
        ArgCase{"write_missing_contents", "write_file", R"({"path":$F})",
                err("write_file", "key 'contents': missing")},
        ArgCase{"write_missing_path", "write_file", R"({"contents":"x"})",
                err("write_file", "key 'path': missing")},
        ArgCase{"write_contents_number", "write_file", R"({"path":$F,"contents":5})",
                err("write_file", "key 'contents': " + kText)},
        ArgCase{"write_contents_bytes", "write_file", R"({"path":$F,"contents":[120]})",
                err("write_file", "key 'contents': " + kText)},
        ArgCase{"write_contents_lone_surrogate", "write_file", R"({"path":$F,"contents":"\ud800"})",
                err("write_file", "key 'contents': " + kText)},
        ArgCase{"write_contents_invalid_utf8", "write_file", "{\"path\":$F,\"contents\":\"\xFF\"}",
                err("write_file", "key 'contents': " + kText)},
        ArgCase{"binary_missing_data", "write_binary", R"({"path":$F})",
                err("write_binary", "key 'data': missing")},
        ArgCase{"binary_data_twice", "write_binary", R"({"path":$F,"data":[1],"data":[2]})",
                err("write_binary", "key 'data': given twice")},
        ArgCase{"binary_data_and_base64", "write_binary",
                R"({"path":$F,"data":[1],"data_base64":"Ag=="})",
                err("write_binary", "key 'data_base64': given twice")},
        ArgCase{"binary_base64_and_data", "write_binary",
                R"({"path":$F,"data_base64":"Ag==","data":[1]})",
                err("write_binary", "key 'data': given twice")},
        ArgCase{"binary_bare_suffix_is_not_data", "write_binary", R"({"path":$F,"_base64":"Ag=="})",
                err("write_binary", "key 'data': missing")},
        ArgCase{"path_has_no_base64_form", "write_binary", R"({"path_base64":"Lw==","data":[1]})",
                err("write_binary", "key 'path': missing")},
        ArgCase{"recent_bool", "add_recent", R"({"path":false})",
                err("add_recent", "key 'path': " + kText)},
        ArgCase{"recent_missing", "add_recent", "{}", err("add_recent", "key 'path': missing")},
        ArgCase{"url_number", "open_external", R"({"url":1})",
                err("open_external", "key 'url': " + kText)},
        ArgCase{"url_missing", "open_external", R"({"href":"https://a.b"})",
                err("open_external", "key 'url': missing")},
        ArgCase{"roots_text", "scan_skills", R"({"roots":"/a"})",
                err("scan_skills", "key 'roots': " + kTextList)},
        ArgCase{"roots_number_element", "scan_skills", R"({"roots":["/a",1]})",
                err("scan_skills", "key 'roots': " + kTextList)},
        ArgCase{"roots_missing", "scan_skills", "", err("scan_skills", "key 'roots': missing")},
        ArgCase{"install_missing_name", "install_skill", R"({"dir":"/a"})",
                err("install_skill", "key 'name': missing")},
        ArgCase{"install_name_number", "install_skill", R"({"dir":"/a","name":3})",
                err("install_skill", "key 'name': " + kText)},
        ArgCase{"install_replace_text", "install_skill",
                R"({"dir":"/a","name":"b","replace":"yes"})",
                err("install_skill", "key 'replace': expected true or false")},
        ArgCase{"open_skill_missing", "open_skill", "{}", err("open_skill", "key 'dir': missing")},
        ArgCase{"show_in_files_list", "show_in_files", R"({"dir":["/a"]})",
                err("show_in_files", "key 'dir': " + kText)},
        ArgCase{"uninstall_missing", "uninstall_skill", "{}",
                err("uninstall_skill", "key 'name': missing")},
        ArgCase{"not_an_object_array", "read_file", R"(["/a"])",
                err("read_file", "the arguments must be a JSON object")},
        ArgCase{"not_an_object_string", "get_settings", R"("x")",
                err("get_settings", "the arguments must be a JSON object")},
        ArgCase{"not_an_object_number", "take_pending_file", "5",
                err("take_pending_file", "the arguments must be a JSON object")},
        ArgCase{"malformed_open", "read_file", "{", err("read_file", "malformed JSON at offset 1")},
        ArgCase{"malformed_trailing_comma", "take_pending_file", R"({"a":1,})",
                err("take_pending_file", "malformed JSON at offset 7")},
        ArgCase{"malformed_undeclared_value", "read_file", R"({"x":[1,],"path":$F})",
                err("read_file", "malformed JSON at offset 8")},
        ArgCase{"trailing_text", "take_pending_file", "{} {}",
                err("take_pending_file", "malformed JSON at offset 3")},
        ArgCase{"null_then_text", "take_pending_file", "null x",
                err("take_pending_file", "malformed JSON at offset 5")},
        ArgCase{"bom", "take_pending_file", "\xEF\xBB\xBF{}",
                err("take_pending_file", "the arguments must be a JSON object")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, MalformedErrorsCarryAnOffset) {
  // The closing brace is left out. {"path": takes 8 bytes, so the text ends at 8 plus the length
  // of the quoted path, which is what the sum below gives; the error points at that end.
  auto result = run("read_file", "{\"path\":" + q(doc("f.md")));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), err("read_file", "malformed JSON at offset " +
                                                 std::to_string(9 + q(doc("f.md")).size() - 1)));
}

TEST_F(Commands, UndeclaredKeysAreIgnoredInAnyOrder) {
  write_text(doc("f.md"), "text");
  // The undeclared values stand before and after the wanted key and mix nesting, a negative number
  // with an exponent, null and true. They are skipped without being stored, but they still have to
  // be valid JSON.
  auto result =
      run("read_file", "{ \"extra\" : {\"deep\":[1,-2.5e-3,{\"a\":null},\"s\"]},\n \"path\" : " +
                           q(doc("f.md")) + " , \"more\": true }");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*result, "\"text\"");
}

TEST_F(Commands, EscapedKeysAreMatchedUnescaped) {
  write_text(doc("f.md"), "text");
  EXPECT_EQ(*run("read_file", "{\"p\\u0061th\":" + q(doc("f.md")) + "}"), "\"text\"");
}

TEST_F(Commands, UnknownCommandHasNoEffect) {
  pending.store("/held.md");
  // Command names match exactly: another case or a space at the end makes an unknown command. The
  // arguments would suit read_file, so the refusal can come only from the name.
  for (const char* name : {"x", "", "Read_File", "read_file ", "delete_everything"}) {
    auto result = run(name, R"({"path":"/etc/passwd"})");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "unknown command '" + std::string(name) + "'");
  }
  EXPECT_EQ(pending.take(), "/held.md");
  EXPECT_TRUE(shell.bars.empty());
  EXPECT_TRUE(shell.opened_urls.empty());
  EXPECT_TRUE(shell.emitted.empty());
  EXPECT_FALSE(fs::exists(tmp.path() / "config"));
}

TEST_F(Commands, EveryCommandOfTheTableIsKnown) {
  for (const char* name :
       {"read_file",           "write_file",    "write_binary",     "take_pending_file",
        "add_recent",          "open_external", "get_settings",     "set_settings",
        "scan_skills",         "install_skill", "uninstall_skill",  "lint_skill",
        "missing_skill_files", "create_skill",  "export_skill_zip", "list_installed_skills",
        "open_skill",          "show_in_files", "get_ui_state",     "set_dark_mode"}) {
    // An array is refused by the decoder before a command runs, so each name can be tried without
    // side effects. A name outside the table would get the "unknown command" text instead.
    auto result = run(name, "[]");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), err(name, "the arguments must be a JSON object")) << name;
  }
}

// --- the decoder itself ------------------------------------------------------------------

TEST(DecodeArguments, ValuesComeInTheOrderOfTheSpecs) {
  // The position in this list is the index used to fetch a value below, whatever order the keys
  // have in the JSON.
  constexpr ArgSpec specs[] = {{"path", ArgType::kText},
                               {"data", ArgType::kByteList},
                               {"roots", ArgType::kTextList},
                               {"settings", ArgType::kSettings}};
  // The keys come in reverse order. The byte values sit where the number of digits or a leading
  // digit changes, such as 9 and 10, 99 and 100, 249 and 250. The settings come as an array of
  // two, and the third value, not given, stays true.
  auto args = decode_arguments(
      "test", specs,
      R"({"settings":[[],["/r"]],"roots":["a","\u00e9"],"data":[0,9,10,99,100,199,200,249,250,255],"path":"p"})");
  ASSERT_TRUE(args.ok()) << args.error();
  EXPECT_EQ(args->text(0), "p");
  EXPECT_EQ(args->bytes(1),
            (std::vector<std::uint8_t>{0, 9, 10, 99, 100, 199, 200, 249, 250, 255}));
  EXPECT_EQ(args->text_list(2), (std::vector<std::string>{"a", "\xC3\xA9"}));
  EXPECT_EQ(args->settings(3), (Settings{{}, {"/r"}, true}));
}

// Long lists take the decoder's four-characters-at-a-time path; their last few
// elements, and short lists, take the plain one. Each bad element is tried at the
// start, in the middle and at the end of a long list.
TEST(DecodeArguments, ByteListElementsAreCheckedOnEveryPath) {
  constexpr ArgSpec specs[] = {{"data", ArgType::kByteList}};
  // Near misses of a byte: just too large, signed, fractional, with leading zeros or too many
  // digits, of another type, or empty, which leaves two commas or a comma beside a bracket.
  const std::vector<std::string> bad = {
      "256", "-1", "-0",   "1.5",  "2.0",   "1e2", "1E2", "01",  "00",   "000",  "1000", "999",
      "300", "+1", "true", "null", "\"1\"", "[1]", "",    "0x1", "25 5", "2555", "0255"};
  std::string filler;
  // 37 is odd, so the forty values all differ, and they mix one, two and three digits: 0, 37, 74,
  // 111 and so on. The bad element therefore does not always fall on the same position within a
  // group of four characters.
  for (int i = 0; i < 40; ++i) filler += std::to_string(i * 37 % 256) + ",";
  for (const auto& element : bad) {
    // The fourth form puts a space before the bracket, so that the last element is also tried when
    // white space follows it.
    for (const std::string& list :
         {"[" + element + "," + filler + "7]", "[" + filler + element + "," + filler + "7]",
          "[" + filler + element + "]", "[" + filler + element + " ]"}) {
      auto args = decode_arguments("write_binary", specs, "{\"data\":" + list + "}");
      ASSERT_FALSE(args.ok()) << list;
      EXPECT_EQ(args.error(),
                "invalid args for command 'write_binary': key 'data': expected a list "
                "of byte values (integers 0 to 255)");
    }
  }
}

TEST(DecodeArguments, ByteListsWithAnySpacingDecodeExactly) {
  constexpr ArgSpec specs[] = {{"data", ArgType::kByteList}};
  std::vector<std::uint8_t> expected;
  // 97 is odd, so any 256 neighbouring values of i give each byte value once; a thousand elements
  // go through them all more than three times.
  for (int i = 0; i < 1000; ++i) expected.push_back(static_cast<std::uint8_t>(i * 97 % 256));
  for (const char* separator : {",", ", ", " , ", ",\n  ", "\t,\r\n"}) {
    std::string list = "[ ";
    for (std::size_t i = 0; i < expected.size(); ++i)
      list += (i ? separator : "") + std::to_string(expected[i]);
    list += " ]";
    auto args = decode_arguments("write_binary", specs, "{\"data\":" + list + "}");
    ASSERT_TRUE(args.ok()) << args.error();
    EXPECT_EQ(args->bytes(0), expected);
  }
  // Each value is tried as the first of several elements with more text after it, so it does not
  // stand at the end of the input.
  for (int v = 0; v < 256; ++v) {
    auto args = decode_arguments("write_binary", specs,
                                 "{\"data\":[" + std::to_string(v) + ",1,2,3,4,5],\"x\":1}");
    ASSERT_TRUE(args.ok()) << v;
    EXPECT_EQ(args->bytes(0)[0], v);
  }
}

TEST(DecodeArguments, NoSpecsAcceptEmptyNullAndAnyObject) {
  // A command without arguments accepts no text, white space, null or any object, whose keys are
  // then ignored.
  for (const char* text : {"", "  \n", "null", " null ", "{}", R"({"a":[{"b":null}]})"})
    EXPECT_TRUE(decode_arguments("none", {}, text).ok()) << text;
}

TEST(DecodeArguments, DeepNestingInAnUndeclaredValueIsFine) {
  // A reader that called itself for each bracket would use a stack frame for each of the 100,000
  // levels; skipping has to manage without that.
  std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_TRUE(decode_arguments("none", {}, deep).ok());
  // Here the brace arrives while 100,000 brackets are open, so the reader must keep track of what
  // it is inside even in a value it throws away.
  std::string unclosed = "{\"x\":" + std::string(100000, '[') + "}";
  EXPECT_FALSE(decode_arguments("none", {}, unclosed).ok());
}

TEST(DecodeArguments, NumbersOutsideTheRangeOfADoubleAreMalformed) {
  // The value decides, not the exponent alone. 0.001e311 is 1e308 and fits, while 0.001e312 is
  // 1e309 and exceeds the largest double, about 1.8e308. Numbers too small become zero and are
  // accepted, and zero stays zero with any exponent.
  EXPECT_TRUE(
      decode_arguments("none", {}, R"({"x":[1.7e308,-1e-400,0e9999,123456789e-9999,0.001e311]})")
          .ok());
  for (const std::string& text :
       std::vector<std::string>{R"({"x":1e400})", R"({"x":-1.5E+309})", R"({"x":0.001e312})",
                                "{\"x\":" + std::string(400, '9') + "}"}) {
    auto args = decode_arguments("none", {}, text);
    ASSERT_FALSE(args.ok()) << text;
    // rfind with position 0 tests for a prefix; the offset itself is left open, as it differs from
    // text to text.
    EXPECT_EQ(args.error().rfind("invalid args for command 'none': malformed JSON at offset ", 0),
              0u);
  }
}

// --- the URL opener ----------------------------------------------------------------------

struct UrlCase {
  const char* url;
  bool web;
};

void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << '"' << c.url << '"';
}

class WebUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(WebUrl, IsAnAbsoluteHttpOrHttpsUrl) {
  EXPECT_EQ(is_web_url(GetParam().url), GetParam().web) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, WebUrl,
    ::testing::Values(
        UrlCase{"https://penrook.app", true}, UrlCase{"http://example.com/", true},
        UrlCase{"HTTPS://EXAMPLE.COM/Path?q=1#f", true}, UrlCase{"hTTp://a", true},
        UrlCase{"https://user:pw@host:8080/x", true}, UrlCase{"https://host:/x", true},
        UrlCase{"https://[::1]:8080/", true}, UrlCase{"https://[::1]", true},
        UrlCase{"https://b\xC3\xBC"
                "cher.de/caf\xC3\xA9",
                true},
        UrlCase{"https://a.b?x", true}, UrlCase{"https://a.b#x", true}, UrlCase{"https://", false},
        UrlCase{"https:///path", false}, UrlCase{"https://?q", false}, UrlCase{"https://#f", false},
        UrlCase{"https://user@", false}, UrlCase{"https://user@/x", false},
        UrlCase{"https://:80", false}, UrlCase{"https://host:8o/", false},
        UrlCase{"https://[]/", false}, UrlCase{"https://[::1/", false},
        UrlCase{"https://[::1]x/", false}, UrlCase{"https:example.com", false},
        UrlCase{"https:/example.com", false}, UrlCase{"//example.com", false},
        UrlCase{"example.com", false}, UrlCase{"file:///etc/passwd", false},
        UrlCase{"mailto:a@b.c", false}, UrlCase{"javascript:alert(1)", false},
        UrlCase{"ftp://a.b", false}, UrlCase{"httpss://a.b", false}, UrlCase{" https://a.b", false},
        UrlCase{"https://a.b/x y", false}, UrlCase{"https://a.b/\n", false},
        UrlCase{"https://a.b\t", false}, UrlCase{"", false}, UrlCase{"/home/user/doc.md", false}));

// The children of this process, from /proc.
std::vector<std::string> child_processes() {
  std::vector<std::string> children;
  // Linux lists children under the thread that started them, so the files of all threads are read,
  // not just the current one's.
  for (auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string list = read_text(task.path() / "children");
    std::size_t start = 0;
    while (start < list.size()) {
      std::size_t end = list.find(' ', start);
      if (end == std::string::npos) end = list.size();
      // The kernel puts a space after each number, so the text can end in one. "12 34 " gives 12
      // and 34, and the empty piece is dropped.
      if (end > start) children.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  return children;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look after the deadline, for a condition that became true during the final sleep.
  return condition();
}

TEST(UrlOpener, StartsXdgOpenWithTheUrlAsItsOnlyArgumentAndReapsIt) {
  if (!fs::exists("/proc/self/task")) GTEST_SKIP() << "needs /proc";
  TempDir tmp;
  const fs::path out = tmp / "args.txt";
  // The opener records its arguments, then holds on until the test releases it (or
  // gives up after 30 s). If spawning waited for the opener, the release would only
  // come after that, and the opener would report that it was never released.
  testing::FakeOpener opener(
      tmp, out,
      "printf '%s\\n' \"$#\" \"$1\" > \"$PENROOK_OUT.tmp\"\n"
      "n=0\nwhile [ ! -e \"$PENROOK_OUT.go\" ] && [ $n -lt 600 ]; do /bin/sleep 0.05; "
      "n=$((n+1)); done\n"
      "if [ -e \"$PENROOK_OUT.go\" ]; then echo released; else echo 'never released'; fi"
      " >> \"$PENROOK_OUT.tmp\"\n"
      "/bin/mv \"$PENROOK_OUT.tmp\" \"$PENROOK_OUT\"\n");

  // If a shell saw this text, $(touch pwned) would create a file in the working folder, and the
  // spaces, quotes and semicolon would split it up. The opener writes its argument count first, so
  // "1" shows that the address arrived in one piece.
  const std::string url = "https://example.com/?q=$(touch pwned)&a=1;b|c 'd' \"e\"";
  spawn_url_opener(url);
  write_text(out.string() + ".go", "");

  // The limit is longer than the 30 s (600 rounds of 0.05 s) after which the opener gives up, so a
  // blocked spawn shows up as "never released" in the text and not as a bare timeout. The opener
  // renames its finished file into place, so the file is complete once it exists.
  ASSERT_TRUE(wait_until([&] { return fs::exists(out); }, std::chrono::seconds(60)));
  EXPECT_EQ(read_text(out), "1\n" + url + "\nreleased\n") << "the opener is not waited for";
  EXPECT_FALSE(fs::exists("pwned"));
  // The output appears just before the opener exits, so the child may still be there for a moment.
  // This also expects that the test process has no other children.
  EXPECT_TRUE(wait_until([] { return child_processes().empty(); }, std::chrono::seconds(10)))
      << "the child was reaped, no zombie remains";
}

TEST(UrlOpener, TheChildStartsWithDefaultSignals) {
  TempDir tmp;
  const fs::path out = tmp / "signals.txt";
  // SigIgn and SigBlk of the opener, read by the shell itself. A child such as grep
  // reading /proc/$$/status would race the shell, which blocks every signal while
  // it sets up waiting for that child.
  testing::FakeOpener opener(
      tmp, out,
      "while read -r key value; do case $key in SigIgn:|SigBlk:) "
      "echo \"$key $value\";; esac; done < /proc/$$/status > \"$PENROOK_OUT.tmp\"\n"
      "/bin/mv \"$PENROOK_OUT.tmp\" \"$PENROOK_OUT\"\n");
  struct sigaction ignore {
  }, old_pipe{};
  // An ignored signal and a blocked one both survive exec, so the opener would inherit these two
  // settings unless they are reset for the child.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old_pipe);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &block, &old_mask);
  // Started while SIGPIPE is ignored and SIGUSR1 blocked. Both are put back right afterwards, so
  // the waiting and the checks run with the ordinary signal state.
  spawn_url_opener("https://penrook.app");
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ASSERT_TRUE(wait_until([&] { return fs::exists(out); }, std::chrono::seconds(10)));
  // The shell itself may ignore a few signals of its own accord, but not SIGPIPE (13)
  // nor have SIGUSR1 (10) blocked.
  std::string status = read_text(out);
  // Returns the number after the key, which /proc writes in hexadecimal, or 0 when the key is
  // absent. stoull skips the space in front and stops at the end of the line.
  auto mask_of = [&](const std::string& key) {
    auto at = status.find(key);
    return at == std::string::npos ? 0ull
                                   : std::stoull(status.substr(at + key.size()), nullptr, 16);
  };
  // Signal n is bit n - 1 of the mask: SIGPIPE, 13, is 0x1000 and SIGUSR1, 10, is 0x200. Testing
  // single bits leaves room for whatever else the shell ignores.
  EXPECT_EQ(mask_of("SigIgn:") & (1ull << (SIGPIPE - 1)), 0ull) << status;
  EXPECT_EQ(mask_of("SigBlk:") & (1ull << (SIGUSR1 - 1)), 0ull) << status;
}

TEST(UrlOpener, AMissingOpenerIsIgnored) {
  TempDir tmp;
  // PATH names just the empty temporary folder, so no opener can be found. The test passes if the
  // call returns without throwing.
  ScopedEnv path("PATH", tmp.path().c_str());
  spawn_url_opener("https://penrook.app");
  SUCCEED();
}

TEST(UrlOpener, RefusalText) {
  // The same wording that open_external answers with, checked here without going through a
  // command.
  EXPECT_EQ(refused_url_text("file:///x"),
            "Refused to open 'file:///x': only http and https addresses are opened.");
}

}  // namespace
}  // namespace penrook
