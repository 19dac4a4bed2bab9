// Unsaved changes are never thrown away without asking: before New, an open that would
// replace the document, and closing the window or quitting, the page asks
// "Save changes to “name” before closing?" with Save, Don't Save and Cancel. Save that
// fails or is cancelled cancels what was asked for.
//
// The native part learns whether the document holds unsaved edits (it is told at every
// change of the window title, which shows the mark) so that a clean document closes at
// once; with edits it sends `close-requested` and waits for the page's answer.
import { hasBridge } from '../../shared/bridge_client.js';
import { currentPath, dirty } from '../state/document_state.js';
import { baseName } from '../view/editor_view.js';
import { skillFolderName } from '../view/document_name.js';
import { holdFocus } from '../keys/modal_focus.js';
import { t, fill } from '../../shared/i18n.js';

let pending = null;  // the open question's promise, so that two asks share one dialog
let saveDocument = async () => false;
let reportedEdited = null;

function el(id) {
  return document.getElementById(id);
}

// Shows the question for the document named `name`; resolves with 'save', 'discard'
// or 'cancel'. Escape answers Cancel.
export function askToSave(name, folder = '') {
  if (pending) return pending;
  const dialog = el('unsaved-question');
  el('unsaved-text').textContent = folder
    ? fill(t('Save changes to \u201C{name}\u201D in {folder} before closing?'), { name, folder })
    : fill(t('Save changes to \u201C{name}\u201D before closing?'), { name });
  dialog.hidden = false;
  pending = new Promise((resolve) => {
    const buttons = { 'unsaved-save': 'save', 'unsaved-discard': 'discard', 'unsaved-cancel': 'cancel' };
    let release = () => {};
    const finish = (answer) => {
      dialog.hidden = true;
      release();
      for (const id of Object.keys(buttons)) el(id).onclick = null;
      pending = null;
      resolve(answer);
    };
    for (const [id, answer] of Object.entries(buttons)) el(id).onclick = () => finish(answer);
    el('unsaved-save').focus();
    // The question is modal: the keyboard stays in it, and Escape answers Cancel.
    release = holdFocus(dialog, () => finish('cancel'), el('unsaved-save'));
  });
  return pending;
}

// Resolves true when the document may be replaced or closed: it is clean, the user
// chose Don't Save, or chose Save and the save succeeded.
export async function confirmDiscard() {
  if (!dirty) return true;
  const answer = await askToSave(baseName(currentPath), skillFolderName(currentPath));
  if (answer === 'discard') return true;
  if (answer === 'cancel') return false;
  return (await saveDocument()) === true && !dirty;
}

// The native part asks before closing the window ('close') or quitting ('quit').
export async function onCloseRequested(what) {
  if (!hasBridge() || !(await confirmDiscard())) return;
  const ops = window.penrook && window.penrook.window;
  if (ops && typeof ops.closeConfirmed === 'function') {
    try {
      await ops.closeConfirmed(what === 'quit');
    } catch (_) {
      // The window stays; nothing is lost.
    }
  }
}

// Tells the native part whether the document holds unsaved edits, when that changed.
export function reportEdited() {
  const ops = window.penrook && window.penrook.window;
  if (!ops || typeof ops.setEdited !== 'function' || reportedEdited === dirty) return;
  reportedEdited = dirty;
  Promise.resolve(ops.setEdited(dirty)).catch(() => { reportedEdited = null; });
}

// `save` is the page's Save: it resolves true once the document was written.
export function wireUnsavedQuestion(save) {
  saveDocument = save;
  // Every change of `dirty` is shown in the title; the report follows the title.
  new MutationObserver(reportEdited).observe(document.head, {
    childList: true, characterData: true, subtree: true,
  });
  reportEdited();
}
