/*
 * Rounds a layout height up to image rows and cuts those rows into consecutive pages, the last
 * taking the remainder.
 */
#include "core/page_slices.h"

#include <cmath>
#include <limits>

namespace penrook {

Result<int> picture_rows(double height, int scale) {
  if (!std::isfinite(height) || height <= 0 || scale <= 0) return Error{"nothing to paint"};
  // Rounding comes before scaling: a height of 100.2 at scale 2 gives 101 * 2 = 202 rows, not 201.
  const double rows = std::ceil(height) * scale;
  if (rows > std::numeric_limits<int>::max() / 2) return Error{"the document is too long to paint"};
  return static_cast<int>(rows);
}

std::vector<PageSlice> page_slices(int rows, int page_rows) {
  std::vector<PageSlice> pages;
  if (rows <= 0 || page_rows <= 0) return pages;
  pages.reserve(static_cast<std::size_t>(rows / page_rows + 1));
  for (int top = 0; top < rows; top += page_rows)
    pages.push_back({top, rows - top < page_rows ? rows - top : page_rows});
  return pages;
}

}  // namespace penrook
