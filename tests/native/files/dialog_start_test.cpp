// Where the file dialogs open: next to what the page proposes or the document it shows,
// in the home folder otherwise, and never in a folder that is gone.
#include "core/files/dialog_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace penrook {
namespace {

using testing::TempDir;

// Feeds dialog_start a proposed path, a document path, a home folder and a save flag, and compares
// the folder and name it returns. A table covers the choice among three folders that exist and one
// that does not. The next test changes the working folder of the process around its calls, since
// relative document paths depend on it. The last one leaves no usable home at all.
TEST(DialogStart, FolderAndProposedName) {
  TempDir root;
  const std::string home = root.str() + "/home";
  const std::string docs = root.str() + "/my docs";
  const std::string other = root.str() + "/other";
  for (const auto& dir : {home, docs, other}) std::filesystem::create_directories(dir);
  const std::string doc = docs + "/notes.md";
  // Never created, so paths below it lead into a missing folder.
  const std::string gone = root.str() + "/gone";

  struct Case {
    const char* what;
    std::string proposed, document;
    bool save;
    // The name stays empty for the open cases, even with a saved document, and also when a save
    // proposes an existing folder.
    std::string folder, name;
  };
  const Case cases[] = {
      {"open, unsaved document", "", "", false, home, ""},
      {"open, saved document", "", doc, false, docs, ""},
      {"save as, unsaved document", "document.md", "", true, home, "document.md"},
      {"save as, saved document", doc, doc, true, docs, "notes.md"},
      {"save as PDF: a bare name goes next to the document", "notes.pdf", doc, true, docs,
       "notes.pdf"},
      {"a proposed folder wins over the document's", other, doc, false, other, ""},
      {"a proposed folder is not a name to save as", other, "", true, other, ""},
      {"a proposed file path wins over the document's", other + "/x.zip", doc, true, other,
       "x.zip"},
      {"a proposed path in a folder that is gone", gone + "/a.md", doc, true, docs, "a.md"},
      {"a document in a folder that is gone", "", gone + "/a.md", false, home, ""},
      {"a relative proposed path keeps only its name", "sub/x.md", doc, true, docs, "x.md"},
  };
  for (const Case& c : cases) {
    const DialogStart start = dialog_start(c.proposed, c.document, home, c.save);
    EXPECT_EQ(start.folder, c.folder) << c.what;
    EXPECT_EQ(start.name, c.name) << c.what;
  }
}

// A file named on the command line keeps its path as written: relative to the folder
// the program was started in.
TEST(DialogStart, ARelativeDocumentPathIsTakenFromTheWorkingFolder) {
  TempDir root;
  std::filesystem::create_directories(root / "home");
  std::filesystem::create_directories(root / "work" / "sub");
  const auto was = std::filesystem::current_path();
  // The working folder belongs to the whole process, so the three calls run between this change
  // and its undoing, ahead of the checks. Left in place, it would shift relative paths in later
  // tests.
  std::filesystem::current_path(root / "work");
  const DialogStart plain = dialog_start("notes.pdf", "SKILL.md", (root / "home").string(), true);
  const DialogStart nested = dialog_start("", "sub/SKILL.md", (root / "home").string(), false);
  // The fallback is home, not the nearest parent that exists, which would be work.
  const DialogStart gone = dialog_start("", "gone/SKILL.md", (root / "home").string(), false);
  std::filesystem::current_path(was);
  EXPECT_EQ(plain.folder, (root / "work").string());
  EXPECT_EQ(plain.name, "notes.pdf");
  EXPECT_EQ(nested.folder, (root / "work" / "sub").string());
  EXPECT_EQ(gone.folder, (root / "home").string());
}

TEST(DialogStart, WithoutAHomeFolderTheRootIsTheLastResort) {
  TempDir root;
  // A home that is set but missing ends the same way as an empty one.
  EXPECT_EQ(dialog_start("", "", root.str() + "/no-home", false).folder, "/");
  EXPECT_EQ(dialog_start("", "", "", false).folder, "/");
}

}  // namespace
}  // namespace penrook
