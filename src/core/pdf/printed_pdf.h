// Finishing the PDF that the engine's print writes: it names no creator, and its
// fonts' maps from glyphs back to text name the first character each glyph draws,
// which for a Kangxi radical, an Arabic letter's contextual form or a ligature is not
// the character that was written (pdftotext and search then miss 文, العربية, "fi").
// Nor does it keep the document's links. The fix is an incremental update appended to
// the file: a new document information dictionary, for each font whose map names such
// forms a corrected map, and the pages with their link annotations. The printed bytes
// stay as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace penrook {

// A link on a page: its box in CSS px (1/96 inch) from the top left corner of the
// page's content box, and its address.
struct PdfLink {
  int page = 0;  // from 0
  double x = 0, y = 0, width = 0, height = 0;
  std::string url;
};

// The page's links as it sends them: a JSON array of {page, x, y, width, height, url}.
// Links to addresses other than http, https and mailto are dropped.
Result<std::vector<PdfLink>> parse_pdf_links(std::string_view json);

struct PdfInformation {
  std::string title;    // UTF-8
  std::string creator;  // UTF-8
  std::vector<PdfLink> links;
  // Where the content box starts on the paper, in points.
  double left_margin = 0;
  double top_margin = 0;
};

struct PdfUpdate {
  std::string appendix;  // the bytes to append to the printed file
  int pages = 0;         // the document's page count
};

// `pdf` with each font file that it embeds more than once kept once: the engine embeds
// a whole font again for every face it made of the same file. Every font that named a
// dropped copy names the kept one. A file of another form, or with nothing to drop,
// comes back as it is.
std::string without_duplicate_fonts(std::string_view pdf);

// The update for `pdf`, a file with a classic cross-reference table (as the engine's
// print writes it). The new information keeps the producer and dates of the old one.
// Fails, naming what it could not read, on a file of another form; the printed file
// is a whole PDF all the same.
Result<PdfUpdate> printed_pdf_update(std::string_view pdf, const PdfInformation& info);

}  // namespace penrook
