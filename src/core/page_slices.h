// Where the picture of a laid-out document is cut into pages: the picture has `scale`
// image rows per px of the layout, and every page but the last takes `page_rows` of
// them. The PDF export's page images, its text layer and its links all follow this cut.
#pragma once

#include <vector>

#include "core/result.h"

namespace penrook {

struct PageSlice {
  int top = 0;  // the first image row of the page
  int rows = 0;
};

// The image rows of a document laid out `height` px high: its height rounded up to a
// whole px, times `scale`, as the rasteriser sizes its canvas.
Result<int> picture_rows(double height, int scale);

// The pages of a picture `rows` high, top to bottom; none when it has no rows.
std::vector<PageSlice> page_slices(int rows, int page_rows);

}  // namespace penrook
