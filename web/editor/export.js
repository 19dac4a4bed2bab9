// Print and Save as PDF. Both render the document headed by the skill's name and
// description (also while the details bar is hidden); neither changes the document or
// its state.
import { dialogSave, hasBridge, invoke } from '../shared/bridge_client.js';
import { currentPath, editor } from './document_state.js';
import { baseName } from './editor_view.js';
import { errorText, showMessage } from './message_bar.js';

// A4 portrait less the margins (top, left, bottom, right in mm) leaves a content
// box of 186 x 271 mm. The document is laid out 703 px wide (186 mm at 96 dpi),
// so one page's content box holds PDF_PAGE_H px of it.
const PDF_MARGIN = [12, 12, 14, 12];
const PDF_CONTENT_W = 703;
const PDF_PAGE_H = (271 / 186) * PDF_CONTENT_W;
// Slack kept free at the bottom of each page against sub-pixel drift of the scaling.
const PDF_SAFETY = 10;
// A moved block lands this far below the seam, against margin collapsing and rounding.
const PDF_OVERSHOOT = 4;
// Blank block closing the document: the rasteriser may clip a line lying on the
// captured element's very bottom edge.
const PDF_TAIL = 48;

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

export function doPrint() {
  document.getElementById('print-area').innerHTML = renderDocHtml('toastui-editor-contents');
  window.print();
}

export function buildPdfContainer() {
  const container = document.createElement('div');
  container.className = 'markdown-body';
  container.style.width = PDF_CONTENT_W + 'px';
  container.style.background = '#fff';
  // The header and every top-level block of the document are direct children, so
  // that pagination can measure and move them one by one.
  container.innerHTML = docHeaderHtml({
    block: 'margin: 0 0 18px; padding: 0 0 12px; border-bottom: 1px solid #ddd',
    heading: 'margin: 0 0 4px',
    paragraph: 'margin: 0; color: #555',
  });
  container.insertAdjacentHTML('beforeend', editor.getHTML());
  const tail = document.createElement('div');
  tail.style.height = PDF_TAIL + 'px';
  container.appendChild(tail);
  return container;
}

// Pushes every block that a page seam would cut onto the next page by a spacer in
// front of it. Blocks taller than a page cannot be saved and are left to be cut.
// The container must be laid out (attached) when this runs.
export function paginatePdfContainer(container) {
  const H = PDF_PAGE_H;
  const blocks = Array.from(container.children);
  let page = 0;
  let moved = 0;
  for (const block of blocks) {
    const box = block.getBoundingClientRect();
    const top = box.top - container.getBoundingClientRect().top;
    const height = box.height;
    const bottom = top + height;
    const limit = page * H + (H - PDF_SAFETY);
    if (height <= H && bottom > limit) {
      const spacer = document.createElement('div');
      spacer.className = 'pdf-spacer';
      spacer.style.height = Math.max(0, (page + 1) * H - top + PDF_OVERSHOOT) + 'px';
      container.insertBefore(spacer, block);
      page += 1;
      moved += 1;
    } else if (bottom > (page + 1) * H) {
      page = Math.floor(bottom / H);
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

export async function doExportPdf() {
  if (!hasBridge() || typeof window.html2pdf !== 'function') return;

  let path;
  try {
    path = await dialogSave({
      defaultPath: pdfDefaultName(),
      filters: [{ name: 'PDF', extensions: ['pdf'] }],
    });
  } catch (_) {
    return;
  }
  if (!path) return;

  let container = null;
  try {
    container = buildPdfContainer();
    const style = container.style;
    // Laid out so it can be measured, but never seen.
    style.position = 'absolute';
    style.left = '0';
    style.top = '0';
    style.visibility = 'hidden';
    document.body.appendChild(container);
    paginatePdfContainer(container);
    // The library renders a copy inside a container of its own and captures
    // nothing from an element that is hidden or placed off screen.
    container.remove();
    style.position = '';
    style.left = '';
    style.top = '';
    style.visibility = '';

    const blob = await html2pdf()
      .set({
        margin: PDF_MARGIN,
        image: { type: 'jpeg', quality: 0.98 },
        html2canvas: { scale: 2, useCORS: true },
        jsPDF: { unit: 'mm', format: 'a4', orientation: 'portrait' },
        pagebreak: { mode: ['legacy'] },
      })
      .from(container)
      .outputPdf('blob');
    const data = Array.from(new Uint8Array(await blob.arrayBuffer()));
    await invoke('write_binary', { path, data });
    showMessage(`PDF saved to ${path}`, 'info');
  } catch (err) {
    console.error('PDF export failed', err);
    showMessage(`Could not export the PDF: ${errorText(err)}`);
  } finally {
    if (container && container.parentNode) container.remove();
    // A render that fails half-way leaves the library's invisible full-window
    // overlay behind, which would swallow every click on the page.
    for (const overlay of document.querySelectorAll('body > .html2pdf__overlay')) overlay.remove();
  }
}
