// The pictures of a PDF's pages and the PDF made of them: painted by the engine in a
// hidden view, or, when the engine cannot paint them as laid out here, rasterised by
// the PDF library and cut into pages as the library does.
import { listen, paintPages } from '../shared/bridge_client.js';
import { PDF_MARGIN, PDF_CONTENT_W, PDF_SCALE, PDF_CONTENT_MM } from './pdf_geometry.js';
import { remoteContentAllowed } from './remote_content.js';

// Marks each step of an export on the page's performance timeline ("pdf-export: …"),
// where the benchmark reads where the time goes.
export const mark = (step) => performance.mark(`pdf-export: ${step}`);

// The page elements that the rasteriser need not copy: only the export's own block is
// captured, and copying the editor's whole document would cost as much as the rest.
const notCaptured = (el) => ['app-root', 'print-area', 'fr-dialog', 'pdf-progress'].includes(el.id);

const PDF_OPTIONS = {
  margin: PDF_MARGIN,
  image: { type: 'jpeg', quality: 0.98 },
  html2canvas: { scale: PDF_SCALE, useCORS: true },
  jsPDF: { unit: 'mm', format: 'a4', orientation: 'portrait' },
  pagebreak: { mode: ['legacy'] },
  // The links are laid over the pages here, with the text.
  enableLinks: false,
};

// Image rows of every page but the last: the content box's height at the picture's width.
const pagePixels = (width) => Math.floor(width * (PDF_CONTENT_MM[1] / PDF_CONTENT_MM[0]));

// The library's PDF of a blank pixel gives the document, with the options above; that
// first page is dropped once the real ones follow it.
async function emptyPdf() {
  const pixel = document.createElement('canvas');
  pixel.width = 1;
  pixel.height = 1;
  let pdf = null;
  await html2pdf().set(PDF_OPTIONS).set({ canvas: pixel }).toPdf().get('pdf', (made) => { pdf = made; });
  return pdf;
}

// Adds page `i`, a JPEG `rows` high of a picture `width` wide, over the content box.
function addPageImage(pdf, jpeg, rows, width, i) {
  pdf.addPage();
  // A full page fills the content box; the last one keeps its proportions.
  const heightMm = rows === pagePixels(width) ? PDF_CONTENT_MM[1] : (rows * PDF_CONTENT_MM[0]) / width;
  pdf.addImage(jpeg, 'JPEG', PDF_MARGIN[1], PDF_MARGIN[0], PDF_CONTENT_MM[0], heightMm, `page-${i + 1}`, 'NONE');
}

// Has the engine paint the container's pages (laid out `height` px high) and makes the
// PDF of them, adding each page as it comes. Calls onPage(done, total) as the pages are
// painted. Resolves with the PDF and the picture's width; rejects when the engine
// cannot paint them as laid out here.
export async function paintPdf(container, height, onPage) {
  const width = PDF_CONTENT_W * PDF_SCALE;
  const pdf = await emptyPdf();
  // Pages come as they are encoded, two at a time: each waits here for those above it.
  const early = new Map();
  let added = 0;
  const unlisten = await listen('pdf-page-painted', ({ payload }) => {
    onPage(payload.done, payload.total);
    early.set(payload.index, payload);
    for (let page = early.get(added); page; page = early.get(added)) {
      early.delete(added);
      // A JPEG as a string of byte values, the form the PDF library keeps it in.
      addPageImage(pdf, atob(page.jpeg), page.rows, width, added);
      added += 1;
    }
  });
  let painted;
  try {
    painted = await paintPages({
      html: container.outerHTML,
      htmlClass: document.documentElement.className,
      width: PDF_CONTENT_W,
      height,
      scale: PDF_SCALE,
      pageRows: pagePixels(width),
      quality: Math.round(PDF_OPTIONS.image.quality * 100),
      remote: remoteContentAllowed(),
    });
  } finally {
    if (unlisten) unlisten();
  }
  if (painted.width !== width || added !== painted.pages) {
    throw new Error(`the engine painted ${added} of ${painted.pages} pages, ${painted.width} px wide`);
  }
  mark('painted by the engine');
  pdf.deletePage(1);
  return { pdf, width };
}

// Rasterises the container with the library and cuts the picture into A4 pages as the
// library does, each page a JPEG data URL (measured quicker here than toBlob, whose
// bytes come back from another process). Calls onPage(done, total) after each page.
// Resolves with the PDF and the picture's width. The way when the engine cannot paint.
export async function renderPdf(container, onPage) {
  let canvas = null;
  await html2pdf()
    .set({ ...PDF_OPTIONS, html2canvas: { ...PDF_OPTIONS.html2canvas, ignoreElements: notCaptured } })
    .from(container)
    .toCanvas()
    .get('canvas', (made) => { canvas = made; });
  mark('rasterised');
  const pdf = await emptyPdf();

  const width = canvas.width;
  const pagePx = pagePixels(width);
  const total = Math.ceil(canvas.height / pagePx);
  const page = document.createElement('canvas');
  page.width = width;
  page.height = pagePx;
  const ctx = page.getContext('2d');
  for (let i = 0; i < total; i += 1) {
    const h = Math.min(pagePx, canvas.height - i * pagePx);
    if (h !== page.height) page.height = h;
    ctx.fillStyle = 'white';
    ctx.fillRect(0, 0, width, h);
    ctx.drawImage(canvas, 0, i * pagePx, width, h, 0, 0, width, h);
    addPageImage(pdf, page.toDataURL('image/jpeg', PDF_OPTIONS.image.quality), h, width, i);
    onPage(i + 1, total);
    // Let the progress text show between pages.
    if (i % 4 === 3) await new Promise((resolve) => setTimeout(resolve, 0));
  }
  pdf.deletePage(1);
  // Let the engine take back the full-length picture's memory at once.
  canvas.width = 0;
  canvas.height = 0;
  return { pdf, width };
}
