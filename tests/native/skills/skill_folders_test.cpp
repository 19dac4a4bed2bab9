// The skills folders through the bridge: each folder state installs, lists and removes
// as it should, only what the user chose is written, and nothing but skill links goes.
#include "core/skills/skill_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "test_support.h"

namespace penrook {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// Every test acts through bridge commands, with HOME and the settings folder inside one temporary
// folder. That lets the tests rewrite the skills folders freely and compare the whole tree before
// and after a call.
class SkillFolders : public ::testing::Test, protected testing::CommandRunner {
 protected:
  fs::path home() const { return tmp.path() / "home"; }
  fs::path claude() const { return home() / ".claude/skills"; }
  fs::path agents() const { return home() / ".agents/skills"; }
  fs::path src(const std::string& name) const { return tmp.path() / "src" / name; }

  // A skill folder `name` whose frontmatter calls it `skill_name` (none: no name line).
  std::string make_skill(const std::string& name, const std::string& skill_name = "") {
    // Without a skill_name the block still has a description, which gives a valid skill whose name
    // can only come from its folder.
    write_text(src(name) / "SKILL.md",
               "---\n" + (skill_name.empty() ? "" : "name: " + skill_name + "\n") +
                   "description: About " + name + ".\n---\n# Body\n");
    return src(name).string();
  }
  Result<std::string> install(const std::string& dir, const std::string& name,
                              const json& to = nullptr) {
    json args{{"dir", dir}, {"name", name}};
    // A null leaves the key out of the arguments altogether, so the command picks its own folder,
    // which the tests below show to be ~/.claude/skills. An empty string is different: it is sent
    // and refused.
    if (!to.is_null()) args["to"] = to;
    return run("install_skill", args.dump());
  }
  Result<std::string> uninstall(const std::string& name, const json& to = nullptr) {
    json args{{"name", name}};
    if (!to.is_null()) args["to"] = to;
    return run("uninstall_skill", args.dump());
  }
  json listed(const json& to = nullptr) {
    auto out = run("list_installed_skills", to.is_null() ? "{}" : json{{"to", to}}.dump());
    // A GoogleTest ASSERT needs a function that returns void, so a failure is recorded here and an
    // empty array returned.
    EXPECT_TRUE(out.ok()) << out.error();
    return out.ok() ? json::parse(*out) : json::array();
  }
  // Every path below the temporary folder with what it is, to show that nothing changed.
  std::string tree() {
    std::string out;
    // The iterator does not descend into linked folders by default, so a link to / or /etc adds
    // one line and not the whole system.
    for (auto it = fs::recursive_directory_iterator(tmp.path());
         it != fs::recursive_directory_iterator(); ++it) {
      out += it->path().string();
      // The target is part of the line, so a link changed to lead elsewhere shows up as a
      // difference. File contents are not compared.
      if (it->is_symlink()) out += " -> " + fs::read_symlink(it->path()).string();
      out += '\n';
    }
    return out;
  }

  TempDir tmp;
  ScopedEnv home_env{"HOME", (tmp.path() / "home").c_str()};
  ScopedEnv xdg{"XDG_CONFIG_HOME", (tmp.path() / "config").c_str()};
};

// ---- Install into each state of a skills folder -------------------------------------------

struct FolderCase {
  const char* label;
  std::function<void(const fs::path& tmp)> build;  // makes ~/.agents/skills in this state
  // May contain {tmp}, which the test replaces with the real temporary path, since that is not
  // known when the table is built.
  std::string error;                               // "" when the install succeeds
  // Null in the cases where the install is refused.
  const char* real_folder;                         // where the link then lies, below tmp
};

const FolderCase kFolderCases[] = {
    {"missing: made on the first install", [](auto&) {}, "", "home/.agents/skills"},
    {"a link into a dotfiles folder is followed",
     [](auto& t) {
       fs::create_directories(t / "dotfiles/agents-skills");
       fs::create_directories(t / "home/.agents");
       fs::create_directory_symlink(t / "dotfiles/agents-skills", t / "home/.agents/skills");
     },
     "", "dotfiles/agents-skills"},
    {"a relative link into dotfiles is followed too",
     [](auto& t) {
       fs::create_directories(t / "home/dotfiles/skills");
       fs::create_directories(t / "home/.agents");
       // A relative target starts from the folder that holds the link: from home/.agents,
       // ../dotfiles/skills leads to home/dotfiles/skills.
       fs::create_directory_symlink("../dotfiles/skills", t / "home/.agents/skills");
     },
     "", "home/dotfiles/skills"},
    {"a file where the folder should be",
     [](auto& t) { write_text(t / "home/.agents/skills", "x"); },
     "~/.agents/skills is a file, not a folder. Nothing was written.", nullptr},
    {"a link that leads nowhere",
     [](auto& t) {
       fs::create_directories(t / "home/.agents");
       fs::create_symlink(t / "gone", t / "home/.agents/skills");
     },
     "~/.agents/skills is a link to {tmp}/gone, which does not exist. Nothing was written.",
     nullptr},
    {"a link to the root folder",
     [](auto& t) {
       fs::create_directories(t / "home/.agents");
       fs::create_directory_symlink("/", t / "home/.agents/skills");
     },
     "~/.agents/skills leads to the root folder; PenRook does not install there.", nullptr},
    {"a link to /etc",
     [](auto& t) {
       fs::create_directories(t / "home/.agents");
       fs::create_directory_symlink("/etc", t / "home/.agents/skills");
     },
     "~/.agents/skills is a system folder (it leads to /etc); PenRook does not install or "
     "remove anything there.",
     nullptr},
    {"a link to the home folder itself",
     [](auto& t) {
       fs::create_directories(t / "home/.agents");
       // Seen from home/.agents this is home itself, so an install would put its links among the
       // user's own files.
       fs::create_directory_symlink("..", t / "home/.agents/skills");
     },
     "~/.agents/skills is the home folder itself (it leads to {tmp}/home); PenRook does not "
     "install or remove anything there.",
     nullptr},
};

TEST_F(SkillFolders, InstallIntoEachStateOfTheSharedFolder) {
  for (const FolderCase& c : kFolderCases) {
    SCOPED_TRACE(c.label);
    std::error_code ec;
    // Each case starts without the folders of the one before. remove_all deletes a symbolic link
    // and does not follow it, which matters after the cases that link to / and /etc.
    fs::remove_all(tmp.path() / "home", ec);
    fs::remove_all(tmp.path() / "dotfiles", ec);
    const std::string dir = make_skill("pdf");
    c.build(tmp.path());
    const std::string before = tree();
    // With no mask a new folder gets exactly the mode that the code asks for. Under the usual 022
    // even a requested 0777 would pass the 0755 check below.
    const mode_t old_mask = ::umask(0);
    auto result = install(dir, "pdf", "agents");
    ::umask(old_mask);
    if (!c.error.empty()) {
      std::string expected = c.error;
      if (auto at = expected.find("{tmp}"); at != std::string::npos)
        expected.replace(at, 5, tmp.str());
      EXPECT_EQ(result.error(), expected);
      EXPECT_EQ(tree(), before) << "nothing is written";
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error();
    const fs::path link = tmp.path() / c.real_folder / "pdf";
    // The link lies in the real folder behind any link at ~/.agents/skills, and that link has to
    // survive the install.
    EXPECT_EQ(fs::read_symlink(link), dir) << "an absolute link to the folder as given";
    EXPECT_EQ(fs::status(tmp.path() / c.real_folder).permissions(), fs::perms(0755));
    EXPECT_FALSE(fs::exists(claude())) << "only the folder asked for";
    EXPECT_EQ(listed("agents")[0]["real"], dir);
  }
}

TEST_F(SkillFolders, OnlyTheFoldersOfTheListAreWritten) {
  const std::string dir = make_skill("pdf");
  const fs::path project = tmp.path() / "repo/.claude/skills";
  // The last path is where the built-in Claude folder lies, yet it is refused too: a built-in
  // folder is addressed by its id, here claude, and not by its path.
  for (const std::string& to : {project.string(), std::string("/tmp"), std::string("elsewhere"),
                                std::string(""), (home() / ".claude/skills").string()}) {
    SCOPED_TRACE(to);
    EXPECT_EQ(install(dir, "pdf", to).error(),
              "\u201c" + to +
                  "\u201d is not one of PenRook's skills folders; add it in Settings first. "
                  "Nothing was written.");
    // The opening quotation mark takes three bytes in UTF-8, so this checks only that the message
    // begins with the quoted folder.
    EXPECT_EQ(uninstall("pdf", to).error().substr(0, 3), "\u201c");
    EXPECT_FALSE(run("list_installed_skills", json{{"to", to}}.dump()).ok());
  }
  EXPECT_FALSE(fs::exists(home())) << "no folder made for a refused install";
  EXPECT_FALSE(fs::exists(project));

  // Added, the project folder is a place to install into, and removing it from the list
  // leaves its links on disk.
  fs::create_directories(project);
  // The path is sent with a final slash and stored without one, as the id below shows. The new
  // folder goes to the end of the list.
  auto folders = run("add_skill_folder", json{{"path", project.string() + "/"}}.dump());
  ASSERT_TRUE(folders.ok()) << folders.error();
  const json added = json::parse(*folders).back();
  EXPECT_EQ(added["id"], project.string());
  EXPECT_EQ(added["agents"], json::array({"Claude Code"}));
  EXPECT_EQ(added["exists"], true);
  // The target also has a slash at the end and still has to match the stored id.
  ASSERT_EQ(*install(dir, "pdf", project.string() + "/"), "null");
  EXPECT_EQ(fs::read_symlink(project / "pdf"), dir);
  ASSERT_EQ(*run("remove_skill_folder", json{{"path", project.string()}}.dump()), "null");
  EXPECT_TRUE(fs::is_symlink(project / "pdf"));
  // Once off the list the folder is refused again, although it and its link are still on disk.
  EXPECT_FALSE(install(dir, "pdf", project.string()).ok());
}

TEST_F(SkillFolders, FolderListAndItsBadInput) {
  auto listed_folders = json::parse(*run("list_skill_folders", ""));
  // Both built-in folders are listed although neither exists yet; exists tells the two situations
  // apart.
  ASSERT_EQ(listed_folders.size(), 2u);
  EXPECT_EQ(listed_folders[0]["id"], "claude");
  EXPECT_EQ(listed_folders[0]["path"], claude().string());
  EXPECT_EQ(listed_folders[0]["exists"], false);
  EXPECT_EQ(listed_folders[1]["id"], "agents");
  EXPECT_EQ(listed_folders[1]["agents"].size(), 5u);
  EXPECT_EQ(listed_folders[1]["default"], true);

  write_text(tmp.path() / "file", "x");
  // Adding is refused for a path that could never be a target, so the error appears in Settings
  // and not at the first install. /etc/skills is judged by where it lies, whether or not it
  // exists.
  const std::pair<std::string, std::string> refused[] = {
      {(tmp.path() / "file").string(),
       "\u201c" + (tmp.path() / "file").string() + "\u201d is a file, not a folder."},
      {"relative/.claude/skills", "A skills folder must be an absolute path."},
      {"/etc/skills",
       "/etc/skills is a system folder; PenRook does not install or remove "
       "anything there."},
      {"/", "/ leads to the root folder; PenRook does not install there."},
      {claude().string(), "~/.claude/skills is always listed."},
  };
  for (const auto& [path, error] : refused) {
    EXPECT_EQ(run("add_skill_folder", json{{"path", path}}.dump()).error(), error) << path;
  }
  // None of the refused paths may have been stored.
  EXPECT_EQ(json::parse(*run("list_skill_folders", "")).size(), 2u);

  // An unknown id does not make the call fail. Setting the defaults replaces the earlier choice,
  // so claude, which is not named here, is no longer one.
  ASSERT_EQ(*run("set_default_skill_folders", R"({"ids":["agents","nothing"]})"), "null");
  EXPECT_EQ(json::parse(*run("list_skill_folders", ""))[0]["default"], false);
  // 8000 is the value while nothing has been set.
  EXPECT_EQ(*run("get_listing_budget", ""), "8000");
  ASSERT_EQ(*run("set_listing_budget", R"({"budget":12000})"), "null");
  EXPECT_EQ(*run("get_listing_budget", ""), "12000");
}

TEST_F(SkillFolders, NoWritePermissionIsSaidAndNothingIsWritten) {
  // The root user is not held back by mode bits, so the write below would succeed for root and the
  // expected error would not come.
  PENROOK_NEEDS_BINDING_PERMISSIONS();
  const std::string dir = make_skill("pdf");
  fs::create_directories(agents());
  fs::permissions(agents(), fs::perms(0555));
  EXPECT_EQ(install(dir, "pdf", "agents").error(),
            "Cannot write in ~/.agents/skills: Permission denied (os error 13)");
  // Write permission comes back first, so that anything found in the folder can still be deleted
  // with the temporary tree.
  fs::permissions(agents(), fs::perms(0755));
  EXPECT_TRUE(fs::is_empty(agents()));
}

// ---- What a folder holds, and the names agents see ---------------------------------------

TEST_F(SkillFolders, ListingShowsEveryEntryAndSameNames) {
  const std::string pdf_a = make_skill("pdf-a", "pdf"), pdf_b = make_skill("pdf-b", "pdf");
  const std::string plain = make_skill("plain");  // no name line: the folder's name
  fs::create_directories(claude());
  fs::create_directories(agents());
  fs::create_directory_symlink(pdf_a, claude() / "pdf");
  fs::create_directory_symlink(pdf_a, agents() / "pdf");  // the same skill twice: no clash
  // pdf_b is another folder whose frontmatter has the same name as pdf_a, which is a real clash.
  fs::create_directory_symlink(pdf_b, agents() / "pdf-copy");
  fs::create_directory_symlink(plain, claude() / "plain");
  fs::create_symlink(tmp.path() / "gone", claude() / "dangling");
  // The link leads to itself and can never be resolved. It is listed as dangling, like a link
  // whose target is gone.
  fs::create_symlink("loop", claude() / "loop");
  // src contains skill folders but no SKILL.md of its own, so the link is reported as no-skill.
  fs::create_directory_symlink(tmp.path() / "src", claude() / "not-a-skill");
  write_text(claude() / "copy/SKILL.md", "---\nname: pdf\n---\n");
  write_text(claude() / "notes.txt", "x");
  // The byte \xE9 is not valid UTF-8 here and cannot go into JSON as it is. The listing spells it
  // out as a backslash, x and two hex digits, so the entry is still shown.
  write_text(claude() / "caf\xE9/SKILL.md", "---\nname: caf\n---\n");

  const json claude_entries = listed();
  std::map<std::string, json> by_name;
  for (const json& e : claude_entries) by_name[e["name"]] = e;
  const std::string c = claude().string(), a = agents().string();
  struct Row {
    const char* name;
    const char* kind;
    json skill_name;
    json same_name;
  };
  // A name clashes only with entries that have a different real folder. claude/pdf and agents/pdf
  // both lead to pdf_a, so neither lists the other, while copy, a separate folder, lists all three
  // entries that use the name pdf. plain has no name line and its skill_name is null.
  const Row rows[] = {
      {"caf\\xE9", "folder", "caf", json::array()},
      {"copy", "folder", "pdf", json::array({c + "/pdf", a + "/pdf", a + "/pdf-copy"})},
      {"dangling", "dangling", nullptr, json::array()},
      {"loop", "dangling", nullptr, json::array()},
      {"not-a-skill", "no-skill", nullptr, json::array()},
      {"notes.txt", "other", nullptr, json::array()},
      {"pdf", "skill", "pdf", json::array({c + "/copy", a + "/pdf-copy"})},
      {"plain", "skill", nullptr, json::array()},
  };
  // Every entry of the folder must be listed, even a stray text file, so the counts have to agree.
  ASSERT_EQ(claude_entries.size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const json& e = by_name[row.name];
    EXPECT_EQ(e["kind"], row.kind);
    EXPECT_EQ(e["skill_name"], row.skill_name);
    EXPECT_EQ(e["same_name"], row.same_name);
  }
  EXPECT_EQ(by_name["pdf"]["description"], "About pdf-a.");
  EXPECT_EQ(by_name["pdf"]["real"], pdf_a);

  const json shared = listed("agents");
  ASSERT_EQ(shared.size(), 2u);
  // Clashes are looked for in both folders although only one was asked for. In pdf-copy's list
  // claude/pdf and agents/pdf both appear, because pdf_b differs from the pdf_a behind them.
  EXPECT_EQ(shared[0]["same_name"], json::array({c + "/copy", a + "/pdf-copy"}));
  EXPECT_EQ(shared[1]["same_name"], json::array({c + "/copy", c + "/pdf", a + "/pdf"}));
}

// ---- Remove ------------------------------------------------------------------------------

TEST_F(SkillFolders, RemoveTakesOnlySkillLinksAndLinksThatLeadNowhere) {
  const std::string dir = make_skill("pdf");
  fs::create_directories(claude());
  fs::create_directory_symlink(dir, claude() / "pdf");
  fs::create_symlink(tmp.path() / "gone", claude() / "dangling");
  fs::create_symlink("loop", claude() / "loop");
  // A link to a folder without a SKILL.md is something the user made for another purpose, so it
  // must not be removed.
  fs::create_directory_symlink("/usr/bin", claude() / "bin");
  fs::create_directory_symlink(tmp.path() / "src", claude() / "folder-link");
  // This leads to the skill file and not to its folder, so it does not count as a skill link.
  fs::create_symlink(dir + "/SKILL.md", claude() / "file-link");
  write_text(claude() / "copy/SKILL.md", "x");
  for (const char* name : {"pdf", "dangling", "loop"}) {
    EXPECT_EQ(*uninstall(name), "null") << name;
    // symlink_status looks at the link itself. Following it would report dangling and loop as
    // absent even before they were removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(claude() / name))) << name;
  }
  for (const std::string name : {"bin", "folder-link", "file-link", "copy"}) {
    EXPECT_EQ(uninstall(name).error(),
              "\u201c" + name + "\u201d is not a skill link; nothing was removed.");
    EXPECT_TRUE(fs::exists(fs::symlink_status(claude() / name))) << name;
  }
  // Only the link goes; the skill it led to keeps its files.
  EXPECT_TRUE(fs::exists(dir + "/SKILL.md"));
}

TEST_F(SkillFolders, AFolderNamedThroughItsOwnLinkKeepsTheLink) {
  const std::string dir = make_skill("pdf");
  fs::create_directories(claude());
  fs::create_directory_symlink(dir, claude() / "pdf");
  // With replace set, the old link would be deleted and a new one made that leads to itself, and
  // the way to the skill would be lost. Both spellings, with and without the final slash, have to
  // be recognised.
  for (const std::string& through : {(claude() / "pdf").string(), (claude() / "pdf/").string()}) {
    EXPECT_EQ(
        run("install_skill", json{{"dir", through}, {"name", "pdf"}, {"replace", true}}.dump())
            .error(),
        "The source folder " + through +
            " leads through 'pdf' in ~/.claude/skills itself; nothing was changed.");
    EXPECT_EQ(fs::read_symlink(claude() / "pdf"), dir);
  }
}

TEST_F(SkillFolders, InstallTakesOnlySkillFoldersUnderSafeNames) {
  const std::string dir = make_skill("pdf");
  fs::create_directories(src("no-skill"));
  // A name that begins with a hyphen could be taken for an option by command-line tools, and
  // control characters are refused too. Here the single dot is invalid as well.
  for (const std::string name : {"-", "-rf", ".", "a/b", "..", "x..y", "tab\there", ""})
    EXPECT_EQ(install(dir, name).error(), "Invalid skill name.") << name;
  EXPECT_EQ(install("/etc", "etc").error(),
            "/etc holds no SKILL.md; only a skill folder can be installed.");
  EXPECT_EQ(install(src("no-skill").string(), "x").error(),
            src("no-skill").string() + " holds no SKILL.md; only a skill folder can be installed.");
  // None of the refused calls may have made the skills folder.
  EXPECT_FALSE(fs::exists(home() / ".claude"));

  // A skills folder that is a link to / never gets a link, nor loses one.
  fs::create_directories(home() / ".claude");
  fs::create_directory_symlink("/", claude());
  EXPECT_EQ(install(dir, "pdf").error(),
            "~/.claude/skills leads to the root folder; PenRook does not install there.");
  // The root folder often has a bin that is itself a link, so the folder has to be refused before
  // the entry is looked at.
  EXPECT_EQ(uninstall("bin").error(),
            "~/.claude/skills leads to the root folder; PenRook does not install there.");
  // Checks the real root folder of the machine, without following a link that might be there.
  EXPECT_FALSE(fs::exists(fs::symlink_status("/pdf")));
}

}  // namespace
}  // namespace penrook
