// Helpers shared by the native suites: temporary folders and a recording shell.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/app/pending_file.h"
#include "core/base/result.h"
#include "core/bridge/commands.h"
#include "core/menu/menu_model.h"
#include "core/platform/shell.h"
#include "core/settings/settings.h"

namespace penrook::testing {

// A fresh folder below the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "penrook-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_text(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether file modes bind this process. Root (or anyone holding CAP_DAC_OVERRIDE)
// reads and writes a file whatever its mode; the test script runs the suites without
// that power, so the permission-denied cases run everywhere; run by hand with it,
// they fail rather than pass without checking anything.
inline bool file_permissions_bind() {
  TempDir dir;
  const auto probe = dir / "probe";
  write_text(probe, "x");
  std::filesystem::permissions(probe, std::filesystem::perms::none);
  const int fd = ::open(probe.c_str(), O_RDONLY);
  if (fd < 0) return true;
  ::close(fd);
  return false;
}

#define PENROOK_NEEDS_BINDING_PERMISSIONS()                               \
  if (!::penrook::testing::file_permissions_bind())                       \
  GTEST_FAIL() << "file permissions do not bind this process (root with " \
                  "CAP_DAC_OVERRIDE); scripts/test.sh runs the suites without it"

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Records every request the core makes of the shell.
class FakeShell : public Shell {
 public:
  struct Emitted {
    std::string event, payload;
  };
  std::vector<Emitted> emitted;
  std::vector<std::string> windows;  // labels of open windows
  std::vector<std::string> calls;    // "create:settings", "focus:about", "show:main", ...
  std::vector<MenuBar> bars;         // every installed bar, in order
  std::vector<std::string> opened_urls;
  std::vector<std::string> shown_folders;
  std::vector<std::optional<std::string>> watched;  // every watch_file, in order
  std::vector<std::string> languages;               // installed dictionaries, in menu order
  std::vector<std::string> spell_checking;          // every set_spell_checking: "on en_US"
  std::vector<bool> dark_themes;                    // every use_dark_theme, in order
  bool fail_menu = false;
  std::vector<std::optional<std::string>> watched_folders;

  void emit(std::string_view event, const std::string& payload_json) override {
    emitted.push_back({std::string(event), payload_json});
  }
  bool has_window(std::string_view label) override {
    for (auto& w : windows)
      if (w == label) return true;
    return false;
  }
  Status create_window(const WindowSpec& spec) override {
    calls.push_back("create:" + std::string(spec.label));
    windows.emplace_back(spec.label);
    return {};
  }
  Status show_window(std::string_view label) override { return record("show", label); }
  Status close_window(std::string_view label) override {
    std::erase(windows, std::string(label));
    return record("close", label);
  }
  Status focus_window(std::string_view label) override { return record("focus", label); }
  Status install_menu_bar(const MenuBar& bar) override {
    if (fail_menu) return Error{"menu bar refused"};
    bars.push_back(bar);
    return {};
  }
  void open_url(const std::string& url) override { opened_urls.push_back(url); }
  void show_folder(const std::string& dir) override { shown_folders.push_back(dir); }
  void watch_file(const std::optional<std::string>& path) override { watched.push_back(path); }
  void watch_folder(const std::optional<std::string>& dir) override {
    watched_folders.push_back(dir);
  }
  void use_dark_theme(bool dark) override { dark_themes.push_back(dark); }
  void post_to_main(std::function<void()> task) override { task(); }
  std::vector<std::string> spelling_languages() override { return languages; }
  void set_spell_checking(bool enabled, const std::string& language) override {
    spell_checking.push_back((enabled ? "on " : "off ") + language);
  }

 private:
  Status record(const char* what, std::string_view label) {
    calls.push_back(std::string(what) + ":" + std::string(label));
    if (!has_window(label) && std::string(what) != "close") return Error{"no such window"};
    return {};
  }
};

// Runs commands by name, as the page bridge does, against a recording shell.
struct CommandRunner {
  FakeShell shell;
  PendingFile pending;
  CommandContext context{shell, pending};

  Result<std::string> run(std::string_view name, std::string_view args) {
    return run_command(context, name, args);
  }
};

using Events = std::vector<std::pair<std::string, std::string>>;

// The events a fake shell was asked to emit, as (name, payload) pairs.
inline Events events(const FakeShell& shell) {
  Events out;
  for (const FakeShell::Emitted& e : shell.emitted) out.emplace_back(e.event, e.payload);
  return out;
}

// A fixture with a private home and settings folder ($HOME and $XDG_CONFIG_HOME point
// into a fresh folder) and a recording shell.
class PrivateSettingsTest : public ::testing::Test {
 protected:
  PrivateSettingsTest() { std::filesystem::create_directories(home_ / "config"); }

  std::filesystem::path settings_path() {
    Result<std::filesystem::path> p = settings_file_path();
    EXPECT_TRUE(p.ok());
    return p.ok() ? *p : std::filesystem::path{};
  }

  // The settings folder cannot be created while a plain file takes its name.
  void block_settings_folder() {
    std::filesystem::remove_all(settings_path().parent_path());
    write_text(settings_path().parent_path(), "not a folder");
  }

  TempDir home_;
  ScopedEnv home_env_{"HOME", home_.str().c_str()};
  ScopedEnv config_env_{"XDG_CONFIG_HOME", (home_.path() / "config").c_str()};
  FakeShell shell_;
};

// An xdg-open stand-in, alone on $PATH: the shell script `script` in `dir`/bin, which
// finds the file to write its findings to in $PENROOK_OUT. Both variables are
// restored with the object.
class FakeOpener {
 public:
  FakeOpener(const TempDir& dir, const std::filesystem::path& out, const std::string& script)
      : path_("PATH", install(dir, script).c_str()), out_("PENROOK_OUT", out.c_str()) {}

 private:
  static std::string install(const TempDir& dir, const std::string& script) {
    write_text(dir / "bin" / "xdg-open", "#!/bin/sh\n" + script);
    std::filesystem::permissions(dir / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    return (dir / "bin").string();
  }
  ScopedEnv path_, out_;
};

}  // namespace penrook::testing
