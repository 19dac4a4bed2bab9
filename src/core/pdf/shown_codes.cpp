#include "core/pdf/shown_codes.h"

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <string>
#include <utility>
#include <vector>

namespace penrook {
namespace {

// A form drawing a form drawing … deeper than this loops.
constexpr int kDeepestForm = 32;

// Collects, per font resource name, the strings shown and the forms drawn.
class ContentReader : public QPDFObjectHandle::ParserCallbacks {
 public:
  std::map<std::string, ShownCodes> by_name;
  std::vector<std::string> forms;

  void handleObject(QPDFObjectHandle object) override {
    if (!object.isOperator()) {
      operands_.push_back(std::move(object));
      return;
    }
    const std::string op = object.getOperatorValue();
    if (op == "q") {
      saved_.push_back(font_);
    } else if (op == "Q") {
      if (!saved_.empty()) {
        font_ = saved_.back();
        saved_.pop_back();
      }
    } else if (op == "Tf") {
      if (operands_.size() == 2 && operands_[0].isName()) font_ = operands_[0].getName();
    } else if (op == "Tj" || op == "'") {
      if (!operands_.empty()) show(operands_.back());
    } else if (op == "\"") {
      if (operands_.size() == 3) show(operands_[2]);
    } else if (op == "TJ") {
      if (!operands_.empty() && operands_.back().isArray()) {
        for (auto item : operands_.back().aitems()) show(item);
      }
    } else if (op == "Do") {
      if (!operands_.empty() && operands_.back().isName())
        forms.push_back(operands_.back().getName());
    }
    operands_.clear();
  }
  void handleEOF() override {}

 private:
  void show(QPDFObjectHandle text) {
    if (!text.isString() || font_.empty()) return;
    const std::string bytes = text.getStringValue();
    ShownCodes& shown = by_name[font_];
    if (bytes.size() % 2) shown.odd = true;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      shown.codes.insert(static_cast<unsigned char>(bytes[i]) << 8 |
                         static_cast<unsigned char>(bytes[i + 1]));
  }

  std::vector<QPDFObjectHandle> operands_;
  std::string font_;
  std::vector<std::string> saved_;
};

class Collector {
 public:
  explicit Collector(std::map<QPDFObjGen, ShownCodes>& out) : out_(out) {}

  // `content` (a page, or a form's stream) drawn with `resources`.
  void read(QPDFObjectHandle content, QPDFObjectHandle resources, bool page, int depth) {
    ContentReader reader;
    if (page)
      QPDFPageObjectHelper(content).parseContents(&reader);
    else
      content.parseAsContents(&reader);
    QPDFObjectHandle fonts =
        resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
    for (auto& [name, shown] : reader.by_name) {
      if (!fonts.isDictionary()) continue;
      QPDFObjectHandle font = fonts.getKey(name);
      if (!font.isDictionary()) continue;
      ShownCodes& all = out_[font.getObjGen()];
      all.odd = all.odd || shown.odd;
      all.codes.merge(shown.codes);
    }
    if (depth == kDeepestForm || !resources.isDictionary()) return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return;
    for (const std::string& name : reader.forms) {
      QPDFObjectHandle form = xobjects.getKey(name);
      if (!form.isStream() || !form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) continue;
      if (form.isIndirect() && !seen_.insert(form.getObjGen()).second) continue;
      QPDFObjectHandle own = form.getDict().getKey("/Resources");
      read(form, own.isDictionary() ? own : resources, false, depth + 1);
    }
  }

 private:
  std::map<QPDFObjGen, ShownCodes>& out_;
  std::set<QPDFObjGen> seen_;
};

}  // namespace

std::map<QPDFObjGen, ShownCodes> shown_codes(QPDF& pdf) {
  std::map<QPDFObjGen, ShownCodes> out;
  Collector collector(out);
  for (QPDFObjectHandle page : pdf.getAllPages())
    collector.read(page, QPDFPageObjectHelper(page).getAttribute("/Resources", false), true, 0);
  return out;
}

}  // namespace penrook
