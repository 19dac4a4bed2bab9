// Undo and redo for the document as a whole. The body and each field of the details
// bar keep histories of their own (the editor's and field_undo.js); an edit that
// changed several of them at once, such as Replace All, is recorded here as a group,
// and Ctrl+Z in any part it changed undoes the whole group while it is the latest
// step of every part it touched. Ctrl+Y redoes, as Ctrl+Shift+Z does. Whoever needs to
// know that a step was undone or redone (the document turning clean again) listens
// with onHistoryStep.
import { editor } from '../state/document_state.js';
import { fieldHistory } from './field_undo.js';

const BAR_FIELDS = ['fm-name', 'fm-desc'];
const MAX_GROUPS = 50;

let undoGroups = [];
let redoGroups = [];
const stepListeners = [];

export function onHistoryStep(listener) {
  stepListeners.push(listener);
}

// Told after the step has settled: the editor reports its change when the key's
// default action has run.
function stepTaken() {
  setTimeout(() => {
    for (const listener of stepListeners) listener();
  }, 0);
}

const bodyView = () => (editor.isMarkdownMode() ? editor.mdEditor.view : editor.wwEditor.view);

// The editor's history state of `view` (its undo and redo branches).
function historyOf(view) {
  const plugin = view.state.plugins.find((p) => String(p.key).startsWith('history$'));
  return plugin ? plugin.getState(view.state) : null;
}

function depths(view) {
  const history = historyOf(view);
  return history ? { done: history.done.eventCount, undone: history.undone.eventCount } : null;
}

// Ends the editor's current undo step, so that neither the edit before nor the one
// after joins the grouped edit's step.
function closeBodyStep(view) {
  view.dispatch(view.state.tr.setMeta('closeHistory$', true));
}

// Forgets every group, as when another document is put in.
export function forgetGroupedEdits() {
  undoGroups = [];
  redoGroups = [];
}

// Called just before an edit that spans the parts; `finish` is then called with what
// it changed once it is done.
export function beginGroupedEdit() {
  closeBodyStep(bodyView());
  return {
    finish({ fields = [], body = false }) {
      const view = bodyView();
      if (body) closeBodyStep(view);
      const group = {
        fields: fields.map((field) => ({ field, value: field.value })),
        body: body ? { view, depth: depths(view) } : null,
      };
      undoGroups.push(group);
      if (undoGroups.length > MAX_GROUPS) undoGroups.shift();
      redoGroups = [];
    },
  };
}

// Whether `group` is still the latest step (of undo when `back`, else of redo) in
// every part it touched: each field holds the value the group left, and the body's
// history stands where the group left it.
function onTop(group, back) {
  if (group.fields.some(({ field, value }) => field.value !== value)) return false;
  if (!group.body) return true;
  if (group.body.view !== bodyView()) return false;
  const now = depths(group.body.view);
  return !!now && now.done === group.body.depth.done && now.undone === group.body.depth.undone
    && (back ? now.done > 0 : now.undone > 0);
}

// Whether the key was pressed in a part that the group changed: a field's or the
// body's own step is taken where the group has none.
function touches(group, where, target) {
  return where === 'body' ? !!group.body : group.fields.some(({ field }) => field === target);
}

function takeGroupStep(group, back) {
  for (const { field } of group.fields) {
    const history = fieldHistory(field);
    if (history) back ? history.undo() : history.redo();
  }
  if (group.body) editor.exec(back ? 'undo' : 'redo');
  // The group now stands on the other stack, with the state it left behind.
  const view = bodyView();
  const moved = {
    fields: group.fields.map(({ field }) => ({ field, value: field.value })),
    body: group.body ? { view, depth: depths(view) } : null,
  };
  (back ? redoGroups : undoGroups).push(moved);
}

function historyKey(e) {
  if (!(e.ctrlKey || e.metaKey) || e.altKey || e.isComposing) return null;
  const key = e.key.toLowerCase();
  if (key === 'z') return e.shiftKey ? 'redo' : 'undo';
  if (key === 'y' && !e.shiftKey) return 'redo';
  return null;
}

function inDocument(target) {
  if (!(target instanceof Element)) return null;
  if (BAR_FIELDS.includes(target.id)) return 'field';
  return target.closest('#editor') ? 'body' : null;
}

function onKey(e) {
  const action = historyKey(e);
  const where = action && inDocument(e.target);
  if (!where) return;
  const back = action === 'undo';
  const stack = back ? undoGroups : redoGroups;
  const group = stack[stack.length - 1];
  if (group && touches(group, where, e.target) && onTop(group, back)) {
    e.preventDefault();
    e.stopPropagation();
    stack.pop();
    takeGroupStep(group, back);
  } else if (where === 'body' && e.key.toLowerCase() === 'y') {
    // The editor binds only Ctrl+Shift+Z to redo.
    e.preventDefault();
    e.stopPropagation();
    editor.exec('redo');
  }
  stepTaken();
}

// The Edit menu's Undo and Redo reach the page as input of these kinds.
function onInput(e) {
  if (e.inputType === 'historyUndo' || e.inputType === 'historyRedo') stepTaken();
}

export function wireDocumentUndo() {
  document.addEventListener('keydown', onKey, true);
  document.addEventListener('beforeinput', onInput, true);
  document.addEventListener('input', onInput, true);
}
