// The PDF's text layer and links: the words and link boxes measured on the laid-out
// pages, written over the page pictures so that the text can be found, selected and
// copied, and the links followed.
import { PDF_MARGIN, PDF_SCALE, PDF_CONTENT_MM } from './pdf_geometry.js';

// The words of the laid-out container, each with its box relative to the container's
// top left corner (px) and its font size: where the text layer puts them. A word that
// wraps across lines gives one piece per line.
export function pdfTextBoxes(container) {
  const origin = container.getBoundingClientRect();
  const range = document.createRange();
  const sizes = new Map();
  const words = [];
  const add = (text, r, size) => {
    if (r.width <= 0 || r.height <= 0) return;
    words.push({ text, left: r.left - origin.left, top: r.top - origin.top, width: r.width,
      height: r.height, size });
  };
  const walker = document.createTreeWalker(container, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    let size = sizes.get(parent);
    if (size === undefined) {
      size = parseFloat(getComputedStyle(parent).fontSize) || 16;
      sizes.set(parent, size);
    }
    const pattern = /\S+/g;
    for (let m = pattern.exec(node.data); m; m = pattern.exec(node.data)) {
      range.setStart(node, m.index);
      range.setEnd(node, m.index + m[0].length);
      const rects = Array.from(range.getClientRects()).filter((r) => r.width > 0);
      if (rects.length <= 1) {
        if (rects.length) add(m[0], rects[0], size);
        continue;
      }
      // Broken inside the word: gather its characters line by line.
      let piece = '';
      let pieceRect = null;
      for (let k = 0; k < m[0].length; k += 1) {
        const at = m.index + k;
        const wide = /[\uD800-\uDBFF]/.test(node.data[at]) ? 2 : 1;
        range.setStart(node, at);
        range.setEnd(node, at + wide);
        const r = range.getBoundingClientRect();
        const ch = node.data.substr(at, wide);
        k += wide - 1;
        if (pieceRect && Math.abs(r.top - pieceRect.top) < r.height / 2) {
          piece += ch;
          pieceRect = { left: pieceRect.left, top: pieceRect.top, height: pieceRect.height,
            width: r.right - pieceRect.left };
        } else {
          if (pieceRect) add(piece, pieceRect, size);
          piece = ch;
          pieceRect = { left: r.left, top: r.top, width: r.width, height: r.height };
        }
      }
      if (pieceRect) add(piece, pieceRect, size);
    }
  }
  return words;
}

// The invisible text is set in the PDF's built-in Helvetica, which writes Windows-1252
// bytes: Latin-1 and these characters; any other becomes '?'.
const WIN_ANSI_EXTRA = new Map(Array.from('€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ', (ch, i) =>
  [ch, [0x80, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x8b, 0x8c, 0x8e, 0x91, 0x92, 0x93,
    0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0x9b, 0x9c, 0x9e, 0x9f][i]]));

// The word as the font can show it, and as the bytes of a PDF string literal.
function winAnsi(word) {
  let shown = '';
  let literal = '';
  for (const ch of word) {
    const code = ch.codePointAt(0);
    let byte = (code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff) ? code : WIN_ANSI_EXTRA.get(ch);
    if (byte === undefined) byte = 0x3f;
    shown += byte === 0x3f ? '?' : ch;
    if (byte === 0x28 || byte === 0x29 || byte === 0x5c) literal += '\\' + String.fromCharCode(byte);
    else if (byte < 0x7f) literal += String.fromCharCode(byte);
    else literal += '\\' + byte.toString(8);
  }
  return { shown, literal };
}

// Writes the words over the page images as invisible text (rendering mode 3), each
// stretched to the width of its rendered box, the way scanned and recognised PDFs
// carry their text: the PDF can be searched and copied from while its pages stay
// pictures. `canvasWidth` is the width of the rasterised document, which sets the
// scale and the page height in px exactly as the pages were cut. The operators are
// written directly, one text object a page: jsPDF's own text() costs a hundred times
// more per word.
export function addPdfTextLayer(pdf, words, canvasWidth) {
  const mmPerPx = (PDF_CONTENT_MM[0] * PDF_SCALE) / canvasWidth;
  const pagePx = Math.floor(canvasWidth * (PDF_CONTENT_MM[1] / PDF_CONTENT_MM[0])) / PDF_SCALE;
  const pages = pdf.internal.getNumberOfPages();
  const k = pdf.internal.scaleFactor;
  const paperH = pdf.internal.pageSize.getHeight();
  const font = pdf.internal.getFont('helvetica', 'normal');
  const byPage = [];
  for (const word of words) {
    const page = Math.floor((word.top + word.height / 2) / pagePx);
    if (page >= 0 && page < pages) (byPage[page] = byPage[page] || []).push(word);
  }
  const n = (v) => v.toFixed(2);
  byPage.forEach((list, page) => {
    const ops = ['q', 'BT', '3 Tr'];
    for (const word of list) {
      const { shown, literal } = winAnsi(word.text);
      const size = word.size * mmPerPx * k;
      const natural = pdf.getStringUnitWidth(shown, { font, fontSize: size, charSpace: 0 }) * size;
      const scale = natural > 0 ? (100 * word.width * mmPerPx * k) / natural : 100;
      const x = (PDF_MARGIN[1] + word.left * mmPerPx) * k;
      // The baseline sits about a fifth of the line box above its bottom.
      const y = (paperH - PDF_MARGIN[0] - (word.top - page * pagePx + word.height * 0.78) * mmPerPx) * k;
      ops.push(`/${font.id} ${n(size)} Tf ${n(scale)} Tz 1 0 0 1 ${n(x)} ${n(y)} Tm (${literal}) Tj`);
    }
    ops.push('ET', 'Q');
    pdf.setPage(page + 1);
    pdf.internal.write(ops.join('\n'));
  });
  pdf.setPage(pages);
}

// The links of the laid-out container as boxes relative to its top left corner (px),
// one for each line a link spans: they become the PDF's link areas.
export function pdfLinkBoxes(container) {
  const origin = container.getBoundingClientRect();
  const links = [];
  for (const a of container.querySelectorAll('a[href]')) {
    if (!/^(https?|mailto):/i.test(a.href)) continue;
    for (const r of a.getClientRects()) {
      if (r.width > 0 && r.height > 0) {
        links.push({ url: a.href, left: r.left - origin.left, top: r.top - origin.top, width: r.width, height: r.height });
      }
    }
  }
  return links;
}

export function addPdfLinks(pdf, links, canvasWidth) {
  const mmPerPx = (PDF_CONTENT_MM[0] * PDF_SCALE) / canvasWidth;
  const pagePx = Math.floor(canvasWidth * (PDF_CONTENT_MM[1] / PDF_CONTENT_MM[0])) / PDF_SCALE;
  const pages = pdf.internal.getNumberOfPages();
  for (const link of links) {
    const page = Math.floor((link.top + link.height / 2) / pagePx);
    if (page < 0 || page >= pages) continue;
    pdf.setPage(page + 1);
    pdf.link(PDF_MARGIN[1] + link.left * mmPerPx, PDF_MARGIN[0] + (link.top - page * pagePx) * mmPerPx,
      link.width * mmPerPx, link.height * mmPerPx, { url: link.url });
  }
  pdf.setPage(pages);
}
