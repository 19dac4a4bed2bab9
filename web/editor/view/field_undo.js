// Undo and redo for a text field of the page, on Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y).
// The web view binds no key to undo in its own fields, and its menu command undoes the
// page's last edit wherever that was, the editor's included; a field's history here
// holds only that field's own values, so the keys never change text elsewhere.
//
// The history is built from the field's input events: typing, deleting, pasting, and
// replacements that the page makes and announces with an input event. A word typed
// with the spaces before it is one step; a move of the caret or any other kind of edit
// starts the next.

const MAX_STEPS = 200;

// Each wired field's history, for edits that span several parts of the document
// (document_undo.js) and undo the field's share as one of its own steps.
const histories = new WeakMap();

export function fieldHistory(field) {
  return histories.get(field) || null;
}

export function wireFieldUndo(field) {
  let undo = [];
  let redo = [];
  // The value and caret after the last edit that the history saw.
  let last = { value: field.value, start: field.value.length, end: field.value.length };
  // What the edit under way found before it changed the field; whether the last edit
  // was typing, and whether it typed white space.
  let before = null;
  let typing = false;
  let typedSpace = false;

  const snapshot = () => ({ value: field.value, start: field.selectionStart, end: field.selectionEnd });

  field.addEventListener('beforeinput', () => {
    before = snapshot();
  });

  field.addEventListener('input', (e) => {
    if (e.inputType === 'historyUndo' || e.inputType === 'historyRedo') {
      // The web view's own undo, from the Edit menu: the value is simply the latest.
      last = snapshot();
      typing = false;
      before = null;
      return;
    }
    if (field.value === last.value) {
      before = null;
      return;
    }
    const inserted = e.inputType === 'insertText' && typeof e.data === 'string';
    const space = inserted && /^\s+$/.test(e.data);
    const caretMoved = before !== null && before.start !== last.start;
    const runGoesOn = typing && inserted && !caretMoved && (!space || typedSpace);
    if (!runGoesOn) {
      undo.push(before || last);
      if (undo.length > MAX_STEPS) undo.shift();
    }
    redo = [];
    typing = inserted;
    typedSpace = space;
    before = null;
    last = snapshot();
  });

  const restore = (state) => {
    field.value = state.value;
    field.setSelectionRange(state.start, state.end);
    last = snapshot();
    typing = false;
    // The bar and its checks hear of the change as of any other edit.
    field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'historyUndo' }));
  };

  field.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
    const key = e.key.toLowerCase();
    const isUndo = key === 'z' && !e.shiftKey;
    const isRedo = (key === 'z' && e.shiftKey) || (key === 'y' && !e.shiftKey);
    if (!isUndo && !isRedo) return;
    e.preventDefault();
    e.stopPropagation();
    step(isUndo);
  });

  // One step back (or forward); false when there is none.
  const step = (back) => {
    const from = back ? undo : redo;
    const to = back ? redo : undo;
    if (!from.length) return false;
    to.push(snapshot());
    restore(from.pop());
    return true;
  };

  const handle = {
    undo: () => step(true),
    redo: () => step(false),
    // Forgets the history, as when the page puts in a value of a new document.
    reset() {
      undo = [];
      redo = [];
      typing = false;
      before = null;
      last = snapshot();
    },
  };
  histories.set(field, handle);
  return handle;
}
