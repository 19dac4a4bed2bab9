// Where the document lands on A4 paper. The paper's margins (12, 12, 14 and 12 mm:
// top, left, bottom, right) leave a content box of 186 x 271 mm; the engine prints
// one px as 1/96 inch, so the document is laid out 703 px wide (186 mm) and one
// page's content box holds PDF_PAGE_H px of it.
export const PDF_CONTENT_W = 703;
export const PDF_PAGE_H = (271 / 186) * PDF_CONTENT_W;
// Slack kept free at the bottom of each page against rounding of the page's height.
export const PDF_SAFETY = 10;
// A moved block is measured this far below the seam; printed, it starts its page.
export const PDF_OVERSHOOT = 4;
