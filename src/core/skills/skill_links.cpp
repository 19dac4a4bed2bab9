#include "core/skills/skill_links.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <set>

#include "core/base/ascii.h"
#include "core/files/file_io.h"

namespace penrook {

namespace {

bool is_scheme_start(std::string_view t) {
  if (t.empty() || !std::isalpha(static_cast<unsigned char>(t[0]))) return false;
  for (char c : t.substr(1)) {
    if (c == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '.' && c != '-') {
      return false;
    }
  }
  return false;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_digit_value(s[i + 1]), lo = hex_digit_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// The path below the skill folder that a relative target names; nothing when it
// climbs out of the folder.
std::optional<std::string> resolve_below(std::string_view target) {
  std::vector<std::string_view> parts;
  while (!target.empty()) {
    const std::size_t slash = target.find('/');
    const std::string_view part = target.substr(0, slash);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string_view::npos) break;
    target.remove_prefix(slash + 1);
  }
  std::string out;
  for (std::string_view part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

// A written link destination as a relative link, or nothing when it is none.
std::optional<SkillLink> relative_link(std::string_view written) {
  std::string_view t = written;
  if (t.size() >= 2 && t.front() == '<' && t.back() == '>') t = t.substr(1, t.size() - 2);
  if (t.empty() || t[0] == '#' || t[0] == '/' || is_scheme_start(t)) return std::nullopt;
  t = t.substr(0, t.find_first_of("#?"));
  if (t.empty()) return std::nullopt;
  const std::string decoded = percent_decode(t);
  // A link to the folder itself ("./") names nothing to check.
  std::optional<std::string> path = resolve_below(decoded);
  if (path && path->empty()) return std::nullopt;
  return SkillLink{std::string(written), std::move(path)};
}

bool is_space(char c) {
  return c == ' ' || c == '\t';
}

// The line without its code spans: a backquote and everything up to the next one.
std::string without_code_spans(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '`') {
      const std::size_t close = line.find('`', i + 1);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

// The fence character that opens or closes a fenced code block on this line, or 0.
char fence_of(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  const std::string_view rest = line.substr(i);
  if (rest.starts_with("```")) return '`';
  if (rest.starts_with("~~~")) return '~';
  return 0;
}

// The destinations written on one line (code spans removed): after each "](" the
// text in angle brackets or up to white space or ")", and the target of a reference
// definition "[id]: target" at the start of the line.
void destinations(std::string_view line, std::vector<std::string_view>& out) {
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  if (i < line.size() && line[i] == '[') {
    const std::size_t close = line.find("]:", i + 1);
    if (close != std::string_view::npos && close > i + 1 &&
        line.substr(i + 1, close - i - 1).find(']') == std::string_view::npos) {
      std::size_t s = close + 2;
      while (s < line.size() && is_space(line[s])) ++s;
      std::size_t e = s;
      while (e < line.size() && !is_space(line[e])) ++e;
      if (e > s) out.push_back(line.substr(s, e - s));
    }
  }
  for (std::size_t at = line.find("]("); at != std::string_view::npos;
       at = line.find("](", at + 2)) {
    std::size_t s = at + 2;
    while (s < line.size() && is_space(line[s])) ++s;
    std::size_t e = s;
    if (s < line.size() && line[s] == '<') {
      e = line.find('>', s);
      if (e == std::string_view::npos) continue;
      ++e;
    } else {
      while (e < line.size() && !is_space(line[e]) && line[e] != ')') ++e;
    }
    if (e > s) out.push_back(line.substr(s, e - s));
  }
}

}  // namespace

std::vector<SkillLink> skill_links(std::string_view body) {
  std::vector<SkillLink> links;
  std::set<std::string> seen;
  char fence = 0;
  std::vector<std::string_view> found;
  while (!body.empty()) {
    const std::size_t lf = body.find('\n');
    std::string_view line = body.substr(0, lf);
    body.remove_prefix(lf == std::string_view::npos ? body.size() : lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const char f = fence_of(line)) {
      if (fence == 0) {
        fence = f;
      } else if (fence == f) {
        fence = 0;
      }
      continue;
    }
    if (fence != 0) continue;
    // Both "](" and "]:" need a "]": most lines of a body have none.
    if (line.find(']') == std::string_view::npos) continue;
    const std::string plain = without_code_spans(line);
    found.clear();
    destinations(plain, found);
    for (std::string_view written : found) {
      std::optional<SkillLink> link = relative_link(written);
      if (link && seen.insert(link->target).second) links.push_back(std::move(*link));
    }
  }
  return links;
}

std::vector<std::string> missing_skill_files(const std::string& dir,
                                             const std::vector<std::string>& paths) {
  std::vector<std::string> missing;
  for (const std::string& path : paths) {
    const std::optional<std::string> below = resolve_below(path);
    struct stat st;
    const std::string full = dir + (dir.ends_with('/') ? "" : "/") + (below ? *below : "");
    if (!below || below->empty() || has_nul(full) || ::stat(full.c_str(), &st) != 0) {
      missing.push_back(path);
    }
  }
  return missing;
}

std::vector<std::string> missing_skill_files_at(int dir_fd, const std::vector<std::string>& paths) {
  std::vector<std::string> missing;
  for (const std::string& path : paths) {
    const std::optional<std::string> below = resolve_below(path);
    struct stat st;
    if (!below || below->empty() || has_nul(*below) ||
        ::fstatat(dir_fd, below->c_str(), &st, 0) != 0) {
      missing.push_back(path);
    }
  }
  return missing;
}

}  // namespace penrook
