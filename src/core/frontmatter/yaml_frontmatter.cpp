#include "core/frontmatter/yaml_frontmatter.h"

// libyaml rather than libfyaml: the reference C parser is small, fast, packaged
// everywhere, and its event stream is all a reader of a few top-level scalars needs.
#include <yaml.h>

#include <algorithm>
#include <unordered_set>

#include "core/base/ascii.h"
#include "core/base/translation.h"
#include "core/frontmatter/yaml_budget.h"

namespace penrook {

namespace {

// One libyaml parser over a text, and the event it returned last; both are freed
// with the reader.
class EventReader {
 public:
  explicit EventReader(std::string_view yaml) : yaml_(yaml) {
    initialized_ = yaml_parser_initialize(&parser_) != 0;
    if (!initialized_) return;
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(yaml.data()),
                                 yaml.size());
    // The file was read as UTF-8; leading bytes must never switch the parser to UTF-16.
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
  }
  ~EventReader() {
    yaml_event_delete(&event_);
    if (initialized_) yaml_parser_delete(&parser_);
  }
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  // The next event, or nullptr once the parser has failed or the block went past a
  // bound of YamlBudget; the event before it is freed, so a returned pointer is good
  // until the next call.
  const yaml_event_t* next() {
    yaml_event_delete(&event_);
    if (!initialized_ || bound_ || !yaml_parser_parse(&parser_, &event_)) return nullptr;
    if ((bound_ = budget_.take(event_))) return nullptr;
    return &event_;
  }

  // Consumes the rest of the node that `start` begins; false when the parser fails.
  bool skip_node(const yaml_event_t* start) {
    if (start->type != YAML_MAPPING_START_EVENT && start->type != YAML_SEQUENCE_START_EVENT) {
      return true;
    }
    for (int depth = 1; depth > 0;) {
      const yaml_event_t* e = next();
      if (!e) return false;
      if (e->type == YAML_MAPPING_START_EVENT || e->type == YAML_SEQUENCE_START_EVENT) ++depth;
      if (e->type == YAML_MAPPING_END_EVENT || e->type == YAML_SEQUENCE_END_EVENT) --depth;
    }
    return true;
  }

  // The column (in characters, from 0) of the parser's error, after next() returned
  // nullptr.
  std::size_t error_column() const { return parser_.problem_mark.column; }

  // The parser's own error, after next() returned nullptr.
  YamlError error() const {
    if (bound_) return *bound_;
    if (!initialized_ || parser_.error == YAML_MEMORY_ERROR) return {1, "out of memory"};
    YamlError out{static_cast<int>(parser_.problem_mark.line) + 1,
                  parser_.problem ? parser_.problem : "not valid YAML"};
    // Errors in the bytes themselves carry an offset instead of a position.
    if (parser_.error == YAML_READER_ERROR) {
      const std::string_view before =
          yaml_.substr(0, std::min(parser_.problem_offset, yaml_.size()));
      out.line = static_cast<int>(std::count(before.begin(), before.end(), '\n')) + 1;
    }
    return out;
  }

 private:
  std::string_view yaml_;
  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool initialized_ = false;
  YamlBudget budget_;
  std::optional<YamlError> bound_;
};

int line_of(const yaml_event_t* e) {
  return static_cast<int>(e->start_mark.line) + 1;
}

std::string scalar_text(const yaml_event_t* e) {
  return {reinterpret_cast<const char*>(e->data.scalar.value), e->data.scalar.length};
}

// Reads the "metadata" value that `start` begins: a map of texts when every key and
// value is a scalar; consumes the node either way.
bool read_metadata(EventReader& events, const yaml_event_t* start,
                   YamlFrontmatter::Metadata& shape) {
  shape = YamlFrontmatter::Metadata::other;
  // "metadata:" with nothing after it gives no metadata rather than a wrong one.
  if (start->type == YAML_SCALAR_EVENT && start->data.scalar.length == 0 &&
      start->data.scalar.style == YAML_PLAIN_SCALAR_STYLE) {
    shape = YamlFrontmatter::Metadata::absent;
    return true;
  }
  if (start->type != YAML_MAPPING_START_EVENT) return events.skip_node(start);
  bool texts = true;
  while (true) {
    const yaml_event_t* e = events.next();
    if (!e) return false;
    if (e->type == YAML_MAPPING_END_EVENT) break;
    if (e->type != YAML_SCALAR_EVENT) texts = false;
    if (!events.skip_node(e)) return false;
  }
  if (texts) shape = YamlFrontmatter::Metadata::map_of_texts;
  return true;
}

constexpr std::string_view kBadEscape = "found invalid Unicode character escape code";

// The value of the four hex digits at `at`, or -1.
long hex4_at(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return -1;
  long v = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int h = hex_digit_value(s[at + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// Where the escape that the parser refused begins: the "\\u" before the digits at
// line `line` (from 1), column `column` (characters, from 0).
std::size_t escape_start(std::string_view yaml, int line, std::size_t column) {
  std::size_t at = 0;
  for (int l = 1; l < line; ++l) {
    const std::size_t lf = yaml.find('\n', at);
    if (lf == std::string_view::npos) return std::string_view::npos;
    at = lf + 1;
  }
  for (std::size_t c = 0; c < column && at < yaml.size(); ++c) {
    ++at;
    while (at < yaml.size() && (static_cast<unsigned char>(yaml[at]) & 0xC0) == 0x80) ++at;
  }
  for (std::size_t back = 0; back <= 2 && back <= at; ++back) {
    if (yaml.substr(at - back).starts_with("\\u")) return at - back;
  }
  return std::string_view::npos;
}

// `yaml` with the surrogate pair escape "\\uD8xx\\uDCxx" at `at` written as the one
// "\\U000XXXXX" escape of its character; false when no pair stands there.
bool join_surrogate_pair(std::string& yaml, std::size_t at) {
  const long high = hex4_at(yaml, at + 2);
  if (high < 0xD800 || high > 0xDBFF || yaml.compare(at + 6, 2, "\\u") != 0) return false;
  const long low = hex4_at(yaml, at + 8);
  if (low < 0xDC00 || low > 0xDFFF) return false;
  const long code = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escape = "\\U";
  for (int shift = 28; shift >= 0; shift -= 4) escape += kHex[(code >> shift) & 0xF];
  yaml.replace(at, 12, escape);
  return true;
}

std::variant<YamlFrontmatter, YamlError> read_document(std::string_view yaml,
                                                       std::size_t* error_column);

}  // namespace

// libyaml refuses every surrogate escape, but JSON writers (Python's json.dumps among
// them) write a character beyond the first plane as a pair of them, and the agents'
// YAML readers take such a pair as the one character. Each pair that the parser stops
// at is written as one escape and the text read again; a lone surrogate stays an error.
std::variant<YamlFrontmatter, YamlError> read_yaml_frontmatter(std::string_view yaml) {
  if (auto too_large = yaml_size_error(yaml)) return *too_large;
  constexpr int kMaxPairs = 1024;
  std::size_t column = 0;
  auto out = read_document(yaml, &column);
  std::string joined;
  for (int pairs = 0; pairs < kMaxPairs; ++pairs) {
    const auto* error = std::get_if<YamlError>(&out);
    if (!error || error->message != kBadEscape) break;
    if (joined.empty()) joined = yaml;
    const std::size_t at = escape_start(joined, error->line, column);
    if (at == std::string::npos || !join_surrogate_pair(joined, at)) break;
    out = read_document(joined, &column);
  }
  return out;
}

namespace {

std::variant<YamlFrontmatter, YamlError> read_document(std::string_view yaml,
                                                       std::size_t* error_column) {
  EventReader events(yaml);
  YamlFrontmatter out;
  struct ColumnOnExit {
    EventReader& events;
    std::size_t* column;
    ~ColumnOnExit() { *column = events.error_column(); }
  } column_on_exit{events, error_column};

  const yaml_event_t* e = events.next();  // the stream's start
  if (e) e = events.next();
  if (!e) return events.error();
  if (e->type == YAML_STREAM_END_EVENT) return out;  // blank lines and comments only

  e = events.next();  // the document's start is behind us
  if (!e) return events.error();
  if (e->type != YAML_MAPPING_START_EVENT)
    return YamlError{line_of(e), _("the top level is not a mapping")};

  std::unordered_set<std::string> keys;
  while (true) {
    if (!(e = events.next())) return events.error();
    if (e->type == YAML_MAPPING_END_EVENT) break;

    YamlKeyValue* wanted = nullptr;
    bool compatibility = false, metadata = false;
    std::string key;
    if (e->type == YAML_SCALAR_EVENT) {
      key = scalar_text(e);
      if (!keys.insert(key).second)
        return YamlError{line_of(e), _("duplicate key \"") + key + "\""};
      if (key == "name") wanted = &out.name;
      if (key == "description") wanted = &out.description;
      if (key == "compatibility") compatibility = true;
      if (key == "metadata") metadata = true;
    } else if (!events.skip_node(e)) {  // a collection as a key is some other key
      return events.error();
    }
    if (!wanted) ++out.other_keys;

    if (!(e = events.next())) return events.error();
    if (wanted && e->type == YAML_SCALAR_EVENT) {
      *wanted = {YamlKeyValue::Kind::scalar, scalar_text(e)};
      continue;
    }
    if (wanted && e->type == YAML_ALIAS_EVENT) {
      return YamlError{line_of(e), "\"" + key + _("\" must not be an alias")};
    }
    if (wanted) wanted->kind = YamlKeyValue::Kind::collection;
    if (compatibility) {
      out.compatibility = e->type == YAML_SCALAR_EVENT
                              ? YamlKeyValue{YamlKeyValue::Kind::scalar, scalar_text(e)}
                              : YamlKeyValue{YamlKeyValue::Kind::collection, {}};
    }
    if (metadata) {
      if (!read_metadata(events, e, out.metadata)) return events.error();
      continue;
    }
    if (!events.skip_node(e)) return events.error();
  }

  if (!(e = events.next())) return events.error();  // the document's end
  if (!(e = events.next())) return events.error();
  if (e->type != YAML_STREAM_END_EVENT) return YamlError{line_of(e), _("more than one document")};
  return out;
}

}  // namespace

}  // namespace penrook
