// The document's links as the page sends them for its PDF.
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

}  // namespace penrook
