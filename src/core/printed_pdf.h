// Finishing the PDF that the engine's print writes: it names no creator, and its
// fonts' maps from glyphs back to text name the first character each glyph draws,
// which for a Kangxi radical, an Arabic letter's contextual form or a ligature is not
// the character that was written (pdftotext and search then miss 文, العربية, "fi").
// The fix is an incremental update appended to the file: a new document information
// dictionary and, for each font whose map names such forms, a corrected map. The
// printed bytes stay as they are.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace penrook {

struct PdfInformation {
  std::string title;    // UTF-8
  std::string creator;  // UTF-8
};

struct PdfUpdate {
  std::string appendix;  // the bytes to append to the printed file
  int pages = 0;         // the document's page count
};

// The update for `pdf`, a file with a classic cross-reference table (as the engine's
// print writes it). The new information keeps the producer and dates of the old one.
// Fails, naming what it could not read, on a file of another form; the printed file
// is a whole PDF all the same.
Result<PdfUpdate> printed_pdf_update(std::string_view pdf, const PdfInformation& info);

}  // namespace penrook
