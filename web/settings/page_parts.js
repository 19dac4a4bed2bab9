// Small pieces every part of the settings window uses: readable errors, the status
// line and the page's plain elements.
const statusEl = document.getElementById('status');

// The bridge rejects with the command's error text; anything else is made readable.
export function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

export function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export function text(value) {
  return typeof value === 'string' ? value : value == null ? '' : String(value);
}

export function setStatus(message) {
  statusEl.textContent = message || '';
}

export function placeholder(message) {
  const div = document.createElement('div');
  div.className = 'empty';
  div.setAttribute('role', 'listitem'); // every placeholder stands in a list's place
  div.textContent = message;
  return div;
}

/// A button; with `spokenName`, that is what a screen reader calls it ("Install
/// pdf-tools" where the card shows "Install").
export function button(label, className, spokenName) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = className;
  b.textContent = label;
  if (spokenName) b.setAttribute('aria-label', spokenName);
  return b;
}

// Puts a path in `el` so that a line breaks after a slash rather than inside a folder's
// name (not even at its hyphens): each name and its slash is one piece that wraps
// inside only when it is longer than a whole line.
export function showPath(el, path) {
  const parts = text(path).split('/');
  el.replaceChildren();
  parts.forEach((part, i) => {
    const piece = document.createElement('span');
    piece.className = 'seg';
    piece.textContent = i < parts.length - 1 ? part + '/' : part;
    if (piece.textContent) el.append(piece);
  });
}
