// Recovery copies of unsaved text, so that a crash or a killed program loses no more
// than the last two seconds of typing. Each running PenRook keeps one copy of its
// document in a private folder (0700; files 0600, written whole by rename) and holds
// a lock on it while it lives; a copy whose lock is free belongs to a program that
// ended without cleaning up, and is offered at the next start. Two programs running at
// once never see each other's live copy as a crash.
//
// The store trusts nothing it finds: names that are not its own, links, files that are
// not regular or do not parse are passed over, never followed or run.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/base/unique_fd.h"

namespace penrook {

struct RecoveryCopy {
  std::string id;                   // the session that wrote it
  std::optional<std::string> path;  // the document's file; nothing for an untitled one
  std::string text;                 // the whole document as it would be saved
  std::int64_t time = 0;            // when it was written, in seconds since the epoch
  std::string stamp;                // what the document's file held when last seen, as text
};

class RecoveryStore {
 public:
  // Nothing is created until the first copy is saved.
  explicit RecoveryStore(std::string folder);
  // A clean end: this session's copy and lock go; claimed copies stay for a later start.
  ~RecoveryStore();
  RecoveryStore(const RecoveryStore&) = delete;
  RecoveryStore& operator=(const RecoveryStore&) = delete;

  // $XDG_STATE_HOME (when set and absolute) or ~/.local/state, then the application
  // identifier and "recovery".
  static Result<std::string> default_folder();

  const std::string& folder() const { return folder_; }
  const std::string& session() const { return session_; }

  // Replaces this session's copy.
  Status save(const std::optional<std::string>& path, std::string_view text, std::int64_t time,
              std::string_view stamp);
  // Removes this session's copy (the document was saved, discarded or closed).
  void drop();

  // The copies of sessions that ended without removing them, newest first. Each one
  // returned is claimed: no other program offers it while this one runs.
  std::vector<RecoveryCopy> orphans();
  // Removes an orphan this program claimed. Fails for any other id.
  Status discard(std::string_view id);

 private:
  Result<int> open_folder(bool create);
  void remove_own(int dir);

  std::string folder_;
  std::string session_;
  std::optional<UniqueFd> lock_;            // held while this session has a copy
  std::map<std::string, UniqueFd> claims_;  // orphans this program offers
};

}  // namespace penrook
