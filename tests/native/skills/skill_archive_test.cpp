// A skill packed as a ZIP archive, and a new skill's folder and file.
#include "core/skills/skill_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/frontmatter/skill_frontmatter.h"
#include "core/skills/new_skill.h"
#include "core/skills/skill_lint.h"
#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Keeps the order of the entries, so comparing the names also checks the order in which they are
// packed.
std::vector<std::string> names_of(const std::vector<ArchiveEntry>& entries) {
  std::vector<std::string> out;
  for (const ArchiveEntry& e : entries) out.push_back(e.name);
  return out;
}

TEST(SkillArchive, PacksTheFolderUnderItsNameWithoutLitterOrOutsideLinks) {
  TempDir home;
  const fs::path skill = home / "pdf-filler";
  // Kept names stand next to similar ones that are dropped: .hidden-config shows that a leading
  // dot alone does not exclude a file, and deep/node_modules.md that only the exact name
  // node_modules does. Editor leftovers such as notes.md~ and #draft.md# are dropped.
  for (const char* f : {"SKILL.md", "refs/a.md", "scripts/run.sh", ".hidden-config",
                        "refs/.b.md.swp", "notes.md~", ".DS_Store", ".git/config",
                        "node_modules/x/index.js", "#draft.md#", "deep/node_modules.md"}) {
    write_text(skill / f, f);
  }
  write_text(home / "secret.txt", "outside");
  fs::create_symlink(home / "secret.txt", skill / "leak.txt");
  // This link leads to the folder that holds the skill, so following it would pack the neighbours
  // and come back to the skill itself.
  fs::create_symlink(home.path(), skill / "up");
  fs::create_symlink("refs/a.md", skill / "alias.md");  // stays inside: packed as the file
  fs::create_symlink("gone.md", skill / "dangling.md");

  // The final slash leaves the path without a last component, yet the entries must still begin
  // with pdf-filler/.
  auto entries = skill_archive_entries(skill.string() + "/");
  ASSERT_TRUE(entries) << entries.error();
  // Litter, dangling links and symbolic links to the outside are dropped without being reported.
  // Compare the hard links below, which are named in left_out.
  EXPECT_TRUE(entries->left_out.empty());
  // A folder has its own entry ending in a slash, ahead of its contents. Names are in byte order,
  // so the dot of .hidden-config precedes the capital S, which precedes the small letters.
  EXPECT_EQ(
      names_of(entries->entries),
      (std::vector<std::string>{
          "pdf-filler/", "pdf-filler/.hidden-config", "pdf-filler/SKILL.md", "pdf-filler/alias.md",
          "pdf-filler/deep/", "pdf-filler/deep/node_modules.md", "pdf-filler/refs/",
          "pdf-filler/refs/a.md", "pdf-filler/scripts/", "pdf-filler/scripts/run.sh"}));
  // A plain file and a missing path are both errors, not empty archives.
  EXPECT_FALSE(skill_archive_entries((home / "secret.txt").string()));
  EXPECT_FALSE(skill_archive_entries((home / "none").string()));
}

TEST(SkillArchive, WritesAnArchiveThatUnzipAccepts) {
  TempDir home;
  const fs::path skill = home / "pdf-filler";
  write_text(skill / "SKILL.md", "---\nname: pdf-filler\n---\n");
  write_text(skill / "scripts/run.sh", "#!/bin/sh\n");
  // The add option keeps the read and write bits; without it the mode would become execute only
  // and the file could not be read for packing.
  fs::permissions(skill / "scripts/run.sh", fs::perms::owner_exec, fs::perm_options::add);
  // An earlier archive inside the folder is not packed into the new one.
  const fs::path zip = skill / "pdf-filler.zip";
  write_text(zip, "old");
  auto summary = export_skill_zip(skill.string(), zip.string());
  ASSERT_TRUE(summary) << summary.error();
  // Only files are counted: SKILL.md and run.sh make 2, while the two folder entries and the old
  // archive do not count.
  EXPECT_EQ(archive_summary_to_json(*summary), R"({"files":2,"left_out":[]})");
  const std::string listing = home.str() + "/listing.txt";
  // unzip -t checks the stored data against its checksums, and unzip -Z1 prints one entry name per
  // line. The test needs the unzip program on the path.
  ASSERT_EQ(std::system(("unzip -t '" + zip.string() + "' >/dev/null && unzip -Z1 '" +
                         zip.string() + "' > '" + listing + "'")
                            .c_str()),
            0);
  EXPECT_EQ(read_text(listing),
            "pdf-filler/\npdf-filler/SKILL.md\npdf-filler/scripts/\npdf-filler/scripts/run.sh\n");
  // Extracting with a separate program and testing with -x shows that the execute bit was stored
  // in the archive.
  ASSERT_EQ(std::system(("cd '" + home.str() + "' && mkdir out && cd out && unzip -q '" +
                         zip.string() + "' && test -x pdf-filler/scripts/run.sh")
                            .c_str()),
            0);

  // A failure leaves nothing behind and reports itself.
  EXPECT_FALSE(export_skill_zip(skill.string(), (home / "no-folder/x.zip").string()));
  EXPECT_FALSE(export_skill_zip((home / "none").string(), (home / "x.zip").string()));
  // The failed export must not leave an empty or partial archive at the target path.
  EXPECT_FALSE(fs::exists(home / "x.zip"));
}

// Only a skill folder is packed, and a hard link to a file outside it (a private file
// that someone linked in) is left out and named in the summary; a file with two names
// inside the folder goes in under both.
TEST(SkillArchive, PacksOnlySkillFoldersAndLeavesOutHardLinksToOutsideFiles) {
  TempDir home;
  const fs::path skill = home / "notes";
  write_text(skill / "SKILL.md", "---\nname: notes\n---\n");
  write_text(skill / "a.md", "a");
  fs::create_hard_link(skill / "a.md", skill / "b.md");
  write_text(home / "private.key", "secret");
  // a.md and key.txt each have two names on disk. Both names of a.md lie inside the folder,
  // whereas the other name of key.txt is private.key outside it, and that is what sets them apart.
  fs::create_hard_link(home / "private.key", skill / "key.txt");
  // The target path is inside the folder, so checking only where the link leads would let the
  // outside file in under this name.
  fs::create_symlink("key.txt", skill / "key-link.txt");  // the same file by a link

  const fs::path zip = home / "notes.zip";
  auto summary = export_skill_zip(skill.string(), zip.string());
  ASSERT_TRUE(summary) << summary.error();
  // The 3 files are SKILL.md, a.md and b.md. In left_out, key-link.txt comes before key.txt
  // because a hyphen sorts before a dot.
  EXPECT_EQ(archive_summary_to_json(*summary),
            R"({"files":3,"left_out":["notes/key-link.txt","notes/key.txt"]})");
  const std::string listing = home.str() + "/listing.txt";
  ASSERT_EQ(std::system(("unzip -Z1 '" + zip.string() + "' > '" + listing + "'").c_str()), 0);
  EXPECT_EQ(read_text(listing), "notes/\nnotes/SKILL.md\nnotes/a.md\nnotes/b.md\n");

  // A folder without a SKILL.md, and a link to one such as /etc, are not packed.
  fs::create_directory_symlink("/etc", home / "etc-skill");
  // The second folder holds notes/SKILL.md one level down, which does not make it a skill folder
  // itself.
  for (const fs::path& dir : {home / "etc-skill", home.path()}) {
    SCOPED_TRACE(dir.string());
    // Clears the archive of the export above or of the previous round, so that the last check can
    // only find a file made by the refused call.
    fs::remove(zip);
    auto refused = export_skill_zip(dir.string(), zip.string());
    ASSERT_FALSE(refused);
    // The message uses the last component of the path as given, so the link is called etc-skill
    // and not etc.
    EXPECT_EQ(refused.error(), "\u201c" + dir.filename().string() +
                                   "\u201d is not a skill folder: it holds no SKILL.md. "
                                   "Nothing was exported.");
    EXPECT_FALSE(fs::exists(zip));
  }
}

TEST(NewSkill, CreatesTheFolderAndAFileThatPassesTheChecks) {
  TempDir home;
  // In unquoted YAML a colon with a space, a space with #, a leading hyphen or a line break would
  // change the meaning. These texts therefore survive only if the writer quotes and escapes them.
  for (const std::string description : {"Fills in PDF forms.", "Use when: the user asks # twice",
                                        "- starts like a list", "two\nlines \"quoted\" \\ back"}) {
    SCOPED_TRACE(description);
    // create_skill refuses a folder that exists, so each round has to start without the one made
    // before.
    fs::remove_all(home / "pdf-filler");
    auto path = create_skill(home.str(), "pdf-filler", description);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, home.str() + "/pdf-filler/SKILL.md");
    const std::string text = read_text(*path);
    // Reading the text back with the frontmatter reader must give the description exactly, line
    // break and backslash included.
    EXPECT_EQ(read_skill_frontmatter(text).description, description);
    SkillPlace place;
    place.folder_name = "pdf-filler";
    EXPECT_TRUE(lint_skill_text(text, place).empty());
  }
}

TEST(NewSkill, NeverOverwritesAndRefusesWhatTheChecksRefuse) {
  TempDir home;
  write_text(home / "taken/notes.md", "mine");
  EXPECT_EQ(create_skill(home.str(), "taken", "d").error(),
            "A folder named \u201ctaken\u201d already exists in " + home.str() + ".");
  // The refusal comes before anything is written: the old file is unchanged and no SKILL.md is
  // added beside it.
  EXPECT_EQ(read_text(home / "taken/notes.md"), "mine");
  EXPECT_FALSE(fs::exists(home / "taken/SKILL.md"));

  EXPECT_EQ(create_skill(home.str(), "Bad_Name", "d").error(),
            "The name may hold only lower-case letters a\u2013z, digits and hyphens.");
  // The character rule also keeps the new folder inside its parent, since neither a dot nor a
  // slash can occur in a name.
  EXPECT_EQ(create_skill(home.str(), "../up", "d").error(),
            "The name may hold only lower-case letters a\u2013z, digits and hyphens.");
  EXPECT_EQ(create_skill(home.str(), "ok", "").error(),
            "A description is required: say what the skill does and when to use it.");
  // The parent folder has to exist already; it is not made on the way.
  EXPECT_EQ(create_skill((home / "none").string(), "ok", "d").error(),
            "The folder " + (home / "none").string() + " does not exist.");
  // The name ok was valid in both calls above, so this shows that a bad description or parent
  // stops the work before the folder is made.
  EXPECT_FALSE(fs::exists(home / "ok"));
  EXPECT_FALSE(fs::exists(home / "Bad_Name"));
}

}  // namespace
}  // namespace penrook
