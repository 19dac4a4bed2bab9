// The keys of find and replace: in the dialog, and Ctrl+G and Ctrl+Shift+G on the
// page. `find` is the page's find and replace (find_replace.js).
import { isTabKey } from '../keys/tab_key.js';
import { clearShownMatch } from './find_marks.js';
import { focusMatch } from './find_steps.js';
import { frEl, isTextField } from './find_fields.js';

function isFindAgainKey(e) {
  return (e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'g';
}

// Keys while the dialog has the focus: Enter finds (Shift+Enter backwards) in the
// find field and replaces in the replace field, Ctrl+G and Ctrl+Shift+G find forwards
// and backwards anywhere in it, Escape closes it. No key goes on to the page: the
// dialog's fields take the typing, and nothing else sees it. On the dialog's buttons
// and boxes only the keys that work them (Tab, Space, Enter) do anything, since the
// engine would otherwise type other keys into the editable text that holds the
// page's selection.
function onDialogKey(find, e) {
  const plain = !(e.ctrlKey || e.altKey || e.metaKey);
  if (e.isComposing) {
    // An input method is composing text in a field: its keys are its own.
  } else if (isFindAgainKey(e)) {
    e.preventDefault();
    find.findStep(e.shiftKey);
  } else if (e.key === 'Escape') {
    e.preventDefault();
    find.closeFindReplace();
  } else if (e.key === 'Enter' && plain && e.target === frEl('fr-find')) {
    e.preventDefault();
    find.findStep(e.shiftKey);
  } else if (e.key === 'Enter' && plain && !e.shiftKey && e.target === frEl('fr-replace')) {
    e.preventDefault();
    find.frReplaceOne();
  } else if (!isTextField(e.target) && !isTabKey(e) && ![' ', 'Enter'].includes(e.key)) {
    e.preventDefault();
  }
  e.stopPropagation();
}

// A button or box of the dialog takes the focus but leaves the page's selection where
// it was, in the editor or a field of the bar, where the engine would type. The
// selection is let go; the editor keeps its own and shows it again when it has the
// focus back.
function onDialogFocus(e) {
  if (isTextField(e.target)) return;
  const selection = window.getSelection();
  if (selection.rangeCount && !frEl('fr-dialog').contains(selection.anchorNode)) selection.removeAllRanges();
}

// Ctrl+G and Ctrl+Shift+G outside the dialog, open or closed, as in GTK's editors:
// the next or the previous match of the query is selected where it is, and the focus
// goes with it, since the user is editing there. With the dialog closed no mark stays.
function onPageKey(find, e) {
  if (!isFindAgainKey(e) || frEl('fr-dialog').contains(e.target) || !frEl('fr-find').value) return;
  e.preventDefault();
  e.stopPropagation();
  if (!find.findStep(e.shiftKey)) return;
  focusMatch(find.state.current);
  if (frEl('fr-dialog').hidden) clearShownMatch();
}

export function wireFindKeys(find) {
  frEl('fr-dialog').addEventListener('keydown', (e) => onDialogKey(find, e));
  frEl('fr-dialog').addEventListener('focusin', onDialogFocus);
  document.addEventListener('keydown', (e) => onPageKey(find, e), true);
}
