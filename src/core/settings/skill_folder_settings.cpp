/*
 * Keeps the skill folder record as a JSON file next to the settings file, whose path it derives
 * from settings_file_path. Reading is lenient field by field: a damaged text gives the defaults,
 * and a field of the wrong form loses only itself. Saving writes the whole record and reports its
 * errors, while loading hides them behind the defaults.
 */
#include "core/settings/skill_folder_settings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/base/json_text.h"
#include "core/files/documents.h"
#include "core/files/file_io.h"
#include "core/files/file_replace.h"
#include "core/settings/settings.h"

namespace penrook {

namespace {

using Json = nlohmann::json;

// Collects into a local list and moves it over only at the end, so one item that is not a string
// leaves `out` untouched. The caller relies on this to keep the defaults.
bool read_texts(const Json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return false;
  std::vector<std::string> texts;
  for (const Json& item : value) {
    if (!item.is_string()) return false;
    texts.push_back(item.get<std::string>());
  }
  out = std::move(texts);
  return true;
}

}  // namespace

Result<std::filesystem::path> skill_folder_settings_path() {
  auto settings = settings_file_path();
  if (!settings) return Error{settings.error()};
  return settings->parent_path() / "skill_folders.json";
}

SkillFolderSettings load_skill_folder_settings() {
  auto path = skill_folder_settings_path();
  if (!path) return {};
  auto text = read_text_file(path->string());
  if (!text) return {};
  return parse_skill_folder_settings(*text);
}

Status save_skill_folder_settings(const SkillFolderSettings& settings) {
  auto path = skill_folder_settings_path();
  if (!path) return Error{path.error()};
  if (Status made = create_folders(path->parent_path().string()); !made) return made;
  const std::string text = skill_folder_settings_to_json(settings) + "\n";
  return replace_file(path->string(), text.data(), text.size(), system_replace_steps(), {});
}

SkillFolderSettings parse_skill_folder_settings(std::string_view json_text) {
  SkillFolderSettings out;
  // With exceptions off, malformed text gives a discarded value, which is not an object, so the
  // next line returns the defaults.
  const Json root = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return out;
  if (auto it = root.find("projects"); it != root.end()) {
    std::vector<std::string> projects;
    if (read_texts(*it, projects)) {
      // Only absolute paths, each once: the file may have been edited by hand.
      for (std::string& p : projects) {
        // For example ["/a", "b", "/a"] becomes ["/a"]: "b" is relative and the second "/a" is a
        // repeat. The order of first appearance is kept.
        if (!p.starts_with('/') || has_nul(p)) continue;
        if (std::find(out.projects.begin(), out.projects.end(), p) == out.projects.end())
          out.projects.push_back(std::move(p));
      }
    }
  }
  // The result is ignored on purpose, as a failed read leaves the default ids in place. An empty
  // list is a valid value and does replace them.
  if (auto it = root.find("defaults"); it != root.end()) read_texts(*it, out.defaults);
  // Negative numbers, fractions and values above 2147483647 keep the default of 8000. The bound is
  // tested on 64 bits before the narrowing cast, so a huge number cannot wrap round to a small
  // one.
  if (auto it = root.find("listing_budget");
      it != root.end() && it->is_number_unsigned() && it->get<std::uint64_t>() <= 2147483647) {
    out.listing_budget = static_cast<std::uint32_t>(it->get<std::uint64_t>());
  }
  return out;
}

std::string skill_folder_settings_to_json(const SkillFolderSettings& settings) {
  Json out = Json::object();
  out["projects"] = settings.projects;
  out["defaults"] = settings.defaults;
  out["listing_budget"] = settings.listing_budget;
  return json::sorted_text(out);
}

}  // namespace penrook
