/*
 * Fills a folder with a made-up library of skill folders and returns counts of what it made.
 * make_skill_tree runs a single-use Writer, which splits the requested skills into collections
 * and, for each in turn, writes the folders a scan must pass over, then the skills, then the
 * symbolic links. Three small helpers create the folders, files and links and count them in the
 * shared stats_. The varied parts draw from one seeded generator, so the order of draws is part of
 * the result: an extra draw changes what comes after it.
 */
#include "skill_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace penrook::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kSkillsPerCollection = 150;
constexpr double kMedianBytes = 5000;
constexpr double kSpread = 0.785;  // log-normal: the 99th percentile lands near 31 KB
constexpr long kLargestBytes = 177 * 1024;
constexpr long kSmallestBytes = 400;

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits and divides by 2^53, which a double holds exactly, so the result is at
  // least 0 and always below 1.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  bool one_in(int n) { return next() % static_cast<std::uint64_t>(n) == 0; }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // A standard normal value (Box-Muller).
  double normal() {
    // The floor on u keeps the logarithm finite when unit() gives 0. Each call uses two draws, u
    // first.
    const double u = std::max(unit(), 1e-12), v = unit();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  std::uint64_t state_;
};

const char* const kWords[] = {"data",  "report", "review", "test",   "deploy", "chart",
                              "pdf",   "sheet",  "api",    "schema", "design", "brand",
                              "query", "audit",  "slides", "notes",  "triage", "release",
                              "docs",  "lint",   "image",  "table",  "email",  "plan"};

class Writer {
 public:
  Writer(const SkillTreeOptions& options) : random_(options.seed) {}

  SkillTreeStats run(const fs::path& root, long skills) {
    folder(root);
    // Rounds up, so 27000 skills make 180 collections and 151 make two, the second with one skill.
    // Zero skills still give one collection.
    const long collections =
        std::max(1L, (skills + kSkillsPerCollection - 1) / kSkillsPerCollection);
    long left = skills;
    for (long c = 0; c < collections; ++c) {
      const long here = std::min(left, static_cast<long>(kSkillsPerCollection));
      left -= here;
      // One collection in five lies inside the one before it: a collection of collections.
      fs::path place = root / ("collection-" + std::to_string(c));
      // Collection 4 goes to collection-3/collections/nested-4. The one before a nested collection
      // is itself never nested, as its index leaves 3 when divided by 5, so its path is always
      // directly below root.
      if (c % 5 == 4)
        place = root / ("collection-" + std::to_string(c - 1)) / "collections" /
                ("nested-" + std::to_string(c));
      collection(place, c, here);
    }
    return stats_;
  }

 private:
  // Tries the folder itself first and makes the parents only when one is missing, so most calls
  // cost one mkdir. Each folder made on the way is counted, while one that already exists is not.
  void folder(const fs::path& p) {
    if (::mkdir(p.c_str(), 0777) == 0) {
      ++stats_.folders;
    } else if (errno == ENOENT) {
      folder(p.parent_path());
      if (::mkdir(p.c_str(), 0777) == 0) ++stats_.folders;
    }
  }

  // The parent folder must already exist. A write may take fewer bytes than asked, so the loop
  // goes on from where the last one stopped.
  void file(const fs::path& p, const std::string& text) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    ++stats_.files;
  }

  void link(const fs::path& target, const fs::path& at) {
    if (::symlink(target.c_str(), at.c_str()) == 0) ++stats_.links;
  }

  std::string word() { return kWords[random_.below(std::size(kWords))]; }

  void collection(const fs::path& p, long index, long skills) {
    folder(p);
    file(p / "README.md", "# Collection " + std::to_string(index) + "\n\nSkills for teams.\n");
    file(p / "LICENSE", "Apache-2.0\n");
    // A git repository: many small folders that a scan must not enter.
    folder(p / ".git");
    file(p / ".git/HEAD", "ref: refs/heads/main\n");
    for (int i = 0; i < 24; ++i) {
      char hex[4];
      // 37 is odd, so the 24 values stay distinct modulo 256 and each gives its own folder. For
      // index 0, i = 1 gives "25" and i = 7 gives 259 & 255 = 3, so "03".
      std::snprintf(hex, sizeof hex, "%02x", (i * 37 + static_cast<int>(index)) & 0xff);
      folder(p / ".git/objects" / hex);
      file(p / ".git/objects" / hex / "0a1b2c", "x");
    }
    folder(p / ".git/hooks");
    file(p / ".git/hooks/SKILL.md", "---\nname: hidden-in-git\n---\n");
    // Collections 0, 3, 6 and so on get a node_modules folder. The SKILL.md in its first package
    // counts as a file but not as a skill, like the one in .git/hooks.
    if (index % 3 == 0) {
      file(p / "package.json", "{\"name\":\"collection\"}\n");
      for (int i = 0; i < 12; ++i) {
        const fs::path pkg = p / "node_modules" / ("pkg-" + std::to_string(i));
        folder(pkg / "lib");
        file(pkg / "package.json", "{}\n");
        file(pkg / "lib/index.js", "module.exports = {};\n");
        if (i == 0) file(pkg / "SKILL.md", "---\nname: vendored\n---\n");
      }
    }
    folder(p / "skills");
    for (long k = 0; k < skills; ++k) skill(p / "skills", index, k);

    // Links a scan must not follow: a folder of featured skills, a linked skill file,
    // and a cycle back to the collection.
    folder(p / "featured");
    link(p / "skills" / skill_name(index, 0), p / "featured" / "first");
    folder(p / "linked-file");
    // Skill 0 always has its file in upper case (see the end of skill()), so this name matches it.
    link(p / "skills" / skill_name(index, 0) / "SKILL.md", p / "linked-file" / "SKILL.md");
    link(p, p / "skills" / "loop");
  }

  static std::string skill_name(long collection, long k) {
    return "skill-" + std::to_string(collection) + "-" + std::to_string(k);
  }

  // The first call returns the largest size without drawing, so the very first skill is the big
  // one in any tree that has skills. Later sizes are log-normal around the median and clamped to
  // the limits.
  long skill_size() {
    if (!largest_made_) {
      largest_made_ = true;
      return kLargestBytes;
    }
    const double bytes = kMedianBytes * std::exp(kSpread * random_.normal());
    return std::clamp(static_cast<long>(bytes), kSmallestBytes, kLargestBytes);
  }

  void skill(const fs::path& parent, long collection, long k) {
    const std::string name = skill_name(collection, k);
    const fs::path dir = parent / name;
    folder(dir);
    folder(dir / "references");
    file(dir / "references/guide.md", "# Guide\n\nHow to do it well.\n");
    file(dir / "references/api.md", "# API\n\n- call one\n- call two\n");
    file(dir / "references/examples.md", "# Examples\n\nOne, then two.\n");
    file(dir / "LICENSE.txt", "Apache-2.0\n");
    if (random_.one_in(2)) {
      folder(dir / "scripts");
      file(dir / "scripts/run.py", "#!/usr/bin/env python3\nprint('ok')\n");
    }
    if (random_.one_in(4)) {
      folder(dir / "assets");
      file(dir / "assets/diagram.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'));
    }

    std::string text = "---\nname: ";
    // Now and then a name that is not the folder's, or not given at all.
    if (random_.one_in(50)) {
      // About 1 skill in 50 gets a name that differs from its folder's. Of the rest, 1 in 100
      // skips both branches and leaves the name key empty.
      text += "Misnamed " + name;
    } else if (!random_.one_in(100)) {
      text += name;
    }
    text += "\ndescription: >-\n";
    const int description_lines = 1 + random_.below(6);
    for (int i = 0; i < description_lines; ++i) {
      text += "  Use this skill when the user works on " + word() + " and " + word() +
              " tasks; it explains the steps and the checks.\n";
    }
    text += "license: Apache-2.0\nmetadata:\n  author: example\n  version: \"1.0\"\n---\n\n# " +
            name + "\n\n";

    // One skill in ten links to its files, some of which are not there.
    if (random_.one_in(10)) {
      const int links = 1 + random_.below(8);
      for (int i = 0; i < links; ++i) {
        ++stats_.skill_links;
        // About one link in five names a references/missing-N.md that is never written. The others
        // alternate by i between guide.md and api.md, both written above for every skill.
        if (random_.one_in(5)) {
          ++stats_.broken_links;
          text += "See [the missing part](references/missing-" + std::to_string(i) + ".md).\n";
        } else {
          text += i % 2 == 0 ? "Read [the guide](references/guide.md#steps).\n"
                             : "Call [the API](./references/api.md) first.\n";
        }
      }
      text += '\n';
    }
    const long size = skill_size();
    // Adds whole lines until the text reaches the drawn size, front matter and links included, so
    // it can end up to a line over. A long description may already exceed a small size such as
    // 400, and then no step is added.
    for (int line = 0; static_cast<long>(text.size()) < size; ++line) {
      text += "- Step " + std::to_string(line) + ": " + word() + " the " + word() +
              ", then check the " + word() + " before you go on.\n";
    }
    // Skills 3, 10, 17 and so on get a lower-case file name, so a search has to ignore case to
    // find them all.
    file(dir / (k % 7 == 3 ? "skill.md" : "SKILL.md"), text);
    ++stats_.skills;
    stats_.skill_bytes += static_cast<long>(text.size());
  }

  Random random_;
  SkillTreeStats stats_;
  // Set by the first skill_size() call and never cleared, so one Writer makes a single skill of
  // the largest size by this route.
  bool largest_made_ = false;
};

}  // namespace

SkillTreeStats make_skill_tree(const fs::path& root, const SkillTreeOptions& options) {
  // A new Writer for each call starts the generator, the counts and the largest-size flag afresh.
  return Writer(options).run(root, options.skills);
}

}  // namespace penrook::bench
