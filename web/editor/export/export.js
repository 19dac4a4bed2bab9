// Print and Save as PDF: one layout for both. The document, headed by the skill's
// name and description (also while the details bar is hidden), is laid out in the
// print area as on A4 paper and paginated there; the engine prints that area through
// the print style sheet, to the printer the user picks or, for Save as PDF, straight
// to the chosen file as vector text. Neither changes the document or its state.
import {
  dialogSave, dropPdfDraft, hasPdfDrafts, hasPdfPrinter, printPdf, printPdfDraft, savePdfDraft,
} from '../../shared/bridge_client.js';
import { bodyEdits, changeCount, currentPath, editor, loadedBody } from '../state/document_state.js';
import { imagesLoaded } from '../../shared/images_loaded.js';
import { baseName } from '../view/editor_view.js';
import { exportDone, exportFailed, exportProgress } from './export_progress.js';
import { errorText, showMessage } from '../view/message_bar.js';
import { PDF_CONTENT_W, PDF_PAGE_H, PDF_SAFETY, PDF_OVERSHOOT } from './pdf_geometry.js';
import { t, tn, fill, countText } from '../../shared/i18n.js';

// The smallest type a table wider than the page is shrunk to, against its own size.
const PDF_TABLE_MIN_SCALE = 0.7;
// When a heading's next block is too tall to travel with it, this much of that block
// (about two lines) must follow the heading on its page.
const PDF_KEEP_WITH_HEADING = 48;
// Editor controls that may come with the rendered HTML and never belong on paper.
const EDITOR_CONTROLS = 'button, select, textarea, input:not([type="checkbox"]), '
  + '.toastui-editor-ww-code-block-language, .toastui-editor-code-block-language';

export function escapeHtml(text) {
  const el = document.createElement('div');
  el.textContent = text;
  return el.innerHTML;
}

// The skill's name and description heading a printed or exported document; empty
// when neither is filled in. `styles` carries inline styles where no stylesheet applies.
export function docHeaderHtml(styles) {
  const name = document.getElementById('fm-name').value.trim();
  const desc = document.getElementById('fm-desc').value.trim();
  if (!name && !desc) return '';
  const attr = (css) => (styles && css ? ` style="${css}"` : '');
  let html = `<div class="fm-print"${attr(styles && styles.block)}>`;
  if (name) html += `<h1${attr(styles && styles.heading)}>${escapeHtml(name)}</h1>`;
  // A description written over several lines prints them as lines.
  if (desc) html += `<p${attr(styles && styles.paragraph)}>${escapeHtml(desc).replace(/\r?\n/g, '<br>')}</p>`;
  return html + '</div>';
}

export function renderDocHtml(className) {
  return docHeaderHtml(null) + `<div class="${className}">${editor.getHTML()}</div>`;
}

export function buildPdfContainer() {
  const container = document.createElement('div');
  // pdf-export carries the rules that keep every character on the page.
  container.className = 'markdown-body pdf-export';
  container.style.width = PDF_CONTENT_W + 'px';
  container.style.background = '#fff';
  // The header and every top-level block of the document are direct children, so
  // that pagination can measure and move them one by one.
  container.innerHTML = docHeaderHtml(null);
  container.insertAdjacentHTML('beforeend', editor.getHTML());
  for (const control of container.querySelectorAll(EDITOR_CONTROLS)) control.remove();
  return container;
}

const isHeading = (el) => /^H[1-6]$/.test(el.tagName);

// A table that can be cut between its rows: one body, no cell spanning rows.
function splittableRows(table) {
  if (table.tagName !== 'TABLE' || table.tBodies.length !== 1) return null;
  if (table.querySelector('td[rowspan]:not([rowspan="1"]), th[rowspan]:not([rowspan="1"])')) return null;
  const rows = Array.from(table.tBodies[0].rows);
  return rows.length > 1 ? rows : null;
}

// Fits tables wider than the page onto it: first by a smaller type, down to
// PDF_TABLE_MIN_SCALE of their size, then by breaking long words in their cells.
export function fitPdfTables(container) {
  const width = container.clientWidth;
  for (const table of container.querySelectorAll('table')) {
    const natural = table.getBoundingClientRect().width;
    if (natural <= width + 0.5) continue;
    const size = parseFloat(getComputedStyle(table).fontSize) || 16;
    table.style.fontSize = (size * Math.max(PDF_TABLE_MIN_SCALE, (width - 1) / natural)).toFixed(2) + 'px';
    if (table.getBoundingClientRect().width > width + 0.5) table.classList.add('pdf-break-words');
  }
}

// Pushes every block that a page seam would cut onto the next page by a spacer in
// front of it. A heading travels with the block after it, and a table taller than a
// page is split between its rows, each part under a copy of its header row, never
// leaving the header alone at a page's foot. Other blocks taller than a page cannot
// be saved and are left to be cut. The container must be laid out (attached).
export function paginatePdfContainer(container) {
  fitPdfTables(container);
  const H = PDF_PAGE_H;
  const blocks = Array.from(container.children);
  const box = (el) => {
    const r = el.getBoundingClientRect();
    const top = r.top - container.getBoundingClientRect().top;
    return { top, height: r.height, bottom: top + r.height };
  };
  let page = 0;
  let moved = 0;
  // The spacer is a page break in print; on screen it stands for the rest of the page,
  // so that what follows is measured where it will be printed. The block starts its
  // page without its top margin, in print as here.
  const toNextPage = (block) => {
    const spacer = document.createElement('div');
    spacer.className = 'pdf-spacer';
    container.insertBefore(spacer, block);
    block.style.marginTop = '0';
    spacer.style.height = Math.max(0, (page + 1) * H - box(block).top + PDF_OVERSHOOT) + 'px';
    page += 1;
    moved += 1;
  };
  // How far down the page the block and what must stay with it reach.
  const keptEnd = (i, own) => {
    if (!isHeading(blocks[i])) return own.bottom;
    let j = i;
    while (j + 1 < blocks.length && isHeading(blocks[j + 1])) j += 1;
    const next = blocks[j + 1];
    if (!next) return own.bottom;
    const after = box(next);
    if (after.bottom - own.top <= H) return after.bottom;
    const rows = splittableRows(next);
    const first = rows ? box(rows[0]).bottom : after.top + PDF_KEEP_WITH_HEADING;
    return Math.min(after.bottom, Math.max(first, box(blocks[j]).bottom));
  };
  for (let i = 0; i < blocks.length; i += 1) {
    const block = blocks[i];
    const own = box(block);
    const limit = page * H + (H - PDF_SAFETY);
    // At the head of its page a heading has nowhere better to go.
    const atHead = own.top <= page * H + PDF_OVERSHOOT + 1;
    const end = atHead ? own.bottom : keptEnd(i, own);
    const rows = own.height > H ? splittableRows(block) : null;
    if (end - own.top <= H && end > limit) {
      toNextPage(block);
    } else if (rows) {
      // The rows that end before this page's limit stay under the header; when not
      // even one does, the table starts on the next page.
      const fitting = (lim) => rows.filter((row) => box(row).bottom <= lim).length;
      let keep = fitting(limit);
      if (keep === 0 && !atHead) {
        toNextPage(block);
        keep = fitting(page * H + (H - PDF_SAFETY));
      }
      if (keep > 0 && keep < rows.length) {
        const rest = block.cloneNode(false);
        if (block.tHead) rest.appendChild(block.tHead.cloneNode(true));
        const body = rest.appendChild(block.tBodies[0].cloneNode(false));
        for (const row of rows.slice(keep)) body.appendChild(row);
        block.after(rest);
        blocks.splice(i + 1, 0, rest);
      } else {
        page = Math.max(page, Math.floor(box(block).bottom / H));
      }
    } else if (own.bottom > (page + 1) * H) {
      page = Math.floor(own.bottom / H);
    }
  }
  return moved;
}

export function pdfDefaultName() {
  let name = document.getElementById('fm-name').value.trim();
  if (!name) name = baseName(currentPath);
  if (!name) name = 'document';
  return name.replace(/\.(md|markdown|txt)$/i, '') + '.pdf';
}

// The document's title in the PDF: the skill's name, or the file's name without
// its extension.
export function pdfTitle() {
  return pdfDefaultName().replace(/\.pdf$/, '');
}

// Times the export's steps for the benchmark (performance marks "pdf-export: <step>").
const mark = (step) => performance.mark(`pdf-export: ${step}`);

// Lets the page paint (the progress text) before the next long step. A hidden window
// gets no animation frames, so a short timer stands in for the frame.
const nextPaint = () => new Promise((resolve) => {
  requestAnimationFrame(() => setTimeout(resolve, 0));
  setTimeout(resolve, 100);
});

// The links to web and mail addresses in the paginated container, each as its box on
// its printed page: px from the top left corner of the page's content box. A page
// that pagination started (after a spacer) begins with the block after the spacer,
// printed at the page's top; any other page begins at its seam.
export function pdfLinks(container) {
  const origin = container.getBoundingClientRect();
  const starts = new Map();
  for (const spacer of container.querySelectorAll(':scope > .pdf-spacer')) {
    const next = spacer.nextElementSibling;
    if (!next) continue;
    const top = next.getBoundingClientRect().top - origin.top;
    starts.set(Math.floor(top / PDF_PAGE_H), top);
  }
  const links = [];
  for (const a of container.querySelectorAll('a[href]')) {
    // Written as an absolute address: links within the document or to files beside it
    // lead nowhere from a PDF.
    if (!/^\s*(https?:|mailto:)/i.test(a.getAttribute('href'))) continue;
    for (const r of a.getClientRects()) {
      if (r.width <= 0 || r.height <= 0) continue;
      const top = r.top - origin.top;
      const page = Math.floor(top / PDF_PAGE_H);
      const start = starts.has(page) ? starts.get(page) : page * PDF_PAGE_H;
      links.push({ page, x: r.left - origin.left, y: Math.max(0, top - start), width: r.width, height: r.height, url: a.href });
    }
  }
  return links;
}

// Lays the document out in the print area as on A4 paper and paginates it; the area
// stays filled, out of sight, until the next Print or Save as PDF replaces it.
export async function fillPrintArea() {
  const area = document.getElementById('print-area');
  const container = buildPdfContainer();
  area.replaceChildren(container);
  // Laid out so it can be measured, but never seen.
  area.classList.add('print-measuring');
  try {
    // Measured with its images at their size, as the pages show them.
    await imagesLoaded(container);
    paginatePdfContainer(container);
  } finally {
    area.classList.remove('print-measuring');
  }
  return container;
}

// One layout and print at a time: the print area holds still while the engine prints it
// (a draft printed while the save dialog is open may still be printing when the next
// Save as PDF or Print begins).
let printTurn = Promise.resolve();

function inPrintTurn(step) {
  const turn = printTurn.then(step, step);
  printTurn = turn.catch(() => {});
  return turn;
}

export async function doPrint() {
  await inPrintTurn(async () => {
    await fillPrintArea();
    window.print();
  });
}

// Lays the pages out in the print area and finds their links.
async function layOutPages() {
  const container = await fillPrintArea();
  const area = container.parentElement;
  area.classList.add('print-measuring');
  try {
    return pdfLinks(container);
  } finally {
    area.classList.remove('print-measuring');
  }
}

// What the printed pages are made of. While none of it changes (the dialog is modal,
// but the file may be read again from disk meanwhile), a draft printed while the dialog
// was open is what the export would print after it.
function printedFrom() {
  return [currentPath, changeCount, bodyEdits, loadedBody,
    document.getElementById('fm-name').value, document.getElementById('fm-desc').value];
}

const samePrint = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

// Prints the pages to a draft while the user picks the file: { draft, from } once the
// engine has printed them, or null when it could not (the export then prints after the
// answer, as without drafts).
async function printDraft() {
  // The dialog's request goes out first, so that the dialog is not kept waiting.
  await new Promise((resolve) => setTimeout(resolve, 0));
  try {
    return await inPrintTurn(async () => {
      mark('draft');
      const from = printedFrom();
      const links = await layOutPages();
      // Answered once the engine is done with the print area.
      const { draft } = await printPdfDraft(pdfTitle(), links);
      return { draft, from };
    });
  } catch (err) {
    console.warn('PDF draft not printed', err);
    return null;
  }
}

export async function doExportPdf() {
  if (!hasPdfPrinter()) return;
  const answer = dialogSave({
    defaultPath: pdfDefaultName(),
    filters: [{ name: 'PDF', extensions: ['pdf'] }],
  }).catch(() => null);
  const drafting = hasPdfDrafts() ? printDraft() : Promise.resolve(null);
  const path = await answer;
  const made = await drafting;
  if (!path) {
    if (made) dropPdfDraft(made.draft);
    return;
  }
  const fileName = baseName(path) || path;
  const writing = fill(t('Writing {name}\u2026'), { name: fileName });

  try {
    mark('start');
    let pages;
    if (made && samePrint(made.from, printedFrom())) {
      // The box shows this while the draft is finished and written.
      exportProgress(writing);
      ({ pages } = await savePdfDraft(made.draft, path));
    } else {
      if (made) dropPdfDraft(made.draft);
      ({ pages } = await inPrintTurn(async () => {
        exportProgress(t('Laying out the pages\u2026'));
        await nextPaint();
        const links = await layOutPages();
        mark('laid out');
        // The box shows this while the engine prints: the page is idle, waiting.
        exportProgress(writing);
        return printPdf(path, pdfTitle(), links);
      }));
    }
    mark('written');
    const count = pages > 0 ? fill(tn(' \u2014 {count} page', ' \u2014 {count} pages', pages), { count: countText(pages) }) : '';
    exportDone(fill(t('Saved {name}'), { name: fileName }) + count);
    showMessage(fill(t('PDF saved to {path}'), { path }), 'info');
  } catch (err) {
    console.error('PDF export failed', err);
    exportFailed(fill(t('PDF export failed: {error}'), { error: errorText(err) }));
    showMessage(fill(t('Could not export the PDF: {error}'), { error: errorText(err) }));
  }
}
