// SKILL.md texts whose frontmatter is built to make a YAML reader slow or greedy: deep
// flow and block nesting, many keys, long lines, alias chains, huge scalars. The
// frontmatter tests and the frontmatter benchmark read the same table.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace penrook::hostile {

// A case's text is made on request, so that a measurement holds one at a time.
struct Block {
  std::string label;
  std::function<std::string()> make;  // the whole file: the block, then a short body
};

inline std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

inline std::string file_of(const std::string& yaml) {
  return "---\nname: hostile\ndescription: A block built to be slow to read.\n" + yaml +
         "---\n# Body\n\nThe body is still here.\n";
}

inline std::vector<Block> blocks() {
  std::vector<Block> out;
  out.push_back({"flow lists 100,000 deep",
                 [] { return file_of("k: " + repeat("[", 100000) + repeat("]", 100000) + "\n"); }});
  out.push_back({"flow maps 50,000 deep", [] {
                   return file_of("k: " + repeat("{a: ", 50000) + "b" + repeat("}", 50000) + "\n");
                 }});
  // Within the size bound, so that the other bounds are the ones reached.
  out.push_back({"flow lists 30,000 deep",
                 [] { return file_of("k: " + repeat("[", 30000) + repeat("]", 30000) + "\n"); }});
  out.push_back({"flow maps 12,000 deep", [] {
                   return file_of("k: " + repeat("{a: ", 12000) + "b" + repeat("}", 12000) + "\n");
                 }});
  out.push_back({"5,000 keys", [] {
                   std::string keys;
                   for (int i = 0; i < 5000; ++i) keys += "k" + std::to_string(i) + ": v\n";
                   return file_of(keys);
                 }});
  out.push_back({"block maps 2,000 deep", [] {
                   std::string nested;
                   for (int depth = 0; depth < 2000; ++depth)
                     nested += std::string(depth, ' ') + "a:\n";
                   return file_of("k:\n " + nested + std::string(2000, ' ') + "b\n");
                 }});
  out.push_back(
      {"block lists 50,000 deep", [] { return file_of("k:\n  " + repeat("- ", 50000) + "x\n"); }});
  out.push_back({"100,000 keys", [] {
                   std::string keys;
                   for (int i = 0; i < 100000; ++i) keys += "key" + std::to_string(i) + ": v\n";
                   return file_of(keys);
                 }});
  out.push_back(
      {"a list of 100,000 items", [] { return file_of("k:\n" + repeat("  - item\n", 100000)); }});
  out.push_back(
      {"a 10 MB line", [] { return file_of("long: " + repeat("x", 10'000'000) + "\n"); }});
  out.push_back({"alias chain, 10^30 expanded", [] {
                   std::string laughs =
                       "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
                   for (int i = 1; i < 30; ++i) {
                     const std::string prev = "*a" + std::to_string(i - 1);
                     laughs += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" +
                               repeat(prev + ", ", 9) + prev + "]\n";
                   }
                   return file_of(laughs);
                 }});
  out.push_back({"100,000 aliases", [] {
                   std::string aliases = "base: &b x\n";
                   for (int i = 0; i < 100000; ++i) aliases += "r" + std::to_string(i) + ": *b\n";
                   return file_of(aliases);
                 }});
  out.push_back({"a 5 MB block scalar", [] {
                   return file_of("description2: |\n" +
                                  repeat("  line of a literal block\n", 200000));
                 }});
  out.push_back({"a 5 MB quoted scalar",
                 [] { return file_of("quoted: \"" + repeat("word \\u00e9 ", 500000) + "\"\n"); }});
  // 90 KB of UTF-8 in 30,000 characters: the size bound counts bytes.
  out.push_back({"a 90 KB CJK value", [] {
                   return file_of("notes: " + repeat("\xE6\xBC\xA2\xE5\xAD\x97", 15000) + "\n");
                 }});
  out.push_back({"a 20 MB body of links", [] {
                   return file_of("") +
                          repeat("See [the guide](guide.md) and [notes](a/b.md#x).\n", 400000);
                 }});
  return out;
}

}  // namespace penrook::hostile
