/*
 * Loads the printed PDF into qpdf, edits its objects in place and writes the result to memory. The
 * helpers work on the shared QPDF object one after another: font files first, then text maps,
 * information and links, and the writer runs last. Errors thrown by qpdf on the way end up in one
 * catch, which turns them into an Error, so a half-finished file is not returned.
 */
#include "core/pdf/printed_pdf.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/pdf/emboldened_fonts.h"
#include "core/pdf/font_files.h"
#include "core/pdf/unicode_map.h"

namespace penrook {
namespace {

using Handle = QPDFObjectHandle;

// Every font's map from glyphs to text with glyph forms replaced; each map once.
void correct_unicode_maps(QPDF& pdf) {
  std::set<QPDFObjGen> seen;
  for (Handle object : pdf.getAllObjects()) {
    if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font")) continue;
    Handle map = object.getKey("/ToUnicode");
    if (!map.isStream() || !seen.insert(map.getObjGen()).second) continue;
    std::string text;
    try {
      const auto data = map.getStreamData(qpdf_dl_generalized);
      text.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } catch (const std::exception&) {
      continue;  // a map of a filter not read here stays as printed
    }
    // No value means there is nothing to correct, and the stream keeps its data. New data is plain
    // text, hence the null filter and parameters; the writer compresses it later.
    if (auto corrected = corrected_unicode_map(text))
      map.replaceStreamData(*corrected, Handle::newNull(), Handle::newNull());
  }
}

// A new information dictionary: the title and creator given, the rest as printed.
void set_information(QPDF& pdf, const PdfInformation& info) {
  Handle trailer = pdf.getTrailer();
  Handle old = trailer.getKey("/Info");
  Handle dict = Handle::newDictionary();
  dict.replaceKey("/Title", Handle::newUnicodeString(info.title));
  dict.replaceKey("/Creator", Handle::newUnicodeString(info.creator));
  // A key that is missing or not a string is skipped. Entries of the old dictionary under other
  // keys are not carried over.
  for (const char* key : {"/Producer", "/CreationDate", "/ModDate"}) {
    if (old.isDictionary() && old.getKey(key).isString()) dict.replaceKey(key, old.getKey(key));
  }
  trailer.replaceKey("/Info", pdf.makeIndirectObject(dict));
}

// Each link as an annotation on its page.
void add_links(QPDF& pdf, const std::vector<Handle>& pages, const PdfInformation& info) {
  constexpr double kPointsPerPx = 0.75;
  for (const PdfLink& link : info.links) {
    // The page number comes from the links' sender and may exceed the pages printed; such a link
    // is skipped.
    if (link.page < 0 || link.page >= static_cast<int>(pages.size())) continue;
    QPDFPageObjectHelper page(pages[static_cast<std::size_t>(link.page)]);
    const Handle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
    // A box that is missing or malformed reads as all zeros, and then the fixed height stands in.
    const double height = box.ury > box.lly ? box.ury - box.lly : 841.89;
    const double left = info.left_margin + link.x * kPointsPerPx;
    // CSS y runs down from the content box, PDF y runs up from the bottom of the paper. On a page
    // 800 points high with a top margin of 36, a link at y 40 px and 20 px high has its top at 800
    // - 36 - 30 = 734 and its bottom at 734 - 15 = 719.
    const double top = height - info.top_margin - link.y * kPointsPerPx;
    Handle action = Handle::newDictionary();
    action.replaceKey("/S", Handle::newName("/URI"));
    action.replaceKey("/URI", Handle::newString(link.url));
    Handle annot = Handle::newDictionary();
    annot.replaceKey("/Type", Handle::newName("/Annot"));
    annot.replaceKey("/Subtype", Handle::newName("/Link"));
    annot.replaceKey("/Rect",
                     Handle::newArray(Handle::Rectangle(left, top - link.height * kPointsPerPx,
                                                        left + link.width * kPointsPerPx, top)));
    // Without this entry the PDF default is a border one point wide, drawn around the link.
    annot.replaceKey("/Border", Handle::newArray({Handle::newInteger(0), Handle::newInteger(0),
                                                  Handle::newInteger(0)}));
    annot.replaceKey("/A", action);
    Handle dict = page.getObjectHandle();
    Handle annots = dict.getKey("/Annots");
    // Annotations already on the page are kept and the link is added after them.
    if (!annots.isArray()) {
      annots = Handle::newArray();
      dict.replaceKey("/Annots", annots);
    }
    annots.appendItem(pdf.makeIndirectObject(annot));
  }
}

}  // namespace

Result<FinishedPdf> finish_printed_pdf(std::string_view bytes, const PdfInformation& info) {
  const auto fail = [](const std::string& why) {
    return Error{"the printed PDF cannot be finished: " + why};
  };
  if (bytes.substr(0, 5) != "%PDF-") return fail("it is not a PDF");
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // qpdf reads from `bytes` without copying, and loads objects as they are needed, so the buffer
    // must stay valid until the writer is done.
    pdf.processMemoryFile("the printed PDF", bytes.data(), bytes.size());
    const std::vector<Handle> pages = pdf.getAllPages();
    if (pages.empty()) return fail("it has no pages");
    // Equal files are merged before they are cut: copies cut to different glyphs would no longer
    // be alike.
    keep_font_files_once(pdf);
    redraw_emboldened_fonts(pdf);
    subset_font_files(pdf);
    correct_unicode_maps(pdf);
    set_information(pdf, info);
    add_links(pdf, pages, info);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setCompressStreams(true);
    // Packs the small objects into compressed streams, which readers older than PDF 1.5 do not
    // know.
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    FinishedPdf finished;
    // The buffer is there to fetch after write() has run.
    const auto buffer = writer.getBufferSharedPointer();
    finished.pdf.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    finished.pages = static_cast<int>(pages.size());
    return finished;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace penrook
