#include "core/pdf/font_files.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/in_parallel.h"
#include "core/pdf/font_subset.h"
#include "core/pdf/shown_codes.h"

namespace penrook {
namespace {

using Handle = QPDFObjectHandle;

constexpr const char* kFileKeys[] = {"/FontFile", "/FontFile2", "/FontFile3"};

std::string text_of(const std::shared_ptr<Buffer>& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::vector<Handle> font_descriptors(QPDF& pdf) {
  std::vector<Handle> found;
  for (Handle object : pdf.getAllObjects()) {
    if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/FontDescriptor"))
      found.push_back(object);
  }
  return found;
}

// One CID font drawn from a font file: the Type 0 font that shows it and its
// descendant, which maps its codes to the file's glyphs.
struct CidFont {
  std::vector<QPDFObjGen> shown_as;
  Handle descendant;
};

// The glyph of each code `font` shows; nothing when its map cannot be read.
std::optional<std::map<unsigned, unsigned>> glyphs_of(CidFont font,
                                                      const std::set<unsigned>& codes) {
  std::map<unsigned, unsigned> glyphs;
  Handle map = font.descendant.getKey("/CIDToGIDMap");
  if (map.isStream()) {
    std::string data;
    try {
      data = text_of(map.getStreamData(qpdf_dl_generalized));
    } catch (const std::exception&) {
      return std::nullopt;
    }
    for (unsigned code : codes) {
      const std::size_t at = 2 * static_cast<std::size_t>(code);
      glyphs[code] = at + 1 < data.size() ? static_cast<unsigned char>(data[at]) << 8 |
                                                static_cast<unsigned char>(data[at + 1])
                                          : 0;
    }
  } else if (map.isNull() || map.isNameAndEquals("/Identity")) {
    for (unsigned code : codes) glyphs[code] = code;
  } else {
    return std::nullopt;
  }
  return glyphs;
}

// A font file on its way to being cut down to `glyphs`.
struct FileCut {
  Handle file;
  std::set<unsigned> glyphs;
  // The file's CID fonts, each with the glyph of every code it shows.
  std::vector<Handle> descendants;
  std::vector<std::map<unsigned, unsigned>> glyphs_by_font;
  std::string bytes;  // the file, or its deflated bytes while `deflated`
  bool deflated = false;
  std::optional<FontSubset> subset;  // once cut, when cutting made it smaller
};

// Takes the file's bytes from qpdf (which must stay on this thread): still deflated
// when that is their one filter, to be inflated with the cut.
bool read_font_file(FileCut& cut) {
  QPDFObjectHandle dict = cut.file.getDict();
  try {
    if (dict.getKey("/Filter").isNameAndEquals("/FlateDecode") &&
        dict.getKey("/DecodeParms").isNull()) {
      cut.bytes = text_of(cut.file.getRawStreamData());
      cut.deflated = true;
    } else {
      cut.bytes = text_of(cut.file.getStreamData(qpdf_dl_generalized));
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Inflates the file where it is still deflated, and cuts it down; on any thread.
void cut_font_file(FileCut& cut) {
  if (cut.deflated) {
    try {
      Pl_Buffer out("font file");
      Pl_Flate inflate("font file", &out, Pl_Flate::a_inflate);
      inflate.write(reinterpret_cast<const unsigned char*>(cut.bytes.data()), cut.bytes.size());
      inflate.finish();
      cut.bytes = text_of(out.getBufferSharedPointer());
    } catch (const std::exception&) {
      return;
    }
  }
  auto subset = subset_font(cut.bytes, cut.glyphs);
  if (subset && subset->font.size() < cut.bytes.size()) cut.subset = std::move(subset);
}

}  // namespace

void keep_font_files_once(QPDF& pdf) {
  // A file is the same when its dictionary and its bytes both are.
  std::map<std::string, Handle> first_of;
  for (Handle descriptor : font_descriptors(pdf)) {
    for (const char* key : kFileKeys) {
      Handle file = descriptor.getKey(key);
      if (!file.isStream() || !file.isIndirect()) continue;
      const std::string content =
          file.getDict().unparse() + '\n' + text_of(file.getRawStreamData());
      auto [it, fresh] = first_of.emplace(content, file);
      if (!fresh && it->second.getObjGen() != file.getObjGen())
        descriptor.replaceKey(key, it->second);
    }
  }
}

void subset_font_files(QPDF& pdf) {
  const std::map<QPDFObjGen, ShownCodes> shown = shown_codes(pdf);
  // The CID fonts of each TrueType file, and the files something else names too.
  std::map<QPDFObjGen, std::map<QPDFObjGen, CidFont>> fonts_of;
  std::map<QPDFObjGen, Handle> files;
  std::set<QPDFObjGen> claimed;
  std::set<QPDFObjGen> named_by_cid_fonts;
  for (Handle font : pdf.getAllObjects()) {
    if (!font.isDictionary() || !font.getKey("/Type").isNameAndEquals("/Font") ||
        !font.getKey("/Subtype").isNameAndEquals("/Type0"))
      continue;
    Handle encoding = font.getKey("/Encoding");
    Handle descendants = font.getKey("/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() != 1) continue;
    Handle descendant = descendants.getArrayItem(0);
    if (!descendant.isDictionary()) continue;
    named_by_cid_fonts.insert(descendant.getKey("/FontDescriptor").getObjGen());
    Handle file = descendant.getKey("/FontDescriptor").getKey("/FontFile2");
    if (!file.isStream() || !file.isIndirect()) continue;
    files[file.getObjGen()] = file;
    const bool identity =
        encoding.isNameAndEquals("/Identity-H") || encoding.isNameAndEquals("/Identity-V");
    if (!identity || !descendant.getKey("/Subtype").isNameAndEquals("/CIDFontType2")) {
      claimed.insert(file.getObjGen());
    } else {
      CidFont& cid = fonts_of[file.getObjGen()][descendant.getObjGen()];
      cid.descendant = descendant;
      cid.shown_as.push_back(font.getObjGen());
    }
  }
  for (Handle descriptor : font_descriptors(pdf)) {
    Handle file = descriptor.getKey("/FontFile2");
    if (file.isStream() && !named_by_cid_fonts.count(descriptor.getObjGen()))
      claimed.insert(file.getObjGen());
  }

  // Which glyphs each file must keep, read here; the files are inflated and cut on
  // several threads (most of the finishing's time), and written back here.
  std::vector<FileCut> cuts;
  for (auto& [id, fonts] : fonts_of) {
    if (claimed.count(id)) continue;
    FileCut cut;
    cut.file = files[id];
    bool readable = true;
    for (auto& [key, font] : fonts) {
      // Every code any of its Type 0 fonts shows.
      std::set<unsigned> codes;
      for (const QPDFObjGen& as : font.shown_as) {
        const auto it = shown.find(as);
        if (it == shown.end()) continue;
        if (it->second.odd) readable = false;
        codes.insert(it->second.codes.begin(), it->second.codes.end());
      }
      auto mapped = readable ? glyphs_of(font, codes) : std::nullopt;
      if (!mapped) {
        readable = false;
        break;
      }
      for (const auto& [code, glyph] : *mapped) cut.glyphs.insert(glyph);
      cut.glyphs_by_font.push_back(std::move(*mapped));
      cut.descendants.push_back(font.descendant);
    }
    // A file whose fonts no content shows is used where these pages cannot tell.
    if (!readable || cut.glyphs.empty()) continue;
    if (!read_font_file(cut)) continue;
    cuts.push_back(std::move(cut));
  }
  in_parallel(cuts.size(), [&](std::size_t i) { cut_font_file(cuts[i]); });

  for (FileCut& cut : cuts) {
    if (!cut.subset) continue;
    cut.file.replaceStreamData(cut.subset->font, Handle::newNull(), Handle::newNull());
    cut.file.getDict().replaceKey(
        "/Length1", Handle::newInteger(static_cast<long long>(cut.subset->font.size())));
    for (std::size_t i = 0; i < cut.descendants.size(); ++i) {
      const auto& codes = cut.glyphs_by_font[i];
      const unsigned last = codes.empty() ? 0 : codes.rbegin()->first;
      std::string map(2 * (static_cast<std::size_t>(last) + 1), '\0');
      for (const auto& [code, glyph] : codes) {
        const unsigned now = cut.subset->glyphs.at(glyph);
        map[2 * code] = static_cast<char>(now >> 8);
        map[2 * code + 1] = static_cast<char>(now & 0xFF);
      }
      cut.descendants[i].replaceKey("/CIDToGIDMap", pdf.newStream(map));
    }
  }
}

}  // namespace penrook
