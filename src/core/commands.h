// The command table between the pages and the native part: every command that a
// page may call, looked up by its exact name, its arguments decoded before it runs.
#pragma once

#include <string>
#include <string_view>

#include "core/document_watch.h"
#include "core/pending_file.h"
#include "core/recovery_store.h"
#include "core/result.h"
#include "core/shell.h"

namespace penrook {

struct CommandContext {
  Shell& shell;
  PendingFile& pending;
  // What the editor's document last saw of its file; without it, saves check nothing.
  DocumentWatch* watch = nullptr;
  // Where unsaved text is kept against a crash; without it, nothing is kept.
  RecoveryStore* recovery = nullptr;
};

// Runs the command `name` with the JSON text of its argument object (an empty text
// or "null" stands for no arguments). Returns the result as compact JSON text, or
// the command's error text. Never throws.
Result<std::string> run_command(CommandContext& context, std::string_view name,
                                std::string_view args_json);

}  // namespace penrook
