// A generated library of skills shaped like the public skill collections: collections
// (and collections of collections) of skill folders, each with its SKILL.md (median
// 5 KB, 1 in 100 over 31 KB, one of 177 KB), references, scripts and images; one skill
// in ten with relative links, some of them broken; ".git" and "node_modules" folders
// (holding SKILL.md files that a scan must pass over) and symbolic links (to folders,
// to a skill file, and a cycle) that a scan must not follow. The same seed gives the
// same tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace penrook::bench {

struct SkillTreeOptions {
  long skills = 27000;      // SKILL.md files outside pruned folders and links
  std::uint64_t seed = 31;  // the same seed, the same tree
};

struct SkillTreeStats {
  long folders = 0;       // every folder made, pruned ones included
  long files = 0;         // every regular file made
  long skills = 0;        // the SKILL.md files that a scan finds
  long links = 0;         // symbolic links made
  long skill_links = 0;   // relative links written in skill bodies
  long broken_links = 0;  // of those, the ones that lead nowhere
  long skill_bytes = 0;   // bytes of the SKILL.md files that a scan finds
};

// Writes the tree below `root` (created when missing; it should be empty).
SkillTreeStats make_skill_tree(const std::filesystem::path& root, const SkillTreeOptions& options);

}  // namespace penrook::bench
