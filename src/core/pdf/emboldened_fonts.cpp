/*
 * Collects the regular CID fonts a document embeds, then walks its pages and their nested forms to
 * match Type 3 fonts to those faces and rewrite the streams that show them. Matching a font also
 * records its advances and text in the shared Face, from which the face's bold font is built once
 * and then reused. The faces must therefore be gathered first and stay in place throughout.
 * Replaced fonts leave the resources only after the whole walk, because several streams can share
 * one resource dictionary and one of them may have stayed as printed.
 */
#include "core/pdf/emboldened_fonts.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/pdf/bold_runs.h"
#include "core/pdf/font_subset.h"
#include "core/pdf/shown_codes.h"
#include "core/pdf/unicode_map.h"

namespace penrook {
namespace {

using Handle = QPDFObjectHandle;

// Ends the descent through nested forms; the page itself is depth 0.
constexpr int kDeepestForm = 32;

// "/ABCDEF+WenQuanYiMicroHei" → "WenQuanYiMicroHei": the subset's tag left out.
std::string face_of(Handle name) {
  // Anything but a name gives an empty face, which regular_faces does not store, so a lookup with
  // it finds nothing.
  if (!name.isName()) return {};
  std::string face = name.getName().substr(1);
  // The tag is six characters and a '+', seven in all; the size test leaves a name alone when
  // nothing would follow its tag.
  if (face.size() > 7 && face[6] == '+') face.erase(0, 7);
  return face;
}

// A face's regular CID font, and the font made for its emboldened runs.
struct Face {
  // The handles refer to the document's own objects, so bold_font copies them before changing
  // keys.
  Handle type0;
  Handle descendant;
  std::map<unsigned, double> widths;  // glyph → advance, in thousandths of an em
  std::map<unsigned, std::u16string> texts;
  // Uninitialised until bold_font makes it.
  Handle bold;
  std::optional<std::string> file;  // the face's file, once read

  const std::string& file_bytes() {
    if (!file) {
      // Set before the attempt, so a file that cannot be read counts as read and stays empty
      // instead of being tried again for each font.
      file.emplace();
      try {
        Handle stream = descendant.getKey("/FontDescriptor").getKey("/FontFile2");
        const auto data = stream.getStreamData(qpdf_dl_generalized);
        file->assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        // Kept decoded: cutting the file down reads it next, and need not inflate it again.
        stream.replaceStreamData(*file, Handle::newNull(), Handle::newNull());
      } catch (const std::exception&) {
      }
    }
    return *file;
  }
};

// One emboldened Type 3 font: the face it was drawn from and each code's glyph.
struct Emboldened {
  Face* face = nullptr;
  std::array<int, 256> glyph{};
};

// Keeps fonts whose two-byte codes are glyph numbers directly: Identity-H encoding and an identity
// glyph map, without which the codes written by the rewriter would show other glyphs. When several
// fonts carry one face name, the first found is used. Pointers to the map's entries stay valid as
// it grows, which Emboldened relies on.
std::map<std::string, Face> regular_faces(QPDF& pdf) {
  std::map<std::string, Face> faces;
  for (Handle font : pdf.getAllObjects()) {
    if (!font.isDictionary() || !font.getKey("/Type").isNameAndEquals("/Font") ||
        !font.getKey("/Subtype").isNameAndEquals("/Type0") ||
        !font.getKey("/Encoding").isNameAndEquals("/Identity-H"))
      continue;
    Handle descendants = font.getKey("/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() != 1) continue;
    Handle descendant = descendants.getArrayItem(0);
    if (!descendant.isDictionary() ||
        !descendant.getKey("/Subtype").isNameAndEquals("/CIDFontType2") ||
        !descendant.getKey("/FontDescriptor").getKey("/FontFile2").isStream())
      continue;
    Handle map = descendant.getKey("/CIDToGIDMap");
    // A missing map means identity in PDF.
    if (!map.isNull() && !map.isNameAndEquals("/Identity")) continue;
    const std::string face = face_of(font.getKey("/BaseFont"));
    if (!face.empty() && !faces.count(face)) faces[face] = Face{font, descendant, {}, {}, {}};
  }
  return faces;
}

// The glyph number a glyph name gives: "g7DC" → 0x7DC.
std::optional<unsigned> glyph_named(const std::string& name) {
  // The name still has its slash, so 'g' is at index 1 and the digits start at 2. Up to five
  // digits pass here; the final test refuses what does not fit a two-byte code. For "/g7DC" the
  // value goes 7, 125, 2012.
  if (name.size() < 3 || name.size() > 7 || name[1] != 'g') return std::nullopt;
  unsigned glyph = 0;
  for (std::size_t i = 2; i < name.size(); ++i) {
    const char c = name[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    glyph = glyph * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::tolower(c) - 'a' + 10);
  }
  return glyph <= 0xFFFF ? std::optional<unsigned>(glyph) : std::nullopt;
}

// Whether the font's first outline is its face's glyph made wider, as emboldening
// makes it (by kBoldStroke of an em; half of that is the least taken), and not the
// glyph as it is, which Type 3 may hold for other reasons.
bool drawn_wider(Handle font, Handle differences, Face& face, double unit) {
  for (Handle item : differences.aitems()) {
    const auto glyph = item.isName() ? glyph_named(item.getName()) : std::nullopt;
    // Skips the code numbers, names of another form and glyph 0; the first glyph left decides for
    // the whole font.
    if (!glyph || *glyph == 0) continue;
    Handle proc = font.getKey("/CharProcs").getKey(item.getName());
    if (!proc.isStream()) return false;
    std::string text;
    try {
      const auto data = proc.getStreamData(qpdf_dl_generalized);
      // The box is in the operator that opens the procedure, so its first 256 bytes are enough.
      text.assign(reinterpret_cast<const char*>(data->getBuffer()),
                  std::min<std::size_t>(data->getSize(), 256));
    } catch (const std::exception&) {
      return false;
    }
    double wx, wy, llx, lly, urx, ury;
    char op[3] = {};
    // Expects six numbers and d1: the advance, then the glyph's box. "%2s" fills at most two
    // characters of op and leaves room for the terminator.
    if (std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %2s", &wx, &wy, &llx, &lly, &urx, &ury,
                    op) != 7 ||
        std::string(op) != "d1")
      return false;
    const auto regular = glyph_box(face.file_bytes(), *glyph);
    if (!regular) return false;
    // Multiplying by the font matrix's scale turns the width into ems, and the least gain is 1/64,
    // about 0.0156. A box 900 wide at 0.001 is 0.9 em: against a regular 0.86 it gains 0.04 and
    // passes, against 0.89 only 0.01 and fails.
    return (urx - llx) * unit - (regular->right - regular->left) >= kBoldStroke / 2;
  }
  return false;
}

// The Type 3 font `font` as glyphs of one of `faces`; nothing when it is not one.
std::optional<Emboldened> emboldened(Handle font, std::map<std::string, Face>& faces) {
  if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3"))
    return std::nullopt;
  const auto face = faces.find(face_of(font.getKey("/FontDescriptor").getKey("/FontName")));
  if (face == faces.end()) return std::nullopt;
  // Glyph space as the face's em, scaled alike both ways and not moved.
  Handle matrix = font.getKey("/FontMatrix");
  std::vector<double> m;
  if (matrix.isArray()) {
    for (Handle item : matrix.aitems()) {
      if (!item.isNumber()) return std::nullopt;
      m.push_back(item.getNumericValue());
    }
  }
  // The vertical scale may be negative, a flipped glyph space, but must match the horizontal one
  // in size.
  if (m.size() != 6 || m[0] <= 0 || std::abs(std::abs(m[3]) - m[0]) > 1e-9 || m[1] != 0 ||
      m[2] != 0 || m[4] != 0 || m[5] != 0)
    return std::nullopt;
  Handle differences = font.getKey("/Encoding").getKey("/Differences");
  Handle widths = font.getKey("/Widths");
  Handle first = font.getKey("/FirstChar");
  if (!differences.isArray() || !widths.isArray() || !first.isInteger()) return std::nullopt;

  Emboldened out;
  out.face = &face->second;
  // Comes after the cheaper checks, as it may have to decode the face's file.
  if (!drawn_wider(font, differences, face->second, m[0])) return std::nullopt;
  out.glyph.fill(-1);
  // Differences lists a code and then names for it and the codes after it: [65 /g7DC /g7DD] sets
  // 65 and 66. A name before the first number, or past code 255, refuses the font. A name that
  // gives no glyph still takes up its code.
  long long code = -1;
  for (Handle item : differences.aitems()) {
    if (item.isInteger()) {
      code = item.getIntValue();
    } else if (item.isName() && code >= 0 && code < 256) {
      if (auto glyph = glyph_named(item.getName())) out.glyph[code] = static_cast<int>(*glyph);
      ++code;
    } else {
      return std::nullopt;
    }
  }
  std::map<int, std::u16string> texts;
  if (Handle map = font.getKey("/ToUnicode"); map.isStream()) {
    try {
      const auto data = map.getStreamData(qpdf_dl_generalized);
      const auto read = read_unicode_map(
          std::string_view(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
      if (read) {
        for (const UnicodeMapping& mapping : read->mappings) {
          // Type 3 codes are one byte, so longer ones cannot belong to this font.
          if (mapping.code.size() == 1)
            texts[static_cast<unsigned char>(mapping.code[0])] = mapping.text;
        }
      }
    } catch (const std::exception&) {
    }
  }
  for (int c = 0; c < 256; ++c) {
    const int glyph = out.glyph[c];
    if (glyph < 0) continue;
    // Widths starts at FirstChar: with FirstChar 65, code 67 is entry 2.
    const long long at = c - first.getIntValue();
    Handle width = at >= 0 && at < widths.getArrayNItems()
                       ? widths.getArrayItem(static_cast<int>(at))
                       : Handle::newNull();
    // Without an advance the code loses its glyph, and a stream that shows it is then left as
    // printed.
    if (!width.isNumber()) {
      out.glyph[c] = -1;
      continue;
    }
    Face& f = *out.face;
    // The matrix takes the advance to ems and 1000 to the units of /W: 500 at 0.002 gives 1000.
    // emplace keeps the first advance recorded for a glyph, and likewise its first text.
    f.widths.emplace(glyph, width.getNumericValue() * m[0] * 1000);
    if (auto text = texts.find(c); text != texts.end()) f.texts.emplace(glyph, text->second);
  }
  return out;
}

// The face's CID font for its emboldened glyphs: its file and regular font's keys, the
// Type 3 fonts' advances and text.
Handle bold_font(QPDF& pdf, Face& face) {
  // One bold font serves the face wherever it is shown, so later calls return the first one.
  if (face.bold.isInitialized() && face.bold.isDictionary()) return face.bold;
  Handle w = Handle::newArray();
  for (const auto& [glyph, width] : face.widths) {
    // Each glyph gets its own entry, its number and a list of one width, such as 2012 [1000].
    w.appendItem(Handle::newInteger(glyph));
    w.appendItem(Handle::newArray({Handle::newReal(width, 4)}));
  }
  // A shallow copy still refers to the same font descriptor, and so to the same file, while the
  // keys replaced here leave the regular font as it was.
  Handle descendant = face.descendant.shallowCopy();
  descendant.replaceKey("/W", w);
  descendant.replaceKey("/CIDToGIDMap", Handle::newName("/Identity"));
  UnicodeMap map;
  // Declares the codes as two bytes, 0000 to FFFF, matching the pairs written below.
  map.spaces.emplace_back(std::string(2, '\0'), std::string(2, '\xFF'));
  for (const auto& [glyph, text] : face.texts) {
    map.mappings.push_back(
        {std::string{static_cast<char>(glyph >> 8), static_cast<char>(glyph & 0xFF)}, text});
  }
  Handle font = face.type0.shallowCopy();
  font.replaceKey("/DescendantFonts", Handle::newArray({pdf.makeIndirectObject(descendant)}));
  font.replaceKey("/ToUnicode", pdf.newStream(written_unicode_map(map)));
  face.bold = pdf.makeIndirectObject(font);
  return face.bold;
}

class Redrawer {
 public:
  Redrawer(QPDF& pdf, std::map<std::string, Face>& faces) : pdf_(pdf), faces_(faces) {}

  // `owner` (a page, or a form) drawn with `resources`.
  void redraw(Handle owner, Handle resources, bool page, int depth) {
    if (!resources.isDictionary()) return;
    Handle fonts = resources.getKey("/Font");
    if (fonts.isDictionary()) redraw_content(owner, resources, fonts, page);
    if (depth == kDeepestForm) return;
    Handle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return;
    for (const std::string& key : xobjects.getKeys()) {
      Handle form = xobjects.getKey(key);
      if (!form.isStream() || !form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) continue;
      // A form used in several places is redrawn once, and forms that contain each other do not
      // loop.
      if (form.isIndirect() && !seen_.insert(form.getObjGen()).second) continue;
      Handle own = form.getDict().getKey("/Resources");
      // A form without resources of its own is read with those of the content that uses it.
      redraw(form, own.isDictionary() ? own : resources, false, depth + 1);
    }
  }

 private:
  // Remembers the answer for each font object, including that it is not emboldened. The pointer
  // stays valid while fonts_ grows, since map entries do not move; redraw_content keeps the
  // address of its glyph table.
  const Emboldened* font_of(Handle font) {
    if (!font.isIndirect()) return nullptr;
    auto it = fonts_.find(font.getObjGen());
    if (it == fonts_.end()) it = fonts_.emplace(font.getObjGen(), emboldened(font, faces_)).first;
    return it->second ? &*it->second : nullptr;
  }

  void redraw_content(Handle owner, Handle resources, Handle fonts, bool page) {
    std::map<std::string, BoldFont> bold;
    std::map<Face*, std::string> names;
    std::set<std::string> taken;
    for (const std::string& key : fonts.getKeys()) {
      const Emboldened* font = font_of(fonts.getKey(key));
      if (!font) continue;
      // Several Type 3 fonts may come from one face and then share one name here; an empty string
      // means the face has none yet.
      std::string& name = names[font->face];
      if (name.empty()) name = free_name(fonts, *font->face, taken);
      bold[key] = BoldFont{&font->glyph, name};
    }
    if (bold.empty()) return;
    Used& used = used_by(resources);
    std::optional<std::string> rewritten;
    try {
      // A stream that cannot be read throws, and ends like one the rewriter refuses: rewritten
      // stays empty.
      rewritten = redrawn_content(content_of(page ? owner.getKey("/Contents") : owner), bold);
    } catch (const std::exception&) {
    }
    if (!rewritten) {
      used.kept = true;
      return;
    }
    // The resources change only once the rewrite has succeeded, so a refused stream adds no font.
    for (auto& [face, name] : names) fonts.replaceKey(name, bold_font(pdf_, *face));
    for (const auto& entry : bold) used.replaced.insert(entry.first);
    if (page) {
      // A new stream takes the place of the page's contents, so another page that shares the old
      // ones keeps them. A form is changed in place, and its null filter marks the data as
      // uncompressed.
      owner.replaceKey("/Contents", pdf_.newStream(*rewritten));
    } else {
      owner.replaceStreamData(*rewritten, Handle::newNull(), Handle::newNull());
    }
  }

  // A resource name for `face`'s bold font that no other font of `fonts` has.
  static std::string free_name(Handle fonts, const Face& face, std::set<std::string>& taken) {
    for (int n = 1;; ++n) {
      const std::string name = "/PB" + std::to_string(n);
      if (taken.count(name)) continue;
      // A name already bound to this face's bold font is used again, as when pages share
      // resources. taken covers names given out in this call but not yet added to the fonts.
      if (!fonts.hasKey(name) ||
          (face.bold.isInitialized() && fonts.getKey(name).isSameObjectAs(face.bold))) {
        taken.insert(name);
        return name;
      }
    }
  }

 public:
  // The emboldened fonts no longer shown taken out of the resources, so that they are
  // not written; kept in resources that a stream not redrawn still reads.
  void drop_replaced() {
    // Must run after the last redraw: until then, a stream still to come may look up the old fonts
    // here or set kept.
    for (Used& used : used_) {
      if (used.kept) continue;
      Handle fonts = used.resources.getKey("/Font");
      for (const std::string& key : used.replaced) fonts.removeKey(key);
    }
  }

 private:
  struct Used {
    Handle resources;
    std::set<std::string> replaced;
    bool kept = false;
  };

  // Found by comparing objects, as a direct dictionary has no object number to serve as a key. The
  // reference holds until the next call, which may grow the vector.
  Used& used_by(Handle resources) {
    for (Used& used : used_) {
      if (used.resources.isSameObjectAs(resources)) return used;
    }
    used_.push_back(Used{resources, {}, false});
    return used_.back();
  }

  std::vector<Used> used_;

  QPDF& pdf_;
  std::map<std::string, Face>& faces_;
  std::map<QPDFObjGen, std::optional<Emboldened>> fonts_;
  std::set<QPDFObjGen> seen_;
};

}  // namespace

void redraw_emboldened_fonts(QPDF& pdf) {
  std::map<std::string, Face> faces = regular_faces(pdf);
  if (faces.empty()) return;
  Redrawer redrawer(pdf, faces);
  // A page may inherit its resources from the page tree, which getAttribute follows; false asks
  // for the shared dictionary itself, not a copy.
  for (Handle page : pdf.getAllPages())
    redrawer.redraw(page, QPDFPageObjectHelper(page).getAttribute("/Resources", false), true, 0);
  redrawer.drop_replaced();
}

}  // namespace penrook
