#include "core/skills/skill_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

#include "core/base/in_parallel.h"
#include "core/base/json_text.h"
#include "core/base/path_join.h"
#include "core/base/unique_dir.h"
#include "core/base/unique_fd.h"
#include "core/base/utf8.h"
#include "core/files/file_io.h"
#include "core/frontmatter/skill_frontmatter.h"
#include "core/skills/skill_links.h"

namespace penrook {

namespace {

using Clock = std::chrono::steady_clock;

// Skill files handed to the readers and not yet taken out in order, per reader. Each
// holds its folder open, so the backlog is bounded.
constexpr std::size_t kWaitingPerReader = 128;
// Jobs a reader takes at once, and the walker hands over before it wakes one.
constexpr std::size_t kJobsPerTake = 8;
// How long a found file may wait for the next ones before a reader is woken for it.
constexpr std::chrono::milliseconds kWakeWait{2};

bool is_pruned_folder(const char* name) {
  return std::strcmp(name, ".git") == 0 || std::strcmp(name, "node_modules") == 0;
}

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::optional<std::string> canonical(const std::string& path) {
  if (has_nul(path)) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

// The links of the skills folder, read once at the start of a scan: each link's name
// and the canonical path it leads to. A skill is installed when the link of its name
// leads to the skill's own folder.
class InstalledLinks {
 public:
  explicit InstalledLinks(std::string skills) : skills_(std::move(skills)) {
    if (skills_.empty() || has_nul(skills_)) return;
    UniqueDir listing(::opendir(skills_.c_str()));
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing.get())) {
      if (is_dot_or_dot_dot(entry->d_name)) continue;
      struct stat st;
      if (::fstatat(::dirfd(listing.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISLNK(st.st_mode)) {
        continue;
      }
      if (auto target = canonical(join_path(skills_, entry->d_name))) {
        targets_.emplace(entry->d_name, std::move(*target));
      }
    }
  }

  bool leads_to(const std::string& name, const std::string& folder) const {
    if (skills_.empty()) return false;
    if (name.find('/') != std::string::npos) {
      // A name of several components names an entry below the skills folder's own.
      const std::string link = join_path(skills_, name);
      struct stat st;
      return !has_nul(link) && ::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
             same_canonical_path(link, folder);
    }
    const auto found = targets_.find(name);
    if (found == targets_.end()) return false;
    const auto own = canonical(folder);
    return own && *own == found->second;
  }

 private:
  std::string skills_;
  std::map<std::string, std::string, std::less<>> targets_;
};

// A SKILL.md that the walk found, waiting for a reader.
struct Job {
  std::size_t seq = 0;
  UniqueFd dir{-1};  // its folder, open
  std::string file_name;
  std::string folder;  // the folder's path as the walk built it, as bytes
  int depth = 0;
};

struct Slot {
  bool done = false;
  std::optional<ScannedSkill> record;  // nothing: the file gave no record
};

class Scan {
 public:
  Scan(const SkillScanOptions& options, const SkillBatchSink& deliver,
       const std::atomic<bool>* stop, std::string skills)
      : options_(options),
        read_file_(options.read_file ? options.read_file : SkillFileReader(read_skill_file)),
        deliver_(deliver),
        stop_(stop),
        links_(std::move(skills)) {
    unsigned readers = options.readers;
    if (readers == 0) readers = std::max(1u, std::thread::hardware_concurrency());
    max_waiting_ = kWaitingPerReader * readers;
    readers_.reserve(readers);
    for (unsigned i = 0; i < readers; ++i) readers_.emplace_back([this] { read_jobs(); });
  }

  // Ends the readers whatever happened to the walk.
  ~Scan() {
    {
      std::lock_guard lock(mutex_);
      walk_over_ = true;
    }
    work_cv_.notify_all();
    for (std::thread& t : readers_) t.join();
  }

  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;

  std::size_t run(const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
      if (stopped()) break;
      walk_root(root);
    }
    {
      std::lock_guard lock(mutex_);
      walk_over_ = true;
    }
    work_cv_.notify_all();
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (slots_.empty()) break;
        wait_for_head(lock);
      }
      collect(false);
    }
    collect(true);
    return delivered_;
  }

  bool depth_limited() const { return depth_limited_; }

 private:
  bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }

  void walk_root(const std::string& root) {
    if (has_nul(root)) return;  // no such folder can exist
    // The root is opened by its path, so a root that is a link to a folder counts.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    path_ = root;
    walk(fd, 0);
  }

  // Lists the open folder `fd` (whose path is path_) at `depth`; takes over `fd`.
  void walk(int fd, int depth) {
    UniqueDir dir(::fdopendir(fd));
    if (!dir) {
      ::close(fd);
      return;
    }
    collect(false);
    const std::size_t path_size = path_.size();
    while (const dirent* entry = ::readdir(dir.get())) {
      if (stopped()) return;
      const char* name = entry->d_name;
      if (is_dot_or_dot_dot(name)) continue;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(::dirfd(dir.get()), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        if (is_pruned_folder(name)) continue;
        if (depth + 1 > kMaxSkillScanDepth) {
          depth_limited_ = true;
          continue;
        }
        const int child =
            ::openat(::dirfd(dir.get()), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        if (!path_.empty() && path_.back() != '/') path_ += '/';
        path_ += name;
        walk(child, depth + 1);
        path_.resize(path_size);
      } else if (type == DT_REG && is_skill_file_name(name)) {
        hand_over(::dirfd(dir.get()), name, depth);
      }
    }
    // A file found long enough ago is read even while no more come.
    if (unsignalled_ && Clock::now() - unsignalled_since_ >= kWakeWait) wake_readers();
  }

  // Gives a found skill file to the readers, keeping the order of the walk.
  void hand_over(int dir_fd, const char* name, int depth) {
    UniqueFd held(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
    if (held.get() < 0) return;
    {
      std::unique_lock lock(mutex_);
      while (slots_.size() >= max_waiting_) {
        lock.unlock();
        wake_readers();
        lock.lock();
        wait_for_head(lock);
        lock.unlock();
        collect(false);
        lock.lock();
      }
      slots_.emplace_back();
      jobs_.push_back(Job{next_seq_++, std::move(held), name, path_, depth});
      if (unsignalled_++ == 0) unsignalled_since_ = Clock::now();
    }
    if (unsignalled_ >= kJobsPerTake) wake_readers();
    collect(false);
  }

  // Readers take a few jobs at a time and the walker wakes them by the handful, and a
  // reader wakes the walker only when it waits: a wake-up per file was a good part of
  // a scan of thousands of small files.
  void read_jobs() {
    if (options_.thread_start) options_.thread_start();
    std::string text;  // one buffer per reader, reused
    std::vector<Job> taken;
    std::vector<std::optional<ScannedSkill>> records;
    for (;;) {
      taken.clear();
      {
        std::unique_lock lock(mutex_);
        ++idle_readers_;
        work_cv_.wait(lock, [this] { return !jobs_.empty() || walk_over_; });
        --idle_readers_;
        if (jobs_.empty()) return;
        while (!jobs_.empty() && taken.size() < kJobsPerTake) {
          taken.push_back(std::move(jobs_.front()));
          jobs_.pop_front();
        }
      }
      records.assign(taken.size(), std::nullopt);
      for (std::size_t i = 0; i < taken.size(); ++i) {
        if (stopped()) break;
        try {
          records[i] = read(taken[i], text);
        } catch (...) {
          records[i].reset();  // out of memory for this one file: it gives no record
        }
      }
      bool wake = false;
      {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < taken.size(); ++i) {
          Slot& slot = slots_[taken[i].seq - next_out_];
          slot.record = std::move(records[i]);
          slot.done = true;
        }
        wake = walker_waiting_;
      }
      if (wake) done_cv_.notify_one();
    }
  }

  // Waits (mutex_ held by `lock`) until the record at the head of the walk order is
  // finished or the batch wait has passed.
  void wait_for_head(std::unique_lock<std::mutex>& lock) {
    walker_waiting_ = true;
    done_cv_.wait_for(lock, options_.batch_wait,
                      [this] { return !slots_.empty() && slots_.front().done; });
    walker_waiting_ = false;
  }

  // Wakes the readers for the jobs handed over since the last call.
  void wake_readers() {
    std::size_t waiting = 0;
    {
      std::lock_guard lock(mutex_);
      waiting = std::min(idle_readers_, (jobs_.size() + kJobsPerTake - 1) / kJobsPerTake);
      unsignalled_ = 0;
    }
    for (std::size_t i = 0; i < waiting; ++i) work_cv_.notify_one();
  }

  std::optional<ScannedSkill> read(const Job& job, std::string& text) const {
    if (!read_file_(job.dir.get(), job.file_name.c_str(), text)) return std::nullopt;
    // A file that is not UTF-8 is listed under its folder's name with that one problem,
    // so that it is not silently missing from the library.
    const bool utf8 = is_valid_utf8(text);
    const SkillFrontmatter fm = utf8 ? read_skill_frontmatter(text) : SkillFrontmatter{};

    // A root keeps its text as passed, less one final "/"; "/" itself stays.
    std::string_view dir = job.folder;
    if (job.depth == 0 && dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);

    ScannedSkill skill;
    if (fm.name.empty()) {
      const auto own_name = last_path_component(dir);
      if (!own_name) return std::nullopt;
      skill.info.name = utf8_lossy(*own_name);
    } else {
      skill.info.name = fm.name;
    }
    skill.info.description = fm.description;
    skill.info.installed = links_.leads_to(skill.info.name, job.folder);
    skill.info.dir = utf8_lossy(dir);
    if (!utf8) {
      if (options_.checks) skill.problems.push_back(skill_problem("not-utf8", {}));
      return skill;
    }
    if (options_.checks) {
      SkillPlace place;
      std::string_view trimmed = skill.info.dir;
      while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
      if (const auto folder = last_path_component(trimmed))
        place.folder_name = std::string(*folder);
      // Links are looked up in the folder the walk holds open.
      place.missing = [fd = job.dir.get()](const std::vector<std::string>& paths) {
        return missing_skill_files_at(fd, paths);
      };
      skill.problems = lint_skill_text(text, fm, place);
    }
    return skill;
  }

  // Takes the finished records at the head of the walk order; delivers a batch when it
  // is full, when its first record has waited long enough, or (`all`) whatever is left.
  void collect(bool all) {
    {
      std::lock_guard lock(mutex_);
      while (!slots_.empty() && slots_.front().done) {
        if (slots_.front().record) {
          if (ready_.empty()) ready_since_ = Clock::now();
          ready_.push_back(std::move(*slots_.front().record));
        }
        slots_.pop_front();
        ++next_out_;
      }
    }
    if (ready_.empty()) return;
    if (!all && ready_.size() < options_.batch && Clock::now() - ready_since_ < options_.batch_wait)
      return;
    while (!ready_.empty() && !stopped()) {
      const std::size_t n = std::min(ready_.size(), std::max<std::size_t>(1, options_.batch));
      std::vector<ScannedSkill> batch;
      if (n == ready_.size()) {
        batch = std::move(ready_);
        ready_.clear();
      } else {
        batch.assign(std::make_move_iterator(ready_.begin()),
                     std::make_move_iterator(ready_.begin() + static_cast<std::ptrdiff_t>(n)));
        ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(n));
      }
      delivered_ += batch.size();
      deliver_(std::move(batch));
      ready_since_ = Clock::now();
    }
    if (stopped()) ready_.clear();
  }

  const SkillScanOptions& options_;
  const SkillFileReader read_file_;
  const SkillBatchSink& deliver_;
  const std::atomic<bool>* stop_;
  const InstalledLinks links_;
  std::size_t max_waiting_ = 0;
  std::size_t unsignalled_ = 0;  // jobs handed over since the readers were last woken (walker)
  Clock::time_point unsignalled_since_;

  // Walker only.
  bool depth_limited_ = false;       // a folder lay below kMaxSkillScanDepth
  std::string path_;                 // the folder being listed, as bytes
  std::vector<ScannedSkill> ready_;  // in walk order, not yet delivered
  Clock::time_point ready_since_;
  std::size_t delivered_ = 0;

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable work_cv_;  // readers wait for jobs
  std::condition_variable done_cv_;  // the walker waits for finished records
  std::size_t idle_readers_ = 0;     // readers waiting on work_cv_
  bool walker_waiting_ = false;      // the walker waits on done_cv_
  std::deque<Job> jobs_;
  std::deque<Slot> slots_;  // one per job not yet taken out, in walk order
  std::size_t next_seq_ = 0;
  std::size_t next_out_ = 0;  // the walk order number of slots_.front()
  bool walk_over_ = false;

  std::vector<std::thread> readers_;  // last: started once everything else is ready
};

}  // namespace

bool read_skill_file(int dir_fd, const char* name, std::string& out) {
  const UniqueFd fd(
      ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return false;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return read_to_end(fd.get(), static_cast<std::size_t>(st.st_size), out).ok();
}

std::size_t scan_skill_stream(const std::vector<std::string>& roots,
                              const SkillScanOptions& options, const SkillBatchSink& deliver,
                              const std::atomic<bool>* stop, bool* depth_limited) {
  // Without a skills folder no skill counts as installed.
  const auto skills = skills_folder();
  Scan scan(options, deliver, stop, skills ? *skills : std::string());
  const std::size_t delivered = scan.run(roots);
  if (depth_limited) *depth_limited = scan.depth_limited();
  return delivered;
}

void sort_scanned_skills(std::vector<ScannedSkill>& skills) {
  std::vector<std::string> keys;
  keys.reserve(skills.size());
  for (const ScannedSkill& s : skills) keys.push_back(skill_sort_key(s.info.name));
  std::vector<std::size_t> order(skills.size());
  std::iota(order.begin(), order.end(), 0);
  // Byte order of UTF-8 is code point order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<ScannedSkill> sorted;
  sorted.reserve(skills.size());
  for (std::size_t i : order) sorted.push_back(std::move(skills[i]));
  skills = std::move(sorted);
}

std::vector<ScannedSkill> scan_skills_checked(const std::vector<std::string>& roots,
                                              const SkillScanOptions& options) {
  std::vector<ScannedSkill> found;
  scan_skill_stream(roots, options, [&found](std::vector<ScannedSkill>&& batch) {
    found.insert(found.end(), std::make_move_iterator(batch.begin()),
                 std::make_move_iterator(batch.end()));
  });
  sort_scanned_skills(found);
  return found;
}

json::Value scanned_skill_json(const ScannedSkill& skill) {
  return {{"name", skill.info.name},
          // The list's order: the pages sort and merge batches by this key, never their own.
          {"sort_key", skill_sort_key(skill.info.name)},
          {"description", skill.info.description},
          {"dir", skill.info.dir},
          {"installed", skill.info.installed},
          {"problems", skill_problems_json(skill.problems)}};
}

std::string scanned_skills_to_json(const std::vector<ScannedSkill>& skills) {
  if (skills.empty()) return "[]";
  // Writing a record costs about as much as checking it (escaping is byte by byte), so
  // a large answer is written in slices on several threads and joined in order.
  constexpr std::size_t kSlice = 2048;
  std::vector<std::string> texts((skills.size() + kSlice - 1) / kSlice);
  auto write_slice = [&](std::size_t i) {
    json::Value part = json::Value::array();
    const std::size_t end = std::min(skills.size(), (i + 1) * kSlice);
    for (std::size_t k = i * kSlice; k < end; ++k) part.push_back(scanned_skill_json(skills[k]));
    texts[i] = json::text(part);
  };
  in_parallel(texts.size(), write_slice);
  std::string out = "[";
  for (const std::string& t : texts) {
    if (out.size() > 1) out += ',';
    out.append(t, 1, t.size() - 2);  // the slice's records without its brackets
  }
  out += ']';
  return out;
}

}  // namespace penrook
