// The message bar at the top of the editor page: what went wrong with an open, a save
// or an export (and where an export went), in words the user reads, until dismissed.
// One message at a time; a new one replaces the old.

function el(id) {
  return document.getElementById(id);
}

// Shows `text` in the bar. `kind` is 'error' (the default) or 'info'.
export function showMessage(text, kind = 'error') {
  const bar = el('message-bar');
  if (!bar) return;
  el('message-text').textContent = String(text);
  bar.dataset.kind = kind === 'info' ? 'info' : 'error';
  bar.setAttribute('role', kind === 'info' ? 'status' : 'alert');
  bar.hidden = false;
}

export function dismissMessage() {
  const bar = el('message-bar');
  if (bar) bar.hidden = true;
}

// The error of a failed bridge call as text: the bridge rejects with the native error
// text; anything else is shown as it converts.
export function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

export function wireMessageBar() {
  const button = el('message-dismiss');
  if (button) button.addEventListener('click', dismissMessage);
}
