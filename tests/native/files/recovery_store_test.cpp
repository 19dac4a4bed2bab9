// Recovery copies of unsaved text: written whole and private, offered only when the
// program that wrote them is gone, and nothing in the folder that is not a copy of
// ours is read, followed or run. A second process stands in for a second PenRook.
#include "core/files/recovery_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// Each test gets its own temporary directory. The folder named below it does not exist at first,
// so a test either lets the store create it or prepares it by hand.
class Recovery : public ::testing::Test {
 protected:
  // Must stay declared before `folder`, whose initialiser calls `tmp.path()`; members are
  // initialised in declaration order.
  TempDir tmp;
  std::string folder = (tmp.path() / "state" / "app.penrook.PenRook" / "recovery").string();

  // Uses lstat, so a link reports its own mode and not its target's. The 07777 mask keeps the
  // set-id and sticky bits, so a match with 0700 or 0600 also shows that none of them is set.
  mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
  fs::path copy_of(const RecoveryStore& store) {
    return fs::path(folder) / (store.session() + ".json");
  }

  // Runs `work` in a child process that then ends at once, as a killed program does:
  // no destructor, nothing cleaned up.
  template <class Work>
  void in_a_program_that_dies(Work work) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      work();
      ::_exit(0);
    }
    int status = 0;
    // Waiting here means the child has ended before the caller goes on, so a store opened next
    // finds its copy ownerless.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
};

TEST_F(Recovery, ACopyIsPrivateWholeAndGoesOnACleanEnd) {
  // Declared outside the block so that the path can still be checked after the store's destructor
  // has run.
  fs::path copy;
  {
    RecoveryStore store(folder);
    EXPECT_FALSE(fs::exists(folder)) << "nothing is made before the first copy";
    ASSERT_TRUE(store.save("/docs/SKILL.md", "caf\xC3\xA9 \xE4\xB8\xAD\r\n", 1700000000, "3:00"));
    ASSERT_TRUE(store.save("/docs/SKILL.md", "second", 1700000001, ""));
    copy = copy_of(store);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(copy), 0600u);
    const auto data = nlohmann::json::parse(read_text(copy));
    EXPECT_EQ(data["text"], "second");
    EXPECT_EQ(data["path"], "/docs/SKILL.md");
    // Two saves have run by now, so a temporary file left by either would show up here under
    // another ending.
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename();
      EXPECT_TRUE(name.ends_with(".json") || name.ends_with(".lock")) << "left over: " << name;
    }
    store.drop();
    EXPECT_FALSE(fs::exists(copy));
    // Saving again after drop() shows that the store is still usable, and gives the destructor a
    // copy to remove.
    ASSERT_TRUE(store.save(std::nullopt, "untitled text", 1700000002, ""));
  }
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(Recovery, OnlyCopiesOfEndedProgramsAreOfferedAndEachToOneProgram) {
  // Stays in scope to the end of the test, so its copy counts as in use during each check below.
  RecoveryStore live(folder);
  ASSERT_TRUE(live.save("/a.md", "still typing", 100, ""));
  // The work calls _exit itself: returning would destroy `dead`, and a store's destructor removes
  // its copy, leaving nothing to offer.
  in_a_program_that_dies([&] {
    RecoveryStore dead(folder);
    (void)dead.save("/b.md", "older", 200, "");
    ::_exit(0);
  });
  in_a_program_that_dies([&] {
    RecoveryStore dead(folder);
    (void)dead.save(std::nullopt, "newest, untitled", 300, "");
    ::_exit(0);
  });

  RecoveryStore next(folder);
  const auto offered = next.orphans();
  ASSERT_EQ(offered.size(), 2u) << "the live program's copy is not a crash";
  // Newest first by the saved time: 300 comes before 200, and the live copy at 100 is absent.
  EXPECT_EQ(offered[0].text, "newest, untitled");
  EXPECT_FALSE(offered[0].path);
  EXPECT_EQ(offered[1].path, "/b.md");
  EXPECT_EQ(next.orphans().size(), 2u) << "asking again gives the same";
  EXPECT_FALSE(live.discard(offered[0].id)) << "a copy claimed by another program";

  // A third program started meanwhile does not offer what the second one offers.
  in_a_program_that_dies([&] {
    RecoveryStore third(folder);
    ::_exit(third.orphans().empty() ? 0 : 1);
  });

  // Discarding deletes the file and forgets the id, so a second try returns false, as does an id
  // that was never offered. Of the two offers, one remains.
  ASSERT_TRUE(next.discard(offered[0].id));
  EXPECT_FALSE(fs::exists(fs::path(folder) / (offered[0].id + ".json")));
  EXPECT_FALSE(next.discard(offered[0].id));
  EXPECT_FALSE(next.discard("../../etc/passwd"));
  EXPECT_EQ(next.orphans().size(), 1u);
}

TEST_F(Recovery, ForeignCorruptAndLinkedFilesArePassedOver) {
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  const fs::path dir(folder);
  // Well formed as a copy, so only the link pointing to it can be the reason it is passed over.
  write_text(tmp.path() / "secret.json", R"({"version":1,"path":null,"time":5,"text":"outside"})");
  fs::create_symlink(tmp.path() / "secret.json", dir / "s1-link.json");
  write_text(dir / "s2-broken.json", R"({"version":1,"path":nul)");
  write_text(dir / "s3-wrong.json", R"({"version":2,"path":null,"time":5,"text":"x"})");
  // The path must be a string or null; a number rules the copy out even though the JSON parses.
  write_text(dir / "s4-types.json", R"({"version":1,"path":7,"time":5,"text":"x"})");
  write_text(dir / "notes.txt", "not ours");
  // Its content would be accepted; the space and "!" in the name are what rule it out.
  write_text(dir / "bad name!.json", R"({"version":1,"path":null,"time":5,"text":"x"})");
  fs::create_directory(dir / "s5-dir.json");
  write_text(dir / "s6-good.json", R"({"version":1,"path":"/x.md","time":5,"text":"kept"})");
  // A copy that others may write could have been put there to aim a save.
  for (const char* name : {"s7-group.json", "s8-others.json"}) {
    write_text(dir / name, R"({"version":1,"path":"/etc/passwd","time":5,"text":"x"})");
    // The character at index 1 picks the case: "s7-group.json" gains group write, "s8-others.json"
    // gains write for others. `add` leaves the other permission bits as they were.
    fs::permissions(dir / name, name[1] == '7' ? fs::perms::group_write : fs::perms::others_write,
                    fs::perm_options::add);
  }

  RecoveryStore store(folder);
  const auto offered = store.orphans();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].id, "s6-good");
  EXPECT_EQ(offered[0].text, "kept");
  // 51 is the byte length of the JSON written to secret.json above, so a truncated or rewritten
  // target would fail.
  EXPECT_EQ(read_text(tmp.path() / "secret.json").size(), 51u) << "the link's target untouched";
}

TEST_F(Recovery, AFolderOthersCanEnterIsMadePrivateAndALinkIsRefused) {
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::all);
  RecoveryStore store(folder);
  // The folder starts at 0777; a successful save must also have narrowed it to 0700.
  ASSERT_TRUE(store.save(std::nullopt, "x", 1, ""));
  EXPECT_EQ(mode_of(folder), 0700u);

  const std::string linked = (tmp.path() / "linked").string();
  fs::create_directory(tmp.path() / "elsewhere");
  fs::create_directory_symlink(tmp.path() / "elsewhere", linked);
  // The link leads to an existing, writable directory, so the save fails because of the link
  // itself, and the empty target shows that nothing was written through it.
  RecoveryStore through_link(linked);
  EXPECT_FALSE(through_link.save(std::nullopt, "x", 1, ""));
  EXPECT_TRUE(fs::is_empty(tmp.path() / "elsewhere"));
}

TEST_F(Recovery, TheFolderFollowsXdgStateHome) {
  {
    ScopedEnv state("XDG_STATE_HOME", (tmp.path() / "s").c_str());
    EXPECT_EQ(*RecoveryStore::default_folder(),
              (tmp.path() / "s/app.penrook.PenRook/recovery").string());
  }
  // A relative value is ignored, and the folder falls back to .local/state under HOME.
  ScopedEnv relative("XDG_STATE_HOME", "relative/state");
  ScopedEnv home("HOME", tmp.str().c_str());
  EXPECT_EQ(*RecoveryStore::default_folder(),
            tmp.str() + "/.local/state/app.penrook.PenRook/recovery");
}

}  // namespace
}  // namespace penrook
