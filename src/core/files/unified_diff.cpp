/*
 * Finds the lines that both texts share at the start and at the end, and writes everything between
 * as removed and then added. The middle is not searched for matches, so an unchanged line between
 * two changes appears once with each mark. Lines are views into the two texts and keep their line
 * breaks.
 */
#include "core/files/unified_diff.h"

#include <algorithm>
#include <vector>

namespace penrook {

namespace {

constexpr std::size_t kContext = 3;

// The lines of `text`, each with its line break.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

void append_line(std::string& out, char mark, std::string_view line) {
  out += mark;
  out += line;
  if (!line.ends_with('\n')) out += "\n\\ No newline at end of file\n";
}

// "start,count" of a hunk's side, as diff counts them (an empty side starts at the
// line before it).
std::string range(std::size_t start, std::size_t count) {
  // Positions count from 0 inside and from 1 in the output: start 4 with count 2 gives "5,2", and
  // an empty side at 0 gives "0,0".
  return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

}  // namespace

std::string unified_diff(std::string_view path, std::string_view before, std::string_view after) {
  if (before == after) return {};
  const std::vector<std::string_view> a = lines_of(before), b = lines_of(after);
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  // Subtracting `head` stops a line from being counted at both ends. From "a\na\n" to "a\n", head
  // is 1 and tail must stay 0, which leaves one removed line.
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  // With head 10 the hunk starts at index 7; with head 2 it starts at 0.
  const std::size_t from = head - std::min(head, kContext);
  const std::size_t context_after = std::min(tail, kContext);
  const std::size_t a_end = a.size() - tail + context_after;
  const std::size_t b_end = b.size() - tail + context_after;

  std::string out = "--- " + std::string(path) + "\n+++ " + std::string(path) + "\n";
  out += "@@ -" + range(from, a_end - from) + " +" + range(from, b_end - from) + " @@\n";
  for (std::size_t i = from; i < head; ++i) append_line(out, ' ', a[i]);
  for (std::size_t i = head; i < a.size() - tail; ++i) append_line(out, '-', a[i]);
  for (std::size_t i = head; i < b.size() - tail; ++i) append_line(out, '+', b[i]);
  for (std::size_t i = a.size() - tail; i < a_end; ++i) append_line(out, ' ', a[i]);
  return out;
}

}  // namespace penrook
