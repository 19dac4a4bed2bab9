/*
 * Reads a content stream token by token, gathers operands until their operator arrives, and writes
 * each operation to a new stream, unchanged or redrawn. Along the way it tracks the font, text
 * scale, render mode, line width and colours, since a redrawn show changes some of these and must
 * put them back. One unreadable token or code without a glyph gives up the whole stream, so a
 * caller gets a complete rewrite or nothing.
 */
#include "core/pdf/bold_runs.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace penrook {
namespace {

using Token = QPDFTokenizer::Token;

// Fixed notation, because PDF numbers have no exponent form. The point that "%.4f" writes stops
// the loop: 0.3750 gives "0.375", 100.0000 gives "100." and then "100", and -0.00001 ends as "0"
// instead of "-0".
std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4f", v);
  std::string s = buffer;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Hexadecimal strings need no escapes for brackets or backslashes: bytes 07 DC give <07DC>.
std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "<";
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out + '>';
}

class Rewriter {
 public:
  explicit Rewriter(const std::map<std::string, BoldFont>& bold) : bold_(std::move(bold)) {}

  std::optional<std::string> rewrite(const std::string& content) {
    auto input = std::make_shared<BufferInputSource>("content", content);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    for (;;) {
      // The last argument has a bad token returned as tt_bad instead of thrown, so that it ends in
      // the nullopt below.
      Token token = tokenizer.readToken(input, "content", true);
      const auto type = token.getType();
      if (type == QPDFTokenizer::tt_eof) return out_;
      // An inline image's data is not written back here: the stream stays as printed.
      if (type == QPDFTokenizer::tt_bad ||
          (type == QPDFTokenizer::tt_word && token.getValue() == "ID"))
        return std::nullopt;
      if (type != QPDFTokenizer::tt_word) {
        operands_.push_back(std::move(token));
        continue;
      }
      if (!operate(token.getValue())) return std::nullopt;
      operands_.clear();
    }
  }

 private:
  using Color = std::vector<std::pair<std::string, std::string>>;  // operands, operator
  // The defaults are those a PDF page starts with: fill mode, width 1, black. Mode and width stay
  // as raw text, so they are written back exactly as they were read.
  struct State {
    std::string font;
    double size = 0;
    double scale = 1;  // of text space, by the text matrix
    std::string mode = "0";
    std::string width = "1";
    Color fill{{"0 ", "g"}};
    Color stroke{{"0 ", "G"}};
  };

  std::string operands_text(std::size_t from = 0) const {
    std::string text;
    for (std::size_t i = from; i < operands_.size(); ++i) text += operands_[i].getRawValue() + ' ';
    return text;
  }

  // A stroke operator is its fill operator in capitals: "1 0 0 rg" becomes "1 0 0 RG".
  static std::string written(const Color& color, bool as_stroke) {
    std::string text;
    for (const auto& [operands, op] : color) {
      std::string name = op;
      if (as_stroke)
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      text += operands + name + '\n';
    }
    return text;
  }

  // A colour set by sc or scn means something only in its colour space, so the cs before it is
  // kept: "/C cs", "0.5 scn", "0.7 scn" leaves the first and the last. Operators such as g or rg
  // set space and colour together and replace everything.
  static void set_color(Color& color, const std::string& operands, const std::string& op) {
    const std::string lower = op == "CS" ? "cs" : op == "SC" ? "sc" : op == "SCN" ? "scn" : op;
    if (lower == "sc" || lower == "scn") {
      if (!color.empty() && (color[0].second == "cs" || color[0].second == "CS"))
        color.resize(1);
      else
        color.clear();
    } else {
      color.clear();
    }
    color.emplace_back(operands, op);
  }

  bool operate(const std::string& op) {
    const auto showing = bold_.find(state_.font);
    if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
      if (showing == bold_.end()) return copy(op);
      return show(op, showing->second);
    }
    if (op == "q") {
      saved_.push_back(state_);
    } else if (op == "Q") {
      // An unmatched Q leaves the state alone but is still copied.
      if (!saved_.empty()) {
        state_ = saved_.back();
        saved_.pop_back();
      }
    } else if (op == "Tf" && operands_.size() == 2 &&
               operands_[0].getType() == QPDFTokenizer::tt_name) {
      state_.font = operands_[0].getValue();
      state_.size = std::atof(operands_[1].getValue().c_str());
      // The state keeps the old font name, by which later shows find their glyphs, while the
      // output selects the new font at the same size.
      if (auto b = bold_.find(state_.font); b != bold_.end()) {
        out_ += b->second.name + ' ' + operands_[1].getRawValue() + " Tf\n";
        return true;
      }
    } else if (op == "Tm" && operands_.size() == 6) {
      // Line width is not scaled by the text matrix, so the stroke needs its scale: the root of
      // the determinant's size, 0.5 for [0.5 0 0 -0.5 x y].
      double m[4];
      for (int i = 0; i < 4; ++i) m[i] = std::atof(operands_[i].getValue().c_str());
      state_.scale = std::sqrt(std::abs(m[0] * m[3] - m[1] * m[2]));
    } else if (op == "Tr" && operands_.size() == 1) {
      state_.mode = operands_[0].getRawValue();
    } else if (op == "w" && operands_.size() == 1) {
      state_.width = operands_[0].getRawValue();
    } else if (op == "g" || op == "rg" || op == "k" || op == "cs" || op == "sc" || op == "scn") {
      set_color(state_.fill, operands_text(), op);
    } else if (op == "G" || op == "RG" || op == "K" || op == "CS" || op == "SC" || op == "SCN") {
      set_color(state_.stroke, operands_text(), op);
    }
    return copy(op);
  }

  bool copy(const std::string& op) {
    out_ += operands_text() + op + '\n';
    return true;
  }

  // A show in an emboldened font: its codes as the face's glyphs, filled and stroked
  // in the fill's colour, the mode, width and stroke colour as they were after.
  bool show(const std::string& op, const BoldFont& font) {
    std::string shown;
    for (std::size_t i = 0; i < operands_.size(); ++i) {
      const Token& operand = operands_[i];
      // In TJ each string of the array is text; for the other operators it is the last operand,
      // after any spacing numbers. Brackets and numbers are copied.
      const bool text = operand.getType() == QPDFTokenizer::tt_string &&
                        (op == "TJ" || i + 1 == operands_.size());
      if (!text) {
        shown += operand.getRawValue() + ' ';
        continue;
      }
      std::string glyphs;
      for (unsigned char code : operand.getValue()) {
        const int glyph = (*font.glyphs)[code];
        if (glyph < 0) return false;
        glyphs += static_cast<char>(glyph >> 8);
        glyphs += static_cast<char>(glyph & 0xFF);
      }
      shown += hex(glyphs) + ' ';
    }
    const std::string fill_as_stroke = written(state_.fill, true);
    const std::string stroke = written(state_.stroke, false);
    // With both colours alike, as in the initial black, no colour operators are written.
    const bool recolour = fill_as_stroke != stroke;
    // Size 12 at scale 1 gives 12 / 32, so "2 Tr 0.375 w".
    out_ += "2 Tr " + number(kBoldStroke * state_.size * state_.scale) + " w\n";
    if (recolour) out_ += fill_as_stroke;
    out_ += shown + op + '\n';
    out_ += state_.mode + " Tr " + state_.width + " w\n";
    if (recolour) out_ += stroke;
    return true;
  }

  // A reference: the map must outlive the rewriter.
  const std::map<std::string, BoldFont>& bold_;
  std::vector<Token> operands_;
  State state_;
  std::vector<State> saved_;
  std::string out_;
};

}  // namespace

std::optional<std::string> redrawn_content(const std::string& content,
                                           const std::map<std::string, BoldFont>& bold) {
  return Rewriter(bold).rewrite(content);
}

}  // namespace penrook
