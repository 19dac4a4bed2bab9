// The keyboard while one of the page's modal questions asks: it stays in the question.
// Tab past the last button comes round to the first and Shift+Tab the other way, a
// focus that leaves the box (a click on the shade around it, a view that takes the
// focus as it loads) is brought back, and Escape answers the question's cancel
// wherever the focus is.
import { isTabKey } from './tab_key.js';

function controls(box) {
  return [...box.querySelectorAll('button, input, select, textarea')]
    .filter((c) => !c.disabled && c.getClientRects().length > 0);
}

// Holds the keyboard in `box` until the returned function is called; Escape calls
// `onEscape`. A focus that leaves the box comes back to `home` (else the first control).
export function holdFocus(box, onEscape, home = null) {
  const onKey = (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onEscape();
      return;
    }
    if (!isTabKey(event)) return;
    const list = controls(box);
    if (!list.length) return;
    const at = list.indexOf(document.activeElement);
    const next = event.shiftKey ? (at <= 0 ? list.length - 1 : at - 1) : (at + 1) % list.length;
    event.preventDefault();
    event.stopPropagation();
    list[next].focus();
  };
  const keepIn = (event) => {
    if (box.contains(event.target)) return;
    const back = home || controls(box)[0];
    if (back) back.focus();
  };
  document.addEventListener('keydown', onKey, true);
  document.addEventListener('focusin', keepIn);
  return () => {
    document.removeEventListener('keydown', onKey, true);
    document.removeEventListener('focusin', keepIn);
  };
}
