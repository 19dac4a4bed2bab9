// Finishing the PDF that the engine's print writes. It names no title or creator;
// its fonts' maps from glyphs back to text name glyph forms instead of the text
// written (unicode_map.h); it drops the document's links; and it embeds each font
// file whole, once for every face made of it. The finished file is written anew:
// the new information dictionary, corrected maps, link annotations, each font file
// once and cut down to the glyphs the pages draw, its streams compressed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/pdf/pdf_links.h"

namespace penrook {

struct PdfInformation {
  std::string title;    // UTF-8
  std::string creator;  // UTF-8
  std::vector<PdfLink> links;
  // Where the content box starts on the paper, in points.
  double left_margin = 0;
  double top_margin = 0;
};

struct FinishedPdf {
  std::string pdf;  // the whole finished file
  int pages = 0;    // the document's page count
};

// `pdf` finished with `info`. The new information keeps the producer and dates of
// the old one. Fails, naming what it could not read, on a file that is no PDF or has
// no pages; the printed file is a whole PDF all the same.
Result<FinishedPdf> finish_printed_pdf(std::string_view pdf, const PdfInformation& info);

}  // namespace penrook
