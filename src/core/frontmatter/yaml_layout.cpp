/*
 * Walks libyaml's event stream once and turns each top-level pair of a block into byte positions
 * and a compact string of its data. read_yaml_layout drives the walk: it checks the events around
 * the root mapping, then alternates between key and value, and append_data consumes the node that
 * each begins. Both pull from one Events object that holds a single event at a time, so whatever
 * is needed from an event is copied before the next is asked for.
 */
#include "core/frontmatter/yaml_layout.h"

#include <yaml.h>

#include <set>

namespace penrook {

namespace {

// A parser over a text and its current event, freed together.
class Events {
 public:
  // libyaml reads the caller's bytes in place, so the text must outlive this object.
  explicit Events(std::string_view yaml) {
    ok_ = yaml_parser_initialize(&parser_) != 0;
    if (!ok_) return;
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(yaml.data()),
                                 yaml.size());
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
  }
  ~Events() {
    if (has_event_) yaml_event_delete(&event_);
    if (ok_) yaml_parser_delete(&parser_);
  }
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  // Frees the event handed out before, so an earlier pointer must not be used after this call.
  // Null means a parse error or a parser that could not be set up.
  const yaml_event_t* next() {
    if (has_event_) yaml_event_delete(&event_);
    has_event_ = ok_ && yaml_parser_parse(&parser_, &event_) != 0;
    return has_event_ ? &event_ : nullptr;
  }

 private:
  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool ok_ = false, has_event_ = false;
};

// libyaml's marks count characters (a CR LF counts two); byte offsets are wanted.
class Offsets {
 public:
  explicit Offsets(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A UTF-8 continuation byte has 10 as its top bits and is passed over. For "é:" the table is
      // 0, 2, 3: character 1 starts at byte 2, and the last entry serves a mark at the end of the
      // text.
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts_.push_back(i);
    }
    starts_.push_back(text.size());
  }
  std::size_t byte(std::size_t index) const {
    return index < starts_.size() ? starts_[index] : starts_.back();
  }

 private:
  std::vector<std::size_t> starts_;
};

std::string text_of(const yaml_event_t* e) {
  return {reinterpret_cast<const char*>(e->data.scalar.value), e->data.scalar.length};
}

void append_tagged(std::string& out, const yaml_char_t* anchor, const yaml_char_t* tag) {
  if (anchor) out += "&" + std::string(reinterpret_cast<const char*>(anchor)) + ' ';
  if (tag) out += "!" + std::string(reinterpret_cast<const char*>(tag)) + ' ';
}

// Appends the data of the node that `e` begins and consumes it; false on a parse error.
// `last_end` takes the end mark of its last event that is not a collection's end.
bool append_data(Events& events, const yaml_event_t* e, std::string& out, std::size_t& last_end) {
  switch (e->type) {
    case YAML_SCALAR_EVENT:
      append_tagged(out, e->data.scalar.anchor, e->data.scalar.tag);
      // The length keeps the string unambiguous when a text holds a comma or a bracket, and the
      // letter keeps a plain yes apart from a quoted one: {a: [1, 'b']} becomes
      // {p1:a,[p1:1,q1:b,],}.
      out += e->data.scalar.style == YAML_PLAIN_SCALAR_STYLE ? 'p' : 'q';
      out += std::to_string(e->data.scalar.length) + ':' + text_of(e);
      last_end = e->end_mark.index;
      return true;
    case YAML_ALIAS_EVENT:
      out += "*" + std::string(reinterpret_cast<const char*>(e->data.alias.anchor)) + ' ';
      last_end = e->end_mark.index;
      return true;
    case YAML_MAPPING_START_EVENT:
    case YAML_SEQUENCE_START_EVENT: {
      const bool map = e->type == YAML_MAPPING_START_EVENT;
      if (map) {
        append_tagged(out, e->data.mapping_start.anchor, e->data.mapping_start.tag);
      } else {
        append_tagged(out, e->data.sequence_start.anchor, e->data.sequence_start.tag);
      }
      out += map ? '{' : '[';
      last_end = e->end_mark.index;
      for (;;) {
        const yaml_event_t* inner = events.next();
        if (!inner) return false;
        if (inner->type == YAML_MAPPING_END_EVENT || inner->type == YAML_SEQUENCE_END_EVENT) {
          // A flow collection ends at its closing bracket; a block one at whatever
          // comes next, so its last item's end stands instead.
          if (inner->start_mark.index > last_end && inner->end_mark.index > inner->start_mark.index)
            last_end = inner->end_mark.index;
          break;
        }
        if (!append_data(events, inner, out, last_end)) return false;
        out += ',';
      }
      out += map ? '}' : ']';
      return true;
    }
    default:
      return false;
  }
}

YamlPair::Style style_of(const yaml_event_t* e) {
  using S = YamlPair::Style;
  switch (e->type) {
    case YAML_SCALAR_EVENT:
      switch (e->data.scalar.style) {
        case YAML_SINGLE_QUOTED_SCALAR_STYLE:
          return S::single_quoted;
        case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
          return S::double_quoted;
        case YAML_LITERAL_SCALAR_STYLE:
          return S::literal;
        case YAML_FOLDED_SCALAR_STYLE:
          return S::folded;
        default:
          return S::plain;
      }
    case YAML_ALIAS_EVENT:
      return S::alias;
    case YAML_MAPPING_START_EVENT:
      return e->data.mapping_start.style == YAML_FLOW_MAPPING_STYLE ? S::flow : S::block;
    case YAML_SEQUENCE_START_EVENT:
      return e->data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE ? S::flow : S::block;
    default:
      return S::plain;
  }
}

std::size_t line_start(std::string_view text, std::size_t at) {
  // The search starts one byte before `at`, so a line feed at `at` itself still belongs to the
  // line it ends: in "a\nbc", 1 gives 0 and 3 gives 2.
  const std::size_t lf = text.rfind('\n', at == 0 ? 0 : at - 1);
  return at == 0 || lf == std::string_view::npos ? 0 : lf + 1;
}

bool blank(std::string_view s) {
  return s.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

// A key that is not a scalar has an empty `key`, so the scalar_key test keeps it from answering a
// search for the empty key. The pointer is valid only while `pairs` stays unchanged.
const YamlPair* YamlLayout::find(std::string_view key) const {
  for (const YamlPair& p : pairs)
    if (p.scalar_key && p.key == key) return &p;
  return nullptr;
}

std::optional<YamlLayout> read_yaml_layout(std::string_view yaml) {
  Events events(yaml);
  const Offsets at(yaml);
  YamlLayout out;
  const yaml_event_t* e = events.next();  // stream start
  if (!e || !(e = events.next())) return std::nullopt;
  // No document at all, as in a text of comments, gives a layout without pairs.
  if (e->type == YAML_STREAM_END_EVENT) return out;
  // The document's start was the event before, so this one begins the root node; a scalar or a
  // sequence there is refused.
  if (!(e = events.next()) || e->type != YAML_MAPPING_START_EVENT) return std::nullopt;
  out.flow_top = e->data.mapping_start.style == YAML_FLOW_MAPPING_STYLE;
  std::set<std::string> keys;
  for (;;) {
    if (!(e = events.next())) return std::nullopt;
    if (e->type == YAML_MAPPING_END_EVENT) break;
    YamlPair pair;
    // Marks are read before append_data, which moves `events` on and overwrites what `e` points
    // to.
    pair.key_start = at.byte(e->start_mark.index);
    pair.key_column = pair.key_start - line_start(yaml, pair.key_start);
    std::string key_data;
    std::size_t key_end = 0;
    if (e->type == YAML_SCALAR_EVENT) {
      pair.scalar_key = true;
      pair.key = text_of(e);
      // Keys collide by text, whatever their quoting, so a and "a" in one mapping refuse the whole
      // block.
      if (!keys.insert(pair.key).second) return std::nullopt;
    }
    if (!append_data(events, e, key_data, key_end)) return std::nullopt;
    pair.key_end = at.byte(key_end);

    // A key with nothing after its colon still yields a value event, an empty plain scalar, so the
    // alternation holds.
    if (!(e = events.next())) return std::nullopt;
    pair.style = style_of(e);
    if (e->type == YAML_SCALAR_EVENT) pair.value = text_of(e);
    std::size_t value_start = e->start_mark.index;
    std::size_t value_end = 0;
    if (!append_data(events, e, pair.data, value_end)) return std::nullopt;
    pair.value_start = at.byte(value_start);
    pair.value_end = at.byte(value_end);
    if (pair.style == YamlPair::Style::block) {
      // The region starts right after the key's colon.
      const std::size_t colon = yaml.find(':', pair.key_end);
      pair.value_start = colon == std::string_view::npos ? pair.key_end : colon + 1;
    }
    if (pair.style == YamlPair::Style::literal || pair.style == YamlPair::Style::folded) {
      // Trailing blank lines stay where they are.
      std::size_t end = pair.value_end;
      while (end > pair.value_start) {
        const std::size_t from = line_start(yaml, end - 1);
        if (from <= pair.value_start || !blank(yaml.substr(from, end - from))) break;
        end = from;
      }
      pair.value_end = end;
    }
    out.pairs.push_back(std::move(pair));
  }
  // libyaml parses only as events are asked for, so an error or a second document after the
  // mapping shows up here.
  if (!(e = events.next()) || e->type != YAML_DOCUMENT_END_EVENT) return std::nullopt;
  if (!(e = events.next()) || e->type != YAML_STREAM_END_EVENT) return std::nullopt;
  return out;
}

}  // namespace penrook
