// The small status box of Save as PDF: what the export is doing while it runs, then a
// short confirmation or the error when it ends. It sits in the window's lower right
// corner, is never printed nor captured into the PDF, and a new export takes it over.
//
//   exportProgress('Rendering 21 pages…')   // a step of a running export
//   exportDone('Saved notes.pdf')           // the end; fades after a few seconds
//   exportFailed('Permission denied …')     // the end; stays until clicked or replaced
//   exportProgressClear()                   // removes the box at once

const BOX_ID = 'pdf-progress';
const DONE_MS = 4000;
let hideTimer = null;

function box() {
  let el = document.getElementById(BOX_ID);
  if (!el) {
    el = document.createElement('div');
    el.id = BOX_ID;
    el.setAttribute('role', 'status');
    el.setAttribute('aria-live', 'polite');
    el.addEventListener('click', () => {
      if (el.dataset.state !== 'running') exportProgressClear();
    });
    document.body.appendChild(el);
  }
  clearTimeout(hideTimer);
  hideTimer = null;
  return el;
}

function show(state, text) {
  const el = box();
  el.dataset.state = state;
  el.textContent = text;
  return el;
}

export function exportProgress(text) {
  show('running', text);
}

export function exportDone(text) {
  show('done', text);
  hideTimer = setTimeout(exportProgressClear, DONE_MS);
}

export function exportFailed(text) {
  show('failed', text);
}

export function exportProgressClear() {
  clearTimeout(hideTimer);
  hideTimer = null;
  const el = document.getElementById(BOX_ID);
  if (el) el.remove();
}

// The box's state ('running', 'done', 'failed') and text, or null when none is shown.
export function exportProgressState() {
  const el = document.getElementById(BOX_ID);
  return el ? { state: el.dataset.state, text: el.textContent } : null;
}
