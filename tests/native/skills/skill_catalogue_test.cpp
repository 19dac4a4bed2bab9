/*
 * Tests how skills are found on disk, sorted, and linked into the user's skills folder. A scan
 * walks the given roots, makes a record from each skill file's frontmatter or its folder name, and
 * orders the records by a lower-cased key. Installing makes a symbolic link below HOME and
 * uninstalling removes it, and a later scan compares those links with the folders it finds to set
 * the installed flag. The fixture keeps HOME and the source folder in two separate temporary
 * folders. Links, file modes and error texts are checked exactly.
 */
#include "core/skills/skill_catalogue.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// An empty text still makes a skill: the walk cases depend on the file's name and place, not on
// its contents.
void skill(const fs::path& folder, const std::string& text = "", const char* file = "SKILL.md") {
  write_text(folder / file, text);
}

// The values go into the YAML unquoted, so a caller that wants quotes passes them as part of the
// string.
std::string named(const std::string& name, const std::string& description = "") {
  return "---\nname: " + name + "\ndescription: " + description + "\n---\n# " + name + "\n";
}

// A chain of `levels` folders: d1/d2/.../dN.
fs::path chain(int levels) {
  // chain(2) gives d1/d2. The path is relative, so a caller can append it to a root.
  fs::path p;
  for (int i = 1; i <= levels; ++i) p /= "d" + std::to_string(i);
  return p;
}

std::vector<std::string> names_of(const std::vector<SkillInfo>& skills) {
  std::vector<std::string> out;
  for (const auto& s : skills) out.push_back(s.name);
  return out;
}

class SkillCatalogue : public ::testing::Test {
 protected:
  fs::path skills() const { return home_ / ".claude/skills"; }
  std::vector<SkillInfo> scan() { return scan_skills({src_.str()}); }
  // The pointer leads into the caller's vector, which must outlive it, so a scan result has to be
  // held in a variable first. A name that is absent gives null.
  const SkillInfo* find(const std::vector<SkillInfo>& found, const std::string& name) {
    auto it = std::find_if(found.begin(), found.end(), [&](auto& s) { return s.name == name; });
    return it == found.end() ? nullptr : &*it;
  }

  TempDir home_, src_;
  // Must stay below home_, whose path it reads while the members are being built.
  ScopedEnv env_{"HOME", home_.str().c_str()};
};

// ---- The walk: what counts as a skill folder ---------------------------------------------

struct WalkCase {
  const char* label;
  // Fills an empty temporary root that the test makes for this case alone.
  std::function<void(const fs::path& root)> build;
  std::vector<std::string> found;  // folders relative to the root; "" is the root
};

// The two depth cases fix the limit from both sides: a skill file in d1/.../d12 is found, and one
// in d1/.../d13 is not.
const WalkCase kWalkCases[] = {
    {"SKILL.md directly in the root", [](auto& r) { skill(r); }, {""}},
    {"12 levels down is found", [](auto& r) { skill(r / chain(12)); }, {chain(12).string()}},
    {"13 levels down is not", [](auto& r) { skill(r / chain(13)); }, {}},
    {"pruned folders at any level",
     [](auto& r) {
       // A SKILL.md directly in .git shows that the pruned folder itself does not count, and not
       // just the folders below it.
       skill(r / ".git");
       skill(r / ".git/hooks");
       skill(r / "a/node_modules/pkg");
       skill(r / "a/b/.git/x");
     },
     {}},
    {"look-alikes of pruned folders are walked",
     [](auto& r) {
       skill(r / ".github");
       skill(r / ".hidden/deep");
       skill(r / "node_modules2");
       skill(r / ".git.old");
       // Pruned folder names are compared with their case, unlike the name of the skill file.
       skill(r / "Node_Modules");
     },
     {".github", ".hidden/deep", "node_modules2", ".git.old", "Node_Modules"}},
    {"file name compared without ASCII case",
     [](auto& r) {
       skill(r / "lower", "", "skill.md");
       skill(r / "mixed", "", "Skill.Md");
     },
     {"lower", "mixed"}},
    {"near names do not count",
     [](auto& r) {
       skill(r / "a", "", "SKILL.md.bak");
       skill(r / "b", "", "SKILL.mdx");
       skill(r / "c", "", "_SKILL.md");
       // The name ends in a no-break space, which must not be trimmed away before the comparison.
       skill(r / "d", "", "SKILL.MD\xC2\xA0");
     },
     {}},
    {"a folder named SKILL.md is no skill file, but is walked",
     [](auto& r) {
       // x holds only a folder called SKILL.md, so x is no skill. In y that folder holds a real
       // skill file and is itself the skill folder.
       fs::create_directories(r / "x/SKILL.md");
       skill(r / "y/SKILL.md");
     },
     {"y/SKILL.md"}},
    {"skills inside skills",
     [](auto& r) {
       skill(r / "outer");
       // Finding a skill does not end the walk below it.
       skill(r / "outer/inner");
     },
     {"outer", "outer/inner"}},
    {"symbolic links are never followed",
     [](auto& r) {
       skill(r / "real");
       // Following this link would list the same skill a second time under another path.
       fs::create_directory_symlink(r / "real", r / "linked-folder");
       // The folder is real but its skill file is a link, so it does not count either.
       fs::create_directories(r / "file-link");
       fs::create_symlink(r / "real/SKILL.md", r / "file-link/SKILL.md");
     },
     {"real"}},
    {"a FIFO named SKILL.md is skipped without blocking",
     [](auto& r) {
       fs::create_directories(r / "pipe");
       // Opening a FIFO for reading normally waits for a writer, so the scan must look at the file
       // type before it opens the file.
       ASSERT_EQ(::mkfifo((r / "pipe/SKILL.md").c_str(), 0600), 0);
     },
     {}},
    {"a file that is not UTF-8 is listed (with its problem)",
     [](auto& r) {
       // The first three hold byte sequences that UTF-8 forbids, and good holds well-formed
       // multi-byte text. A scan must list all four, since a broken file is still one the user
       // wants to see.
       skill(r / "bad", "---\nname: bad\n---\n\xFF\xFE");
       skill(r / "surrogate", "\xED\xA0\x80");
       skill(r / "overlong", "\xC0\xAF");
       skill(r / "good", "\xEF\xBB\xBF\xE2\x82\xAC \xF0\x9F\x98\x80");
     },
     {"bad", "surrogate", "overlong", "good"}},
};

TEST_F(SkillCatalogue, WalkFindsSkillFolders) {
  for (const auto& c : kWalkCases) {
    TempDir root;
    c.build(root.path());
    std::vector<std::string> want;
    // For the root itself nothing is appended, because dir must come back without a final slash.
    for (const auto& rel : c.found)
      want.push_back(rel.empty() ? root.str() : root.str() + "/" + rel);
    std::vector<std::string> got;
    for (const auto& s : scan_skills({root.str()})) got.push_back(s.dir);
    // Both lists are sorted because these cases check which folders are found, not their order.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << c.label;
  }
}

TEST_F(SkillCatalogue, RootsThatCannotBeListedGiveNothing) {
  write_text(src_ / "file", "x");
  skill(src_ / "a");
  EXPECT_TRUE(scan_skills({}).empty());
  // The last root has a NUL after the name of a real folder that holds a skill. System calls stop
  // at a NUL, so passing it on unchecked would scan src_ itself. The length 2 is given because a
  // plain C string would end at that NUL.
  EXPECT_TRUE(scan_skills({"", (src_ / "missing").string(), (src_ / "file").string(),
                           src_.str() + std::string("\0x", 2)})
                  .empty());
}

TEST_F(SkillCatalogue, RecordFromFrontmatterOrFolderName) {
  // The quotes are YAML syntax and must not appear in the record.
  skill(src_ / "pdf", named("\"pdf-tools\"", "'Reads PDFs'"));
  skill(src_ / "no-block", "# Just text\n");
  // An empty name counts as no name, so the folder's name is used, while the description from the
  // same block is kept.
  skill(src_ / "empty-name", "---\nname:\ndescription: kept\n---\n");
  const auto found = scan();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], (SkillInfo{"empty-name", "kept", src_.str() + "/empty-name", false}));
  EXPECT_EQ(found[1], (SkillInfo{"no-block", "", src_.str() + "/no-block", false}));
  // The record is sorted and named by the frontmatter, but dir still ends in the folder's real
  // name, pdf.
  EXPECT_EQ(found[2], (SkillInfo{"pdf-tools", "Reads PDFs", src_.str() + "/pdf", false}));
}

TEST_F(SkillCatalogue, DirKeepsTheRootAsPassedWithoutTrailingSlash) {
  skill(src_.path());
  skill(src_ / "sub");
  const std::string base = src_.str();
  for (const std::string& root : {base, base + "/", base + "/./"}) {
    auto found = scan_skills({root});
    std::vector<std::string> dirs;
    for (auto& s : found) dirs.push_back(s.dir);
    std::sort(dirs.begin(), dirs.end());
    // For a root /t/./ the skill in the root has the dir /t/. and the one below it /t/./sub: one
    // final slash goes and nothing else is normalised.
    const std::string joined = root.back() == '/' ? root : root + "/";
    const std::string own = root.back() == '/' ? root.substr(0, root.size() - 1) : root;
    EXPECT_EQ(dirs, (std::vector<std::string>{own, joined + "sub"})) << root;
    // The fallback name passes over a final "." component.
    EXPECT_EQ(names_of(found)[0], src_.path().filename().string()) << root;
  }
}

TEST_F(SkillCatalogue, FolderWithoutOwnNameNeedsFrontmatterName) {
  // The folder must exist for sub/.. to resolve, although no skill is put in it.
  fs::create_directories(src_ / "sub");
  const std::string root = src_.str() + "/sub/..";
  skill(src_.path(), "no name here");
  // The last component is .. and gives no usable name, so a skill without a frontmatter name is
  // left out instead of being listed under a false one.
  EXPECT_TRUE(scan_skills({root}).empty());
  skill(src_.path(), named("given"));
  // With a name in the frontmatter the same root is listed, and dir keeps the /sub/.. as passed.
  EXPECT_EQ(scan_skills({root}), (std::vector<SkillInfo>{{"given", "", root, false}}));
}

TEST_F(SkillCatalogue, RootThatIsALinkIsListed) {
  skill(src_ / "real/s");
  fs::create_directory_symlink(src_ / "real", src_ / "via");
  const auto found = scan_skills({(src_ / "via").string()});
  ASSERT_EQ(found.size(), 1u);
  // Links met during the walk are not followed, but a root is the user's own choice and may be
  // one. The result keeps the link's path instead of the real one.
  EXPECT_EQ(found[0].dir, (src_ / "via/s").string());
}

TEST_F(SkillCatalogue, InvalidUtf8InPathsBecomesReplacementCharacter) {
  skill(src_ / "bad\xFF\xC3name");
  const auto found = scan();
  ASSERT_EQ(found.size(), 1u);
  // Each of the two bad bytes becomes its own replacement character, and the letters after them
  // are kept.
  EXPECT_EQ(found[0].name, "bad\xEF\xBF\xBD\xEF\xBF\xBDname");
  EXPECT_EQ(found[0].dir, src_.str() + "/bad\xEF\xBF\xBD\xEF\xBF\xBDname");
}

TEST_F(SkillCatalogue, NoDeduplication) {
  skill(src_ / "a", named("a"));
  skill(src_ / "inner/b", named("b"));
  const std::string inner = (src_ / "inner").string();
  // A root passed twice is walked twice, so both skills appear twice.
  EXPECT_EQ(names_of(scan_skills({src_.str(), src_.str()})),
            (std::vector<std::string>{"a", "a", "b", "b"}));
  // The folder b is reached from src_ and again from inner, with the same dir both times.
  const auto nested = scan_skills({src_.str(), inner});
  ASSERT_EQ(nested.size(), 3u);
  EXPECT_EQ(nested[1].dir, inner + "/b");
  EXPECT_EQ(nested[2].dir, inner + "/b");
}

// ---- Sorting --------------------------------------------------------------------------------

TEST_F(SkillCatalogue, SortsByLowerCaseNameStably) {
  // One skill per root, so the order of the roots is the order in which they are found.
  const std::vector<std::string> in_found_order = {"zeta", "Yakov", "ALPHA", "Émile", "alpha",
                                                   "eve",  "Ωmega", "αβ",    "Ёж",    "яблоко",
                                                   "Łódź", "Alpha", "beta",  "_under"};
  // ALPHA, alpha and Alpha share one key and are found third, fifth and twelfth, so they must come
  // out in that order. Ωmega follows αβ because its key begins with the small ω.
  std::vector<std::string> roots;
  for (std::size_t i = 0; i < in_found_order.size(); ++i) {
    const fs::path root = src_ / ("r" + std::to_string(i));
    skill(root, named(in_found_order[i]));
    roots.push_back(root.string());
  }
  // "_" (U+005F) precedes "a"; "é" (U+00E9) follows every ASCII letter; "я" (U+044F)
  // precedes "ё" (U+0451).
  EXPECT_EQ(names_of(scan_skills(roots)),
            (std::vector<std::string>{"_under", "ALPHA", "alpha", "Alpha", "beta", "eve", "Yakov",
                                      "zeta", "Émile", "Łódź", "αβ", "Ωmega", "яблоко", "Ёж"}));
}

TEST_F(SkillCatalogue, EqualLowerCaseNamesKeepFoundOrder) {
  // Enough records that an unstable sort would visibly reorder them.
  const char* spellings[] = {"Same", "same", "SAME", "sAme"};
  std::vector<std::string> roots, want;
  for (int i = 0; i < 40; ++i) {
    const fs::path root = src_ / ("r" + std::to_string(i));
    // Every third record is called other, so the equal names do not lie next to each other when
    // found. For example, 1 is same, 2 is SAME, 3 is other and 4 is Same.
    const std::string name = i % 3 == 0 ? "other" : spellings[i % 4];
    // The description carries the number of the root, which lets the result show the found order
    // even where names are equal.
    skill(root, named(name, std::to_string(i)));
    roots.push_back(root.string());
    if (name != "other") want.push_back(std::to_string(i));
  }
  std::vector<std::string> got;
  for (const auto& s : scan_skills(roots)) {
    if (s.name != "other") got.push_back(s.description);
  }
  EXPECT_EQ(got, want);
}

TEST(SkillSortKey, LowerCasesEveryScript) {
  // This is lower-casing, not case folding: ẞ becomes ß and not ss. One character may become two,
  // as İ turns into i with a combining dot. A bad byte becomes the replacement character, and its
  // literal is split because a b straight after \xFF would be read as another hex digit.
  const std::pair<std::string, std::string> cases[] = {
      {"ABC xyz-09", "abc xyz-09"},
      {"ÀÉÎÕÜÞ", "àéîõüþ"},
      {"ŁŚŻŸ", "łśżÿ"},
      {"ΑΒΓΣΩΆ", "αβγσωά"},
      {"ЁЖЯЀЊ", "ёжяѐњ"},
      {"ǅǄ", "ǆǆ"},
      {"ẞỲ", "ßỳ"},
      {"ԱՖ", "աֆ"},
      {"ＡＺ", "ａｚ"},
      {"𐐀", "𐐨"},
      {"İ", "i\xCC\x87"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(skill_sort_key(in), want) << in;
}

// ---- Skills folder --------------------------------------------------------------------------

TEST(SkillsFolder, FollowsAnAbsoluteHome) {
  const std::pair<const char*, std::string> cases[] = {
      {"/home/u", "/home/u/.claude/skills"},
      {"/home/u/", "/home/u/.claude/skills"},
      {"/", "/.claude/skills"},
  };
  for (const auto& [home, want] : cases) {
    ScopedEnv env("HOME", home);
    auto folder = skills_folder();
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, want) << home;
  }
  // A HOME that is not UTF-8 is an error here, not a path with replaced characters, which would
  // name a different folder.
  ScopedEnv env("HOME", "/home/\xFF");
  EXPECT_FALSE(skills_folder().ok());
}

// Without a usable HOME the skills folder is the user database's home, as for the
// settings; it is never a relative path taken from the working folder.
TEST(SkillsFolder, UnusableHomeFallsBackToTheUserDatabase) {
  struct passwd* entry = ::getpwuid(::getuid());
  // Stops the test on a machine whose user has no entry with an absolute home, since there is then
  // nothing to compare with.
  ASSERT_TRUE(entry && entry->pw_dir && entry->pw_dir[0] == '/') << "no user database entry";
  const std::string want = (fs::path(entry->pw_dir) / ".claude" / "skills").string();
  // The null pointer stands for an unset variable. It needs the cast because all the values in the
  // list must have one type.
  for (const char* home : {"", "relative/home", ".", static_cast<const char*>(nullptr)}) {
    ScopedEnv env("HOME", home);
    auto folder = skills_folder();
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, want) << (home ? home : "(unset)");
  }
}

TEST(SkillsFolder, RelativeHomeNeverInstallsBelowTheWorkingFolder) {
  TempDir cwd;
  ScopedEnv env("HOME", "");
  // The working folder belongs to the whole process, so it is put back before the checks below and
  // later tests are not affected.
  const fs::path old = fs::current_path();
  fs::current_path(cwd.path());
  // The folder s exists relative to the working folder, so the refusal is due to the relative path
  // and not to a missing source.
  fs::create_directories("s");
  // A relative source folder is refused before anything is created.
  const Status relative = install_skill("s", "s");
  fs::current_path(old);
  EXPECT_EQ(relative.error(), "The source folder must be an absolute path.");
  EXPECT_FALSE(fs::exists(cwd / ".claude"));
}

// ---- Install and remove ----------------------------------------------------------------------

TEST_F(SkillCatalogue, InstallRejectsInvalidNamesBeforeTouchingAnything) {
  fs::create_directories(src_ / "s");
  // Two dots in a row are refused anywhere in a name, so a..b and ... fail as well as the parent
  // folder itself.
  for (const std::string name : {"", "a/b", "/", "..", "a..b", "...", "x/"}) {
    const Status st = install_skill((src_ / "s").string(), name);
    EXPECT_EQ(st.error(), "Invalid skill name.") << name;
    EXPECT_EQ(uninstall_skill(name).error(), "Invalid skill name.") << name;
  }
  // The name is checked before the skills folder is made, so a refused call leaves HOME empty.
  EXPECT_FALSE(fs::exists(home_ / ".claude"));
}

TEST_F(SkillCatalogue, InstallNeedsAnExistingFolder) {
  write_text(src_ / "file", "x");
  skill(src_ / "real");
  fs::create_directory_symlink(src_ / "real", src_ / "link");
  // The path with the NUL would be cut to the existing src_ by a system call, so it has to be
  // recognised as no folder.
  for (const std::string& dir :
       {(src_ / "missing").string(), (src_ / "file").string(), src_.str() + std::string("\0", 1)}) {
    EXPECT_EQ(install_skill(dir, "s").error(), "Source folder not found.") << dir;
  }
  // An empty path counts as relative and gets this message, not the one for a missing folder.
  for (const std::string dir : {"", "s", "./s", "../s"})
    EXPECT_EQ(install_skill(dir, "s").error(), "The source folder must be an absolute path.")
        << dir;
  EXPECT_FALSE(fs::exists(home_ / ".claude"));
  EXPECT_TRUE(install_skill((src_ / "link").string(), "s").ok());  // a link to a folder counts
}

TEST_F(SkillCatalogue, InstallCreatesSkillsFolderAndLinksDirAsPassed) {
  skill(src_ / "s");
  // A mask of 027 turns a requested 0755 into 0750, which the mode check below expects for both
  // new folders. The mask is process-wide, so it is put back before the first check that can leave
  // the test.
  const mode_t old_mask = ::umask(027);
  const std::string dir = src_.str() + "/./s/";  // kept exactly, not normalised
  const Status st = install_skill(dir, "my skill");
  ::umask(old_mask);
  ASSERT_TRUE(st.ok()) << st.error();
  // Compared as text, so the /./ and the final slash have to be in the link exactly as passed.
  EXPECT_EQ(fs::read_symlink(skills() / "my skill").string(), dir);
  for (const fs::path& p : {home_ / ".claude", skills()}) {
    EXPECT_EQ(fs::status(p).permissions(), fs::perms(0750)) << p;
  }
}

TEST_F(SkillCatalogue, InstallReplacesAnotherLinkOnlyWhenAskedAndNothingElse) {
  skill(src_ / "new");
  skill(src_ / "other");
  fs::create_directories(skills() / "folder");
  write_text(skills() / "folder/keep.txt", "keep");
  write_text(skills() / "file", "keep");
  fs::create_directory_symlink(src_ / "other", skills() / "elsewhere");
  fs::create_symlink(src_ / "gone", skills() / "dangling");
  fs::create_directory_symlink(src_ / "new", skills() / "own");
  const std::string dir = (src_ / "new").string();

  // A link that already leads to this folder is made again without asking.
  ASSERT_TRUE(install_skill(dir + "/", "own").ok());
  // The added slash makes the new target differ from the old one in text, which shows that the
  // link was really written again.
  EXPECT_EQ(fs::read_symlink(skills() / "own"), dir + "/");

  // Another skill's link, or one whose target has gone, is kept unless replacing.
  const std::pair<const char*, fs::path> held[] = {{"elsewhere", src_ / "other"},
                                                   {"dangling", src_ / "gone"}};
  for (const auto& [name, target] : held) {
    // The message names the target as stored in the link, so the user can see what would be lost
    // even when that target no longer exists.
    EXPECT_EQ(install_skill(dir, name).error(), "'" + std::string(name) +
                                                    "' in ~/.claude/skills already links to " +
                                                    target.string() + " \u2014 not replacing it.");
    EXPECT_EQ(fs::read_symlink(skills() / name), target) << name;
    ASSERT_TRUE(install_skill(dir, name, /*replace=*/true).ok()) << name;
    EXPECT_EQ(fs::read_symlink(skills() / name), dir) << name;
  }
  // Replacing a link must not touch the folder it used to lead to.
  EXPECT_TRUE(fs::exists(src_ / "other"));

  // The replace flag covers links only. A real folder or file may be the user's sole copy, so it
  // is kept even then.
  for (const std::string name : {"folder", "file"}) {
    EXPECT_EQ(install_skill(dir, name, /*replace=*/true).error(),
              "'" + name +
                  "' already exists in ~/.claude/skills and is not a symlink \u2014 not "
                  "overwriting.");
  }
  EXPECT_EQ(testing::read_text(skills() / "folder/keep.txt"), "keep");
  EXPECT_EQ(testing::read_text(skills() / "file"), "keep");

  // "." would name the skills folder itself.
  EXPECT_EQ(install_skill(dir, ".").error(), "Invalid skill name.");
}

TEST_F(SkillCatalogue, InstallReportsIoErrors) {
  skill(src_ / "s");
  write_text(home_ / ".claude", "a file where the folder should be");
  // A folder cannot be made below a plain file; Linux reports that as error 20, which the message
  // passes on.
  EXPECT_EQ(install_skill((src_ / "s").string(), "s").error(),
            "Cannot make ~/.claude/skills: Not a directory (os error 20)");
  fs::remove(home_ / ".claude");
  // The length 3 keeps the NUL in the name. Cut at the NUL, the link would silently be called a.
  EXPECT_EQ(install_skill((src_ / "s").string(), std::string("a\0b", 3)).error(),
            "Invalid skill name.");
}

TEST_F(SkillCatalogue, UninstallRemovesOnlyLinks) {
  fs::create_directories(src_ / "target");
  write_text(src_ / "target/SKILL.md", "x");
  // Removing a name that is not there succeeds, so the call can be repeated.
  EXPECT_TRUE(uninstall_skill("nothing-here").ok());
  EXPECT_FALSE(fs::exists(home_ / ".claude"));  // never creates the skills folder

  fs::create_directories(skills() / "real");
  fs::create_directory_symlink(src_ / "target", skills() / "linked");
  fs::create_symlink(src_ / "gone", skills() / "dangling");
  EXPECT_EQ(uninstall_skill("real").error(),
            "\u201creal\u201d is not a skill link; nothing was removed.");
  // Uninstalling lets this name past the name check, but it stands for the skills folder itself,
  // which is no link and must stay.
  EXPECT_EQ(uninstall_skill(".").error(),
            "\u201c.\u201d is not a skill link; nothing was removed.");
  EXPECT_TRUE(fs::is_directory(skills() / "real"));
  for (const char* name : {"linked", "dangling"}) {
    EXPECT_TRUE(uninstall_skill(name).ok()) << name;
    // is_symlink looks at the link itself. fs::exists follows it and would say false for dangling
    // even if the link were still there.
    EXPECT_FALSE(fs::is_symlink(skills() / name)) << name;
  }
  EXPECT_TRUE(fs::exists(src_ / "target/SKILL.md"));
}

// ---- Installed state -------------------------------------------------------------------------

TEST_F(SkillCatalogue, InstalledFollowsInstallAndUninstall) {
  skill(src_ / "a", named("alpha"));
  const std::string dir = scan()[0].dir;
  // Each scan reads the links again, so the flag follows the disk with no call to refresh it.
  EXPECT_FALSE(scan()[0].installed);
  ASSERT_TRUE(install_skill(dir, "alpha").ok());
  EXPECT_TRUE(scan()[0].installed);
  ASSERT_TRUE(uninstall_skill("alpha").ok());
  EXPECT_FALSE(scan()[0].installed);
}

TEST_F(SkillCatalogue, InstalledComparesCanonicalFolders) {
  skill(src_ / "a", named("by-alias"));
  skill(src_ / "b", named("elsewhere"));
  skill(src_ / "c", named("dangling"));
  skill(src_ / "d", named("real-folder"));
  skill(src_ / "e", named("relative"));
  skill(src_ / "other", named("other"));
  fs::create_directory_symlink(src_.path(), home_ / "alias");
  fs::create_directories(skills() / "real-folder");
  // The link goes through alias while the scan reports the path below src_. Only resolving both to
  // their real folder shows that they are the same.
  ASSERT_TRUE(install_skill((home_ / "alias/./a").string(), "by-alias").ok());
  // A skill counts as installed only if the link with its own name leads to its own folder. Here
  // elsewhere has the name but the wrong target, and other has a target but no link of its name.
  ASSERT_TRUE(install_skill((src_ / "other").string(), "elsewhere").ok());
  fs::create_symlink(src_ / "gone", skills() / "dangling");
  // A relative target resolves from the link's own folder.
  fs::create_directory_symlink(fs::relative(src_ / "e", skills()), skills() / "relative");

  const auto found = scan();
  EXPECT_TRUE(find(found, "by-alias")->installed);
  EXPECT_FALSE(find(found, "elsewhere")->installed);  // a link to another folder
  EXPECT_FALSE(find(found, "dangling")->installed);
  EXPECT_FALSE(find(found, "real-folder")->installed);  // not a link
  EXPECT_TRUE(find(found, "relative")->installed);
  EXPECT_FALSE(find(found, "other")->installed);  // nothing of that name
}

TEST_F(SkillCatalogue, SkillInsideTheSkillsFolderIsNotInstalled) {
  // The skills folder scanned as a source: its real folders are not symbolic links.
  skill(skills() / "local", named("local"));
  const auto found = scan_skills({skills().string()});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FALSE(found[0].installed);
}

// ---- JSON ------------------------------------------------------------------------------------

TEST(SkillsToJson, KeepsKeyOrder) {
  EXPECT_EQ(skills_to_json({}), "[]");
  // Compared as text, because a parsed object would not show the order of the keys.
  EXPECT_EQ(skills_to_json({{"n", "d \"q\"", "/x/y", true}, {"m", "", "/z", false}}),
            R"([{"name":"n","description":"d \"q\"","dir":"/x/y","installed":true},)"
            R"({"name":"m","description":"","dir":"/z","installed":false}])");
}

}  // namespace
}  // namespace penrook
