// The walk behind the skill catalogue: one thread lists the folders below the roots
// while a small pool of threads reads each SKILL.md once, reads its frontmatter, checks
// it and decides whether it is installed. Records come out in the order of the walk,
// in batches, as soon as they are ready.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/base/json_text.h"
#include "core/skills/skill_catalogue.h"
#include "core/skills/skill_lint.h"

namespace penrook {

// A record of the walk with the problems that the skill checks find in its file.
struct ScannedSkill {
  SkillInfo info;
  std::vector<SkillProblem> problems;  // empty when the checks were not asked for

  bool operator==(const ScannedSkill&) const = default;
};

// Reads the whole regular file `name` in the open folder `dir_fd` into `out`; false
// when it cannot (it is no regular file, it vanished, a read failed).
using SkillFileReader = std::function<bool(int dir_fd, const char* name, std::string& out)>;

// The system's reader: opens without following a link, refuses anything that is not a
// regular file before a read could block on it.
bool read_skill_file(int dir_fd, const char* name, std::string& out);

struct SkillScanOptions {
  bool checks = true;       // fill ScannedSkill::problems
  unsigned readers = 0;     // threads that read and check; 0: one per core
  std::size_t batch = 500;  // records per delivered batch at most
  // A batch goes out once its first record has waited this long, so the first records
  // reach the user quickly however slow the walk is.
  std::chrono::milliseconds batch_wait{40};
  SkillFileReader read_file;  // empty: read_skill_file
  // Run first on each thread that the scan starts (and by SkillScans on its own), so
  // that the platform can make background work yield to the user interface.
  std::function<void()> thread_start;
};

// Receives each batch on the walking thread, records in walk order.
using SkillBatchSink = std::function<void(std::vector<ScannedSkill>&& batch)>;

// The folders below a root that the walk goes into at most; deeper ones are passed over.
inline constexpr int kMaxSkillScanDepth = 12;

// Walks the roots as scan_skills does (same rules, same order before its sort) and
// hands every record to `deliver`. Stops early, delivering nothing more, once `stop`
// (when given) is set. Returns the number of records delivered; `depth_limited` (when
// given) is set when some folder lay too deep to be searched.
std::size_t scan_skill_stream(const std::vector<std::string>& roots,
                              const SkillScanOptions& options, const SkillBatchSink& deliver,
                              const std::atomic<bool>* stop = nullptr,
                              bool* depth_limited = nullptr);

// The records of a whole scan with their checks, sorted as scan_skills sorts.
std::vector<ScannedSkill> scan_skills_checked(const std::vector<std::string>& roots,
                                              const SkillScanOptions& options = {});

// Sorts records stably by skill_sort_key of their names.
void sort_scanned_skills(std::vector<ScannedSkill>& skills);

// One record as the JSON object of skills_to_json, with its "problems".
json::Value scanned_skill_json(const ScannedSkill& skill);

// Compact JSON: an array of such objects.
std::string scanned_skills_to_json(const std::vector<ScannedSkill>& skills);

}  // namespace penrook
