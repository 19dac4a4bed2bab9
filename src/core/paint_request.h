// What a page asks for when it has the engine paint the PDF export's pages: the laid-out
// block's HTML, the size it was measured at, and how its picture is made and cut.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace penrook {

struct PaintRequest {
  std::string html;        // the paginated block, outer HTML
  std::string html_class;  // the class of the asking page's root element
  int width = 0;           // px at which the block is laid out
  double height = 0;       // its height there, as the page measured it (px)
  int scale = 0;           // image px per px of the layout
  int page_rows = 0;       // image rows of every page but the last
  int quality = 0;         // JPEG quality, 1 to 100
  bool remote = false;     // whether the page may load remote content
};

// The request of the JSON object {html, htmlClass, width, height, scale, pageRows,
// quality, remote}, or what is wrong with it.
Result<PaintRequest> parse_paint_request(std::string_view json);

}  // namespace penrook
