// Writes a generated skill library (bench/skill_tree.h) for the benchmarks and the tests:
//   make_skill_tree ROOT [SKILLS (default 27000)] [SEED (default 31)]
// and prints what it made as one JSON object.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "skill_tree.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_skill_tree ROOT [SKILLS] [SEED]\n");
    return 2;
  }
  penrook::bench::SkillTreeOptions options;
  if (argc > 2) options.skills = std::atol(argv[2]);
  if (argc > 3) options.seed = std::strtoull(argv[3], nullptr, 10);
  const auto stats = penrook::bench::make_skill_tree(argv[1], options);
  std::printf(
      "{\"folders\":%ld,\"files\":%ld,\"skills\":%ld,\"links\":%ld,\"skill_links\":%ld,"
      "\"broken_links\":%ld,\"skill_bytes\":%ld}\n",
      stats.folders, stats.files, stats.skills, stats.links, stats.skill_links, stats.broken_links,
      stats.skill_bytes);
  return stats.skills == options.skills ? 0 : 1;
}
