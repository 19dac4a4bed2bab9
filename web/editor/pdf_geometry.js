// Where the document lands on A4 paper: shared by the pages' layout, their pictures
// and the text and links laid over them.
// A4 portrait less the margins (top, left, bottom, right in mm) leaves a content
// box of 186 x 271 mm. The document is laid out 703 px wide (186 mm at 96 dpi),
// so one page's content box holds PDF_PAGE_H px of it.
export const PDF_MARGIN = [12, 12, 14, 12];
export const PDF_CONTENT_W = 703;
export const PDF_PAGE_H = (271 / 186) * PDF_CONTENT_W;
// Slack kept free at the bottom of each page against sub-pixel drift of the scaling.
export const PDF_SAFETY = 10;
// A moved block lands this far below the seam, against margin collapsing and rounding.
export const PDF_OVERSHOOT = 4;
// Blank block closing the document: the rasteriser may clip a line lying on the
// captured element's very bottom edge.
export const PDF_TAIL = 48;
// The rasteriser's scale: two image pixels per px of the laid-out document.
export const PDF_SCALE = 2;
export const PDF_CONTENT_MM = [186, 271];
