/*
 * Finds which character codes are shown with which font. The pages' content is first decoded on
 * one thread, then split into tokens in parallel with one ContentReader per page, which knows
 * fonts by their resource names alone. Collector then goes through the readers in page order,
 * resolves those names to font objects through the resources in force, and reads the forms drawn
 * there in the same way. Results from different pages, forms and names meet in one map keyed by
 * font object.
 */
#include "core/pdf/shown_codes.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/in_parallel.h"

namespace penrook {
namespace {

// A form drawing a form drawing … deeper than this loops.
constexpr int kDeepestForm = 32;

// Collects, per font resource name, the strings shown and the forms drawn, from the
// content's tokens (objects are not built: a page of text is tens of thousands).
class ContentReader {
 public:
  // Resource names mean something only within their own resource dictionary: /F1 on two pages may
  // be two fonts. So the names stay unresolved until Collector has the resources.
  std::map<std::string, ShownCodes> by_name;
  std::vector<std::string> forms;

  void read(const std::string& content) {
    auto input = std::make_shared<BufferInputSource>("content", content);
    QPDFTokenizer tokenizer;
    // Makes the end of the content an ordinary token instead of an error.
    tokenizer.allowEOF();
    for (;;) {
      QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
      const auto type = token.getType();
      if (type == QPDFTokenizer::tt_eof || type == QPDFTokenizer::tt_bad) return;
      // Operators come after their operands in PDF content, so whatever is not a word, array
      // brackets included, waits here for the next operator.
      if (type != QPDFTokenizer::tt_word) {
        operands_.push_back(std::move(token));
        continue;
      }
      operate(token.getValue());
      operands_.clear();
      // An inline image's data follows its ID, up to EI.
      if (token.getValue() == "ID") {
        // Makes the next token the image's raw data. Without it, the binary bytes would be split
        // into tokens and could pass for operators or strings.
        tokenizer.expectInlineImage(input);
        tokenizer.readToken(input, "content", true);
      }
    }
  }

 private:
  using Token = QPDFTokenizer::Token;

  void operate(const std::string& op) {
    if (op == "q") {
      // The font is part of the graphics state. After `/F1 9 Tf q /F2 9 Tf Q`, strings count for
      // /F1 again. A Q without its q changes nothing.
      saved_.push_back(font_);
    } else if (op == "Q") {
      if (!saved_.empty()) {
        font_ = saved_.back();
        saved_.pop_back();
      }
    } else if (op == "Tf") {
      // The token's value keeps its slash, as in "/F1", which is the form dictionary keys take.
      if (operands_.size() == 2 && operands_[0].getType() == QPDFTokenizer::tt_name)
        font_ = operands_[0].getValue();
    } else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
      // TJ's strings are in its array; the others' string is the last operand.
      for (const Token& operand : operands_) {
        // The `"` operator has two numbers before its string, so the last operand is the one
        // shown. Literal and hex strings both arrive here already decoded to bytes.
        if (operand.getType() == QPDFTokenizer::tt_string &&
            (op == "TJ" || &operand == &operands_.back()))
          show(operand.getValue());
      }
    } else if (op == "Do") {
      if (!operands_.empty() && operands_.back().getType() == QPDFTokenizer::tt_name)
        forms.push_back(operands_.back().getValue());
    }
  }

  void show(const std::string& bytes) {
    if (font_.empty()) return;
    ShownCodes& shown = by_name[font_];
    if (bytes.size() % 2) shown.odd = true;
    // Codes are big-endian pairs: bytes 01 2C give 0x012C, which is 300. The last byte of an odd
    // string forms no code and leaves just the flag.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      shown.codes.insert(static_cast<unsigned char>(bytes[i]) << 8 |
                         static_cast<unsigned char>(bytes[i + 1]));
  }

  std::vector<Token> operands_;
  std::string font_;
  std::vector<std::string> saved_;
};

// One Collector serves the whole document, so `seen_` holds across pages and a form drawn on many
// of them is read once.
class Collector {
 public:
  explicit Collector(std::map<QPDFObjGen, ShownCodes>& out) : out_(out) {}

  // What `reader` found in content drawn with `resources`; then the forms it draws.
  void take(const ContentReader& reader, QPDFObjectHandle resources, int depth) {
    QPDFObjectHandle fonts =
        resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
    for (const auto& [name, shown] : reader.by_name) {
      if (!fonts.isDictionary()) continue;
      QPDFObjectHandle font = fonts.getKey(name);
      if (!font.isDictionary()) continue;
      // A font named /F1 on one page and /F3 on another lands in the same entry, which gathers the
      // codes of both.
      ShownCodes& all = out_[font.getObjGen()];
      all.odd = all.odd || shown.odd;
      all.codes.insert(shown.codes.begin(), shown.codes.end());
    }
    // Pages start at depth 0. At the deepest level the fonts above are still recorded, but no
    // further forms are opened.
    if (depth == kDeepestForm || !resources.isDictionary()) return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return;
    for (const std::string& name : reader.forms) {
      QPDFObjectHandle form = xobjects.getKey(name);
      if (!form.isStream() || !form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) continue;
      // Marked before its content is read, so a form that draws itself, directly or through
      // others, is not entered again.
      if (form.isIndirect() && !seen_.insert(form.getObjGen()).second) continue;
      QPDFObjectHandle own = form.getDict().getKey("/Resources");
      ContentReader inner;
      inner.read(content_of(form));
      // A form without resources of its own uses those of the content that draws it.
      take(inner, own.isDictionary() ? own : resources, depth + 1);
    }
  }

 private:
  std::map<QPDFObjGen, ShownCodes>& out_;
  std::set<QPDFObjGen> seen_;
};

}  // namespace

std::string content_of(QPDFObjectHandle content) {
  std::string bytes;
  auto add = [&](QPDFObjectHandle stream) {
    if (!stream.isStream()) return;
    // Throws when the stream's filter cannot be decoded; the caller has to handle that.
    const auto data = stream.getStreamData(qpdf_dl_generalized);
    bytes.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // Keeps tokens apart where streams join: "ET" followed by "BT" would otherwise read as "ETBT".
    bytes += '\n';
  };
  if (content.isArray()) {
    for (auto item : content.aitems()) add(item);
  } else {
    add(content);
  }
  return bytes;
}

std::map<QPDFObjGen, ShownCodes> shown_codes(QPDF& pdf) {
  // qpdf's objects are read on this thread only; the pages' content, the most of the
  // work, is read on several.
  const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
  std::vector<std::string> contents;
  contents.reserve(pages.size());
  for (QPDFObjectHandle page : pages) contents.push_back(content_of(page.getKey("/Contents")));
  std::vector<ContentReader> readers(pages.size());
  // Each task touches just its own reader and string, and neither vector changes size meanwhile,
  // so no lock is needed.
  in_parallel(pages.size(), [&](std::size_t i) { readers[i].read(contents[i]); });

  std::map<QPDFObjGen, ShownCodes> out;
  Collector collector(out);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    QPDFObjectHandle page = pages[i];
    // Resources may be inherited from the page tree, which getAttribute follows; a plain getKey on
    // the page would miss them.
    collector.take(readers[i], QPDFPageObjectHelper(page).getAttribute("/Resources", false), 0);
  }
  return out;
}

}  // namespace penrook
