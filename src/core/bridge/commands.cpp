// The command table: the commands, looked up by exact name, their
// arguments decoded before they run, their results handed back as compact JSON text.
#include "core/bridge/commands.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <span>

#include "core/app/url_opener.h"
#include "core/base/byte_escape.h"
#include "core/base/json_text.h"
#include "core/base/translation.h"
#include "core/bridge/arguments.h"
#include "core/files/documents.h"
#include "core/files/file_io.h"
#include "core/files/file_replace.h"
#include "core/frontmatter/field_description.h"
#include "core/frontmatter/frontmatter_write.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/menu/open_recent.h"
#include "core/menu/spelling.h"
#include "core/platform/window_spec.h"
#include "core/settings/settings.h"
#include "core/settings/skill_folder_settings.h"
#include "core/settings/spelling_words.h"
#include "core/settings/ui_state.h"
#include "core/skills/installed_skills.h"
#include "core/skills/new_skill.h"
#include "core/skills/skill_actions.h"
#include "core/skills/skill_archive.h"
#include "core/skills/skill_catalogue.h"
#include "core/skills/skill_folders.h"
#include "core/skills/skill_install.h"
#include "core/skills/skill_lint.h"
#include "core/skills/skill_scan.h"

namespace penrook {

namespace {

using Handler = Result<std::string> (*)(CommandContext&, DecodedArgs&);

struct Command {
  std::string_view name;
  std::span<const ArgSpec> args;
  Handler run;
};

const std::string kNull = "null";

Result<std::string> null_or(const Status& status) {
  if (!status) return Error{status.error()};
  return kNull;
}

constexpr ArgSpec kPathArg[] = {{"path", ArgType::kText}};
constexpr ArgSpec kWriteFileArgs[] = {
    {"path", ArgType::kText}, {"contents", ArgType::kText}, {"overwrite", ArgType::kOptionalFlag}};
constexpr ArgSpec kWatchArg[] = {{"path", ArgType::kOptionalText}};
constexpr ArgSpec kWatchFolderArg[] = {{"dir", ArgType::kOptionalText}};
constexpr ArgSpec kLabelArg[] = {{"label", ArgType::kText}};
constexpr ArgSpec kWordArg[] = {{"word", ArgType::kText}};
constexpr ArgSpec kAcceptArgs[] = {{"path", ArgType::kText}, {"stamp", ArgType::kText}};
constexpr ArgSpec kRecoverySaveArgs[] = {{"path", ArgType::kOptionalText},
                                         {"text", ArgType::kText}};
constexpr ArgSpec kIdArg[] = {{"id", ArgType::kText}};
constexpr ArgSpec kWriteBinaryArgs[] = {{"path", ArgType::kText}, {"data", ArgType::kByteList}};
constexpr ArgSpec kUrlArg[] = {{"url", ArgType::kText}};
constexpr ArgSpec kSettingsArg[] = {{"settings", ArgType::kSettings}};
constexpr ArgSpec kScanArgs[] = {{"roots", ArgType::kTextList}, {"stream", ArgType::kOptionalText}};
constexpr ArgSpec kInstallArgs[] = {{"dir", ArgType::kText},
                                    {"name", ArgType::kText},
                                    {"replace", ArgType::kOptionalFlag},
                                    {"to", ArgType::kOptionalText}};
constexpr ArgSpec kToArg[] = {{"to", ArgType::kOptionalText}};
constexpr ArgSpec kIdsArg[] = {{"ids", ArgType::kTextList}};
constexpr ArgSpec kBudgetArg[] = {{"budget", ArgType::kCount}};
constexpr ArgSpec kPathsArg[] = {{"paths", ArgType::kTextList}};
constexpr ArgSpec kDirArg[] = {{"dir", ArgType::kText}};
constexpr ArgSpec kUninstallArgs[] = {
    {"name", ArgType::kText}, {"escaped", ArgType::kOptionalFlag}, {"to", ArgType::kOptionalText}};
constexpr ArgSpec kSkillPathsArgs[] = {{"dir", ArgType::kText}, {"paths", ArgType::kTextList}};
constexpr ArgSpec kCreateSkillArgs[] = {
    {"parent", ArgType::kText}, {"name", ArgType::kText}, {"description", ArgType::kText}};
constexpr ArgSpec kExportZipArgs[] = {{"dir", ArgType::kText}, {"path", ArgType::kText}};
constexpr ArgSpec kTextArg[] = {{"text", ArgType::kText}};
constexpr ArgSpec kFrontmatterEditArgs[] = {{"text", ArgType::kText},
                                            {"name", ArgType::kOptionalText},
                                            {"description", ArgType::kOptionalText}};
constexpr ArgSpec kLintTextArgs[] = {{"text", ArgType::kText},
                                     {"folder", ArgType::kOptionalText},
                                     {"name", ArgType::kOptionalText},
                                     {"description", ArgType::kOptionalText}};
constexpr ArgSpec kDarkModeArg[] = {{"dark_mode", ArgType::kFlag}};
constexpr ArgSpec kWidthArg[] = {{"width", ArgType::kCount}};
constexpr ArgSpec kLastDocumentArgs[] = {{"path", ArgType::kOptionalText},
                                         {"markdown", ArgType::kOptionalFlag},
                                         {"caret", ArgType::kCount},
                                         {"column", ArgType::kCount},
                                         {"scroll", ArgType::kCount}};

// What is read is what the document now knows of the file.
Result<std::string> read_file(CommandContext& context, DecodedArgs& args) {
  auto content = read_document(args.text(0));
  if (!content) return Error{content.error()};
  if (context.watch) context.watch->saw(args.text(0), stamp_of(*content));
  return json::quote(*content);
}

// A skill was made or its SKILL.md written: windows that list skills (the settings
// window) catalogue their folders again rather than show a stale list.
void tell_skills_changed(CommandContext& context, const std::string& path) {
  context.shell.emit("skills-changed", json::text({{"path", path}}));
}

// A save never replaces content that PenRook has not seen: just before the rename, the
// file must still hold what was last read or written there (or be gone: then nothing
// is overwritten), unless the caller says to overwrite (the user chose so).
Result<std::string> write_file(CommandContext& context, DecodedArgs& args) {
  const std::string& path = args.text(0);
  const std::string& contents = args.text(1);
  ReplaceCheck unchanged;
  if (context.watch && !args.flag(2)) {
    if (auto seen = context.watch->seen(path)) {
      unchanged = [expected = *seen](const std::string& target) -> Status {
        auto now = read_file_stamp(target);
        if (now && now->exists && *now != expected) return Error{std::string(kChangedOnDiskText)};
        return {};
      };
    }
  }
  Status written =
      replace_file(path, contents.data(), contents.size(), system_replace_steps(), unchanged);
  if (!written) return Error{written.error()};
  if (context.watch) context.watch->saw(path, stamp_of(contents));
  if (std::filesystem::path(path).filename() == "SKILL.md") tell_skills_changed(context, path);
  return kNull;
}

Result<std::string> write_binary(CommandContext&, DecodedArgs& args) {
  return null_or(write_whole_file(args.text(0), args.bytes(1)));
}

// The editor's document is bound to this file (or to none): watch it for others' changes.
Result<std::string> watch_file(CommandContext& context, DecodedArgs& args) {
  std::optional<std::string>& path = args.optional_text(0);
  if (path && path->empty()) path.reset();
  if (context.watch) context.watch->bind(path);
  context.shell.watch_file(path);
  return kNull;
}

Result<std::string> watch_folder(CommandContext& context, DecodedArgs& args) {
  std::optional<std::string>& dir = args.optional_text(0);
  if (dir && dir->empty()) dir.reset();
  context.shell.watch_folder(dir);
  return kNull;
}

// A page closes its own window on Escape. Only the windows that hold nothing to lose
// may be closed so: the editor window goes through its unsaved-changes question.
Result<std::string> close_window(CommandContext& context, DecodedArgs& args) {
  const std::string& label = args.text(0);
  if (label != window_label::kSettings && label != window_label::kAbout)
    return Error{_("This window cannot be closed from its page: ") + label};
  if (!context.shell.has_window(label)) return kNull;
  return null_or(context.shell.close_window(label));
}

// The user's own dictionary, one list for every spelling language.
Result<std::string> get_spelling_words(CommandContext&, DecodedArgs&) {
  return json::text(load_spelling_words());
}

// The language spelling is checked in now: the stored choice, else the one the
// Spelling menu starts with.
Result<std::string> get_spelling_language(CommandContext& context, DecodedArgs&) {
  return json::quote(
      chosen_language(load_ui_state().spell_language, context.shell.spelling_languages()));
}

Result<std::string> run_add_spelling_word(CommandContext&, DecodedArgs& args) {
  return null_or(add_spelling_word(args.text(0)));
}

// The user has seen the file's content `stamp` (Keep Mine, a recovered document): a
// save may replace that content, and only that.
Result<std::string> accept_disk_version(CommandContext& context, DecodedArgs& args) {
  FileStamp stamp;
  if (!parse_stamp(args.text(1), stamp)) return Error{"not a file stamp: " + args.text(1)};
  if (context.watch) context.watch->saw(args.text(0), stamp);
  return kNull;
}

Result<RecoveryStore*> recovery_store(CommandContext& context) {
  if (!context.recovery) return Error{"no folder for recovery copies could be found"};
  return context.recovery;
}

Result<std::string> recovery_save(CommandContext& context, DecodedArgs& args) {
  auto store = recovery_store(context);
  if (!store) return Error{store.error()};
  const std::optional<std::string>& path = args.optional_text(0);
  std::string stamp;
  if (path && context.watch)
    if (auto seen = context.watch->seen(*path)) stamp = stamp_text(*seen);
  return null_or((*store)->save(path, args.text(1), std::time(nullptr), stamp));
}

Result<std::string> recovery_drop(CommandContext& context, DecodedArgs&) {
  if (context.recovery) context.recovery->drop();
  return kNull;
}

// The copies that programs which ended without cleaning up left behind, newest first,
// each with whether its file is still there and whether it changed since the copy's text
// was based on it. The stamp handed back is the version a save may replace: a copy
// without a readable one was based on no file, so that any file there now counts as an
// outside change and the first save asks before it overwrites.
Result<std::string> recovery_orphans(CommandContext& context, DecodedArgs&) {
  if (!context.recovery) return std::string("[]");
  json::Value out = json::Value::array();
  for (const RecoveryCopy& copy : context.recovery->orphans()) {
    auto there = copy.path ? read_file_stamp(*copy.path) : Result<FileStamp>(FileStamp{});
    const bool exists = there && there->exists;
    FileStamp based;
    if (!parse_stamp(copy.stamp, based)) based = FileStamp{};
    out.push_back({{"id", copy.id},
                   {"path", copy.path ? json::Value(*copy.path) : json::Value(nullptr)},
                   {"exists", exists},
                   {"changed", exists && *there != based},
                   {"time", copy.time},
                   {"stamp", stamp_text(based)},
                   {"text", copy.text}});
  }
  return json::text(out);
}

Result<std::string> recovery_discard(CommandContext& context, DecodedArgs& args) {
  auto store = recovery_store(context);
  if (!store) return Error{store.error()};
  return null_or((*store)->discard(args.text(0)));
}

Result<std::string> take_pending_file(CommandContext& context, DecodedArgs&) {
  auto path = context.pending.take();
  if (!path) return kNull;
  return json::quote(*path);
}

Result<std::string> run_add_recent(CommandContext& context, DecodedArgs& args) {
  return null_or(add_recent(context.shell, args.text(0)));
}

Result<std::string> open_external(CommandContext& context, DecodedArgs& args) {
  const std::string& url = args.text(0);
  if (!is_web_url(url)) return Error{refused_url_text(url)};
  context.shell.open_url(url);
  return kNull;
}

Result<std::string> get_settings(CommandContext&, DecodedArgs&) {
  return settings_to_json(load_settings());
}

Result<std::string> set_settings(CommandContext&, DecodedArgs& args) {
  return null_or(save_settings(args.settings(0)));
}

// The editor's look and place across runs, kept apart from the settings. The last
// document is given only while it is still a file to open, so that a start after it
// was deleted or moved is an empty one, without a failed read.
Result<std::string> get_ui_state(CommandContext&, DecodedArgs&) {
  UiState state = load_ui_state();
  if (state.last_document) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(state.last_document->path, ec))
      state.last_document.reset();
  }
  return ui_state_to_json(state);
}

Result<std::string> set_outline_width(CommandContext&, DecodedArgs& args) {
  UiState state = load_ui_state();
  state.outline_width = args.count(0);
  return null_or(save_ui_state(state));
}

// The document the editor shows and where in it the user is; no path: none (a new
// document), so that the next start is an empty one.
Result<std::string> set_last_document(CommandContext&, DecodedArgs& args) {
  UiState state = load_ui_state();
  const std::optional<std::string>& path = args.optional_text(0);
  if (path && !path->empty())
    state.last_document = LastDocument{.path = *path,
                                       .markdown = args.flag(1),
                                       .caret = args.count(2),
                                       .column = args.count(3),
                                       .scroll = args.count(4)};
  else if (!state.last_document)
    return kNull;  // nothing to forget: the state file is not made for it
  else
    state.last_document.reset();
  return null_or(save_ui_state(state));
}

// The choice shows in the windows' own parts and in every open page at once, stored or
// not. The pages hear of it after the save, so that a page that asks for the stored
// choice once it has heard gets the new one.
Result<std::string> set_dark_mode(CommandContext& context, DecodedArgs& args) {
  const bool dark = args.flag(0);
  context.shell.use_dark_theme(dark);
  UiState state = load_ui_state();
  state.dark_mode = dark;
  const Status saved = save_ui_state(state);
  context.shell.emit("set_dark_mode", dark ? "true" : "false");
  return null_or(saved);
}

// The whole list at once; each skill carries the problems that the skill checks find in
// its file. (A scan with "stream" is started by start_command.)
Result<std::string> run_scan_skills(CommandContext&, DecodedArgs& args) {
  return scanned_skills_to_json(scan_skills_checked(args.text_list(0)));
}

Result<std::string> cancel_skill_scan(CommandContext& context, DecodedArgs&) {
  if (context.scans) context.scans->cancel();
  return kNull;
}

// Install, remove and list act on one skills folder: `to` names it ("claude" when
// absent, "agents", or a project folder the user added); any other `to` is refused
// before anything is read or written.
Result<std::string> run_install_skill(CommandContext&, DecodedArgs& args) {
  auto folder = find_skill_folder(args.optional_text(3));
  if (!folder) return Error{folder.error()};
  return null_or(install_skill_into(*folder, args.text(0), args.text(1), args.flag(2)));
}

// With "escaped", the name is an entry's name as list_installed_skills wrote it, so an
// entry whose name is not UTF-8 is removed by its exact bytes.
Result<std::string> run_uninstall_skill(CommandContext&, DecodedArgs& args) {
  auto folder = find_skill_folder(args.optional_text(2));
  if (!folder) return Error{folder.error()};
  if (!args.flag(1)) return null_or(uninstall_skill_from(*folder, args.text(0)));
  const auto name = unescape_bytes(args.text(0));
  if (!name) return Error{_("Invalid skill name.")};
  return null_or(uninstall_skill_from(*folder, *name));
}

// The skill author's tools: the checks of a skill folder, the existence of the files
// that a document's links name, a new skill, and a skill packed as a ZIP archive.
Result<std::string> lint_skill(CommandContext&, DecodedArgs& args) {
  auto problems = lint_skill_folder(args.text(0));
  if (!problems) return Error{problems.error()};
  return skill_problems_to_json(*problems);
}

// The rules about a skill's text, for the pages and for other tools: its frontmatter as
// read, the bar's edits written into it, Repair, and the checks of a text that is not
// saved yet. Besides the values as read, the editor takes the block's own text
// ("block_text": everything before the body), its content between the markers, and the
// description as its field shows it.
Result<std::string> frontmatter_read(CommandContext&, DecodedArgs& args) {
  const std::string& text = args.text(0);
  const SkillFrontmatter fm = read_skill_frontmatter(text);
  json::Value error = nullptr;
  if (fm.yaml_error) error = {{"line", fm.yaml_error->line}, {"message", fm.yaml_error->message}};
  const auto block = find_frontmatter_block(text);
  const std::string_view all = text;
  return json::text({
      {"block", fm.has_block},
      {"valid_yaml", fm.valid_yaml()},
      {"name", fm.name},
      {"description", fm.description},
      {"lenient", fm.lenient},
      {"error", error},
      {"other_keys", fm.other_keys},
      {"block_text", block ? all.substr(0, block->body_at) : ""},
      {"content", block ? all.substr(block->content_at, block->content_size) : ""},
      {"field_description", field_description(text, fm)},
  });
}

FrontmatterValues given_values(DecodedArgs& args) {
  return {args.optional_text(1), args.optional_text(2)};
}

Result<std::string> frontmatter_edit(CommandContext&, DecodedArgs& args) {
  auto text = write_frontmatter_values(args.text(0), given_values(args));
  if (!text) return Error{text.error()};
  return json::quote(*text);
}

Result<std::string> frontmatter_repair(CommandContext&, DecodedArgs& args) {
  auto text = repair_frontmatter(args.text(0), given_values(args));
  if (!text) return Error{text.error()};
  return json::quote(*text);
}

// `folder` is the skill folder's path: its name is the one the skill's name must equal,
// and the links are looked up in it. Without it neither rule applies. A name or a
// description given is checked as the text would hold it once written in (as the
// bar's fields stand before a save); a value that cannot be written leaves the text.
Result<std::string> run_lint_skill_text(CommandContext&, DecodedArgs& args) {
  SkillPlace place;
  const std::optional<std::string>& folder = args.optional_text(1);
  if (folder && !folder->empty()) {
    std::string_view trimmed = *folder;
    while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
    if (const auto name = last_path_component(trimmed)) place.folder_name = std::string(*name);
    place.missing = [dir = *folder](const std::vector<std::string>& paths) {
      return missing_skill_files(dir, paths);
    };
  }
  const FrontmatterValues values{args.optional_text(2), args.optional_text(3)};
  if (values.name || values.description) {
    if (auto written = write_frontmatter_values(args.text(0), values)) {
      return skill_problems_to_json(lint_skill_text(*written, place));
    }
  }
  return skill_problems_to_json(lint_skill_text(args.text(0), place));
}

Result<std::string> run_missing_skill_files(CommandContext&, DecodedArgs& args) {
  return json::text(missing_skill_files(args.text(0), args.text_list(1)));
}

Result<std::string> run_create_skill(CommandContext& context, DecodedArgs& args) {
  auto path = create_skill(args.text(0), args.text(1), args.text(2));
  if (!path) return Error{path.error()};
  tell_skills_changed(context, *path);
  return json::quote(*path);
}

Result<std::string> run_export_skill_zip(CommandContext&, DecodedArgs& args) {
  auto summary = export_skill_zip(args.text(0), args.text(1));
  if (!summary) return Error{summary.error()};
  return archive_summary_to_json(*summary);
}

// One folder's entries; "same_name" looks through every skills folder.
Result<std::string> run_list_installed_skills(CommandContext&, DecodedArgs& args) {
  auto folder = find_skill_folder(args.optional_text(0));
  if (!folder) return Error{folder.error()};
  auto folders = skill_folders(load_skill_folder_settings());
  if (!folders) return Error{folders.error()};
  std::vector<FolderEntries> everywhere;
  for (const SkillFolder& f : *folders)
    everywhere.push_back({f.path, list_installed_skills(f.path)});
  for (const FolderEntries& listed : everywhere)
    if (listed.folder == folder->path)
      return installed_to_json(folder->path, listed.entries, everywhere);
  return installed_to_json(folder->path, list_installed_skills(folder->path), everywhere);
}

Result<std::string> run_list_skill_folders(CommandContext&, DecodedArgs&) {
  const SkillFolderSettings settings = load_skill_folder_settings();
  auto folders = skill_folders(settings);
  if (!folders) return Error{folders.error()};
  return skill_folders_to_json(*folders, settings);
}

Result<std::string> run_add_skill_folder(CommandContext& context, DecodedArgs& args) {
  auto added = add_skill_folder(args.text(0));
  if (!added) return Error{added.error()};
  return run_list_skill_folders(context, args);
}

Result<std::string> run_remove_skill_folder(CommandContext&, DecodedArgs& args) {
  return null_or(remove_skill_folder(args.text(0)));
}

// The folders that Install on a card installs into, by id; ids of no folder are dropped.
Result<std::string> set_default_skill_folders(CommandContext&, DecodedArgs& args) {
  SkillFolderSettings settings = load_skill_folder_settings();
  auto folders = skill_folders(settings);
  if (!folders) return Error{folders.error()};
  settings.defaults.clear();
  for (const SkillFolder& f : *folders)
    if (std::find(args.text_list(0).begin(), args.text_list(0).end(), f.id) !=
        args.text_list(0).end())
      settings.defaults.push_back(f.id);
  return null_or(save_skill_folder_settings(settings));
}

Result<std::string> get_listing_budget(CommandContext&, DecodedArgs&) {
  return std::to_string(load_skill_folder_settings().listing_budget);
}

Result<std::string> set_listing_budget(CommandContext&, DecodedArgs& args) {
  SkillFolderSettings settings = load_skill_folder_settings();
  settings.listing_budget = args.count(0);
  return null_or(save_skill_folder_settings(settings));
}

// The folders each path leads to, every link resolved; null where a path leads nowhere.
// The settings page matches a skill's folder with the folder a link leads to by them.
Result<std::string> real_paths(CommandContext&, DecodedArgs& args) {
  json::Value out = json::Value::array();
  for (const std::string& path : args.text_list(0)) {
    std::error_code ec;
    const auto real =
        has_nul(path) ? std::filesystem::path() : std::filesystem::canonical(path, ec);
    out.push_back(ec || real.empty() ? json::Value(nullptr) : json::Value(real.string()));
  }
  return json::text(out);
}

Result<std::string> run_open_skill(CommandContext& context, DecodedArgs& args) {
  return null_or(open_skill_in_editor(context.shell, args.text(0)));
}

Result<std::string> run_show_in_files(CommandContext& context, DecodedArgs& args) {
  return null_or(show_skill_folder(context.shell, args.text(0)));
}

const std::array<Command, 45> kCommands = {{
    {"read_file", kPathArg, read_file},
    {"write_file", kWriteFileArgs, write_file},
    {"write_binary", kWriteBinaryArgs, write_binary},
    {"take_pending_file", {}, take_pending_file},
    {"add_recent", kPathArg, run_add_recent},
    {"open_external", kUrlArg, open_external},
    {"get_settings", {}, get_settings},
    {"set_settings", kSettingsArg, set_settings},
    {"get_ui_state", {}, get_ui_state},
    {"set_dark_mode", kDarkModeArg, set_dark_mode},
    {"set_outline_width", kWidthArg, set_outline_width},
    {"set_last_document", kLastDocumentArgs, set_last_document},
    {"scan_skills", kScanArgs, run_scan_skills},
    {"cancel_skill_scan", {}, cancel_skill_scan},
    {"install_skill", kInstallArgs, run_install_skill},
    {"uninstall_skill", kUninstallArgs, run_uninstall_skill},
    {"lint_skill", kDirArg, lint_skill},
    {"lint_skill_text", kLintTextArgs, run_lint_skill_text},
    {"frontmatter_read", kTextArg, frontmatter_read},
    {"frontmatter_edit", kFrontmatterEditArgs, frontmatter_edit},
    {"frontmatter_repair", kFrontmatterEditArgs, frontmatter_repair},
    {"missing_skill_files", kSkillPathsArgs, run_missing_skill_files},
    {"create_skill", kCreateSkillArgs, run_create_skill},
    {"export_skill_zip", kExportZipArgs, run_export_skill_zip},
    {"list_installed_skills", kToArg, run_list_installed_skills},
    {"list_skill_folders", {}, run_list_skill_folders},
    {"add_skill_folder", kPathArg, run_add_skill_folder},
    {"remove_skill_folder", kPathArg, run_remove_skill_folder},
    {"set_default_skill_folders", kIdsArg, set_default_skill_folders},
    {"get_listing_budget", {}, get_listing_budget},
    {"set_listing_budget", kBudgetArg, set_listing_budget},
    {"real_paths", kPathsArg, real_paths},
    {"open_skill", kDirArg, run_open_skill},
    {"show_in_files", kDirArg, run_show_in_files},
    {"watch_file", kWatchArg, watch_file},
    {"watch_folder", kWatchFolderArg, watch_folder},
    {"close_window", kLabelArg, close_window},
    {"get_spelling_words", {}, get_spelling_words},
    {"get_spelling_language", {}, get_spelling_language},
    {"add_spelling_word", kWordArg, run_add_spelling_word},
    {"accept_disk_version", kAcceptArgs, accept_disk_version},
    {"recovery_save", kRecoverySaveArgs, recovery_save},
    {"recovery_drop", {}, recovery_drop},
    {"recovery_orphans", {}, recovery_orphans},
    {"recovery_discard", kIdArg, recovery_discard},
}};

}  // namespace

Result<std::string> run_command(CommandContext& context, std::string_view name,
                                std::string_view args_json) {
  try {
    for (const Command& command : kCommands) {
      if (command.name != name) continue;
      auto args = decode_arguments(command.name, command.args, args_json);
      if (!args) return Error{args.error()};
      return command.run(context, *args);
    }
    return Error{"unknown command '" + std::string(name) + "'"};
  } catch (const std::bad_alloc&) {
    return Error{"command '" + std::string(name) + "' failed: out of memory"};
  } catch (const std::exception& e) {
    return Error{"command '" + std::string(name) + "' failed: " + e.what()};
  } catch (...) {
    return Error{"command '" + std::string(name) + "' failed"};
  }
}

namespace {

// The work of scan_skills and lint_skill for a thread of their own, or nothing when the
// arguments are wrong (run_command then gives the error at once).
std::optional<BackgroundCommands::Work> background_work(std::string_view name,
                                                        std::string_view args_json) {
  if (name == "scan_skills") {
    auto args = decode_arguments(name, kScanArgs, args_json);
    if (!args) return std::nullopt;
    return [roots = args->text_list(0)](const std::atomic<bool>& stop) -> Result<std::string> {
      std::vector<ScannedSkill> found;
      scan_skill_stream(
          roots, {},
          [&found](std::vector<ScannedSkill>&& batch) {
            found.insert(found.end(), std::make_move_iterator(batch.begin()),
                         std::make_move_iterator(batch.end()));
          },
          &stop);
      sort_scanned_skills(found);
      return scanned_skills_to_json(found);
    };
  }
  if (name == "lint_skill") {
    auto args = decode_arguments(name, kDirArg, args_json);
    if (!args) return std::nullopt;
    return [dir = args->text(0)](const std::atomic<bool>&) -> Result<std::string> {
      auto problems = lint_skill_folder(dir);
      if (!problems) return Error{problems.error()};
      return skill_problems_to_json(*problems);
    };
  }
  return std::nullopt;
}

}  // namespace

void start_command(CommandContext& context, std::string_view name, std::string_view args_json,
                   CommandReply reply) {
  if (name == "scan_skills" && context.scans) {
    try {
      auto args = decode_arguments(name, kScanArgs, args_json);
      if (args && args->optional_text(1)) {
        context.scans->start(args->text_list(0), *args->optional_text(1), reply);
        return;
      }
    } catch (const std::exception&) {
      // No thread to scan on: answered below as the one-answer command.
    }
  }
  if (context.background && (name == "scan_skills" || name == "lint_skill")) {
    try {
      if (auto work = background_work(name, args_json)) {
        context.background->run(std::move(*work), reply);
        return;
      }
    } catch (const std::exception&) {
      // Answered below, on this thread.
    }
  }
  reply(run_command(context, name, args_json));
}

}  // namespace penrook
