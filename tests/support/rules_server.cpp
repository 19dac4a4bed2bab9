// The core's rules for the page tests: reads one request a line on standard input,
// {"id": n, "command": "...", "args": {...}}, runs it through the bridge's own command
// table and writes one answer a line, {"id": n, "result": <json>} or
// {"id": n, "error": "text"}. Only the commands that read and write texts (and look up
// files) are served, so a page test's fake bridge gets the very rules the shell's
// bridge gives, and nothing that opens windows or changes settings.
#include <array>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/app/pending_file.h"
#include "core/bridge/commands.h"
#include "core/platform/shell.h"

namespace {

using penrook::Status;

// No windows, no events: nothing the served commands need.
class NoShell final : public penrook::Shell {
 public:
  void emit(std::string_view, const std::string&) override {}
  bool has_window(std::string_view) override { return false; }
  Status create_window(const penrook::WindowSpec&) override { return {}; }
  Status show_window(std::string_view) override { return {}; }
  Status close_window(std::string_view) override { return {}; }
  Status focus_window(std::string_view) override { return {}; }
  Status install_menu_bar(const penrook::MenuBar&) override { return {}; }
  void open_url(const std::string&) override {}
  void show_folder(const std::string&) override {}
  void use_dark_theme(bool) override {}
  void watch_file(const std::optional<std::string>&) override {}
  void post_to_main(std::function<void()> task) override { task(); }
};

constexpr std::array<std::string_view, 5> kServed = {"frontmatter_read", "frontmatter_edit",
                                                     "frontmatter_repair", "lint_skill_text",
                                                     "missing_skill_files"};

bool served(std::string_view name) {
  for (std::string_view s : kServed) {
    if (s == name) return true;
  }
  return false;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  NoShell shell;
  penrook::PendingFile pending;
  penrook::CommandContext context{shell, pending};
  std::string line;
  while (std::getline(std::cin, line)) {
    nlohmann::json answer;
    const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
      answer["id"] = nullptr;
      answer["error"] = "Not a JSON request.";
    } else {
      answer["id"] = request.value("id", nlohmann::json());
      const std::string name = request.value("command", std::string());
      if (!served(name)) {
        answer["error"] = "Not served here: " + name;
      } else {
        const std::string args = request.contains("args") ? request["args"].dump() : "null";
        auto result = penrook::run_command(context, name, args);
        if (result) {
          answer["result"] = nlohmann::json::parse(*result, nullptr, false);
        } else {
          answer["error"] = result.error();
        }
      }
    }
    std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n'
              << std::flush;
  }
  return 0;
}
