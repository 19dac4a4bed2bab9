// A document whose edits were all undone is clean again: after every undo or redo the
// text that Save would write is compared with the text last read or written, and when
// they are the same the unsaved mark, the Save state and the unsaved question go with
// `dirty`. Typing that happens to restore the text does not count, as in other
// desktop editors: only the history's own steps do.
import { changeCount, dirty, setDirty } from '../state/document_state.js';
import { updateTitle } from '../view/editor_view.js';
import { onHistoryStep, wireDocumentUndo } from '../view/document_undo.js';
import { composeDocument } from '../frontmatter/frontmatter.js';

// The document's text as it stands in its file (or, for a new document, as it was
// started); null when it is not known.
let savedText = null;

// Called whenever the document and its file agree: after a read, a write, New. Without
// a text, the text that Save would write now is taken, once the core has composed it.
let noted = 0;
export function noteSaved(text) {
  const note = ++noted;
  savedText = null;
  if (text !== undefined) {
    savedText = text;
    return;
  }
  composeDocument().then(({ text: composed }) => {
    if (note === noted) savedText = composed;
  }, () => {});
}

async function checkClean() {
  if (!dirty || savedText === null) return;
  const saved = savedText;
  let now;
  try {
    now = await composeDocument();
  } catch (_) {
    return;
  }
  // An edit made while the core composed the text is looked at again; another
  // document coming in ends the question.
  if (saved !== savedText) return;
  if (now.changes !== changeCount) {
    checkClean();
    return;
  }
  if (now.text !== saved || !dirty) return;
  setDirty(false);
  updateTitle();
}

export function wireCleanAgain() {
  wireDocumentUndo();
  onHistoryStep(checkClean);
}
