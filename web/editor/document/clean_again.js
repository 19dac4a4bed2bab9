// A document whose edits were all undone is clean again: after every undo or redo the
// text that Save would write is compared with the text last read or written, and when
// they are the same the unsaved mark, the Save state and the unsaved question go with
// `dirty`. Typing that happens to restore the text does not count, as in other
// desktop editors: only the history's own steps do.
import { dirty, setDirty } from '../state/document_state.js';
import { updateTitle } from '../view/editor_view.js';
import { onHistoryStep, wireDocumentUndo } from '../view/document_undo.js';
import { composeContent } from '../frontmatter/frontmatter.js';

// The document's text as it stands in its file (or, for a new document, as it was
// started); null when it is not known.
let savedText = null;

// Called whenever the document and its file agree: after a read, a write, New.
export function noteSaved(text = composeContent()) {
  savedText = text;
}

function checkClean() {
  if (!dirty || savedText === null) return;
  let now;
  try {
    now = composeContent();
  } catch (_) {
    return;
  }
  if (now !== savedText) return;
  setDirty(false);
  updateTitle();
}

export function wireCleanAgain() {
  wireDocumentUndo();
  onHistoryStep(checkClean);
}
