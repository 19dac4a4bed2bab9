// The command table between the pages and the native part: every command that a
// page may call, looked up by its exact name, its arguments decoded before it runs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/app/pending_file.h"
#include "core/base/result.h"
#include "core/bridge/background_commands.h"
#include "core/files/document_watch.h"
#include "core/files/recovery_store.h"
#include "core/platform/shell.h"
#include "core/skills/skill_scan_job.h"

namespace penrook {

struct CommandContext {
  Shell& shell;
  PendingFile& pending;
  // What the editor's document last saw of its file; without it, saves check nothing.
  DocumentWatch* watch = nullptr;
  // Where unsaved text is kept against a crash; without it, nothing is kept.
  RecoveryStore* recovery = nullptr;
  // Runs streamed skill scans; without it, a streamed scan answers at once, whole.
  SkillScans* scans = nullptr;
  // Runs the one-answer scan_skills and lint_skill off the main thread; without it they
  // answer at once, on the caller's thread.
  BackgroundCommands* background = nullptr;
};

// Runs the command `name` with the JSON text of its argument object (an empty text
// or "null" stands for no arguments). Returns the result as compact JSON text, or
// the command's error text. Never throws.
Result<std::string> run_command(CommandContext& context, std::string_view name,
                                std::string_view args_json);

// Runs the command as run_command does and hands its answer to `reply`: at once, except
// for a streamed scan (scan_skills with "stream"), whose answer comes later on the main
// thread, once the scan has ended or was cancelled, and for scan_skills and lint_skill
// with a BackgroundCommands, which answer on the main thread once done. Never throws.
using CommandReply = std::function<void(Result<std::string>)>;
void start_command(CommandContext& context, std::string_view name, std::string_view args_json,
                   CommandReply reply);

}  // namespace penrook
