// The skill frontmatter bar: the block of an opened file split off and shown as its
// name and description (with a note on the other keys, and a warning when the block
// is not valid YAML), and put back in front of the body on save. The editor itself
// only ever holds the body. Every rule of the block (where it ends, how it reads, how
// a value is written back, Repair) is the core's, asked through the bridge
// (frontmatter_read.js and the commands frontmatter_edit and frontmatter_repair).
import { hasBridge, invoke } from '../../shared/bridge_client.js';
import {
  bodyUntouched, changeCount, dirty, editor, loadedBody, setBodyGap, setDirty,
} from '../state/document_state.js';
import { bodyAsSaved } from '../state/document_text.js';
import { updateTitle } from '../view/editor_view.js';
import { wireFieldUndo } from '../view/field_undo.js';
import { NO_FRONTMATTER, readFrontmatter } from './frontmatter_read.js';
import { skillProblem } from './skill_messages.js';
import { countText, fill, tn } from '../../shared/i18n.js';

// The open document's block as read (readFrontmatter): written back as it was unless
// the bar's name or description differs from what was read. A document that was
// never read from a file has none.
export let fmRead = NO_FRONTMATTER;
// How many top-level keys other than name and description the block holds (or, for a
// block that is not valid YAML, its other non-blank lines), and whether the file had
// a block at all.
export let fmOtherKeys = 0;
export let hadFrontmatter = false;

const fmBar = document.getElementById('fm-bar');
const fmName = document.getElementById('fm-name');
const fmDesc = document.getElementById('fm-desc');
const fmNote = document.getElementById('fm-note');
const fmWarning = document.getElementById('fm-warning');
// Ctrl+Z and Ctrl+Shift+Z in the two fields undo and redo the typing there.
const fmHistories = [wireFieldUndo(fmName), wireFieldUndo(fmDesc)];
const fmProblem = document.getElementById('fm-problem');
const fmRepair = document.getElementById('fm-repair');

// The block as it was before the last Repair, with the unsaved state of that moment,
// while nothing has changed since (`changes` is the change count after the Repair).
let repairUndo = null;

// The body to write: as read while no edit reached it; otherwise the editor's
// Markdown, which keeps the source of every block the user did not change, in the
// file's own line breaks, still parted from the block by the blank lines it had.
function composeBody() {
  if (bodyUntouched()) return loadedBody;
  return bodyAsSaved(editor.getMarkdown());
}

// What the description field held when the block was read.
let fmShownDescription = '';

// A description of white space only counts as empty; any other is written exactly as
// typed, line breaks included. A name is one line and is trimmed.
function barValues() {
  return { name: fmName.value.trim(), description: fmDesc.value.trim() ? fmDesc.value : '' };
}

// A value changes only when the field was edited into something else: a field left
// as read keeps its value's exact bytes, even where trimming would alter it.
function changedValues() {
  const values = barValues();
  const changed = {};
  if (fmName.value !== fmRead.name && values.name !== fmRead.name) changed.name = values.name;
  if (fmDesc.value !== fmShownDescription && values.description !== fmShownDescription) {
    changed.description = values.description;
  }
  return changed;
}

/// What the checks ask the core about the document with `body`: the text as read,
/// with the fields' edits to write into it (`values`, as a save would write them), and
/// whether it carries a block or a typed name or description (`skill`).
export function fmCheckQuestion(body) {
  const values = barValues();
  if (!fmRead.had) {
    const given = {};
    if (values.name) given.name = values.name;
    if (values.description) given.description = values.description;
    return { text: body, values: given, skill: !!(values.name || fmDesc.value.trim()) };
  }
  return { text: fmRead.block + body, values: changedValues(), skill: true };
}

/// The promise of the block of a document that had one, as a save would write it now
/// (the fields' edits written in by the core); empty for a document without a block.
/// The fields are read at once, so the block holds the edits made before the call.
export function fmComposedBlock() {
  if (!fmRead.had) return Promise.resolve('');
  const values = changedValues();
  if (!Object.keys(values).length) return Promise.resolve(fmRead.block);
  return invoke('frontmatter_edit', { text: fmRead.block, ...values });
}

// Typed text of the whole-block view that is not applied yet: applied before the
// document is composed, so that Save never writes less than the user sees.
let flushPendingBlock = null;

export function setFmPendingBlock(flush) {
  flushPendingBlock = flush;
}

// The block replacements under way (fmSetBlock, Repair): the document is composed
// only once they are in.
let blockWork = Promise.resolve();

function blockUpdate(work) {
  const done = blockWork.then(work);
  blockWork = done.catch(() => {});
  return done;
}

/// The promise of the whole document as a save writes it (`text`): the body, and the
/// block with the fields' edits; a new block for a document that had none but now has
/// a name or description. `changes` is the change count that the text holds. Rejects
/// with the core's error when an edit cannot be written.
export async function composeDocument() {
  if (flushPendingBlock) await flushPendingBlock();
  await blockWork;
  // From here the text is taken as it stands now: later edits are not in it.
  const changes = changeCount;
  const body = composeBody();
  const values = barValues();
  if (!fmRead.had) {
    if (!values.name && !values.description) return { text: body, changes };
    const given = {};
    if (values.name) given.name = values.name;
    if (values.description) given.description = values.description;
    return { text: await invoke('frontmatter_edit', { text: body, ...given }), changes };
  }
  return { text: (await fmComposedBlock()) + body, changes };
}

/// The promise of the whole document as a save writes it (composeDocument).
export async function composeContent() {
  return (await composeDocument()).text;
}

// Told whenever the block that the bar keeps is replaced: `loaded` true when a
// document (or none) was put in, false for an edit of the block itself.
const blockListeners = [];

export function onFmBlockChange(listener) {
  blockListeners.push(listener);
}

function blockChanged(loaded) {
  for (const listener of blockListeners) listener(loaded);
}

/// Replaces the block with `block` (a whole block as it would stand in the file, which
/// must read back as exactly that block), as an edit: the name and description fields
/// take its values, the other keys and the warning follow. Resolves once it is in.
export function fmSetBlock(block) {
  return blockUpdate(async () => {
    const was = fmRead;
    const read = await readFrontmatter(block + fmRead.body);
    // Another document came in meanwhile: the block was that of the one before.
    if (fmRead !== was) return;
    fmRead = read;
    fmOtherKeys = fmRead.otherKeys;
    hadFrontmatter = fmRead.had;
    repairUndo = null;
    setDirty(true);
    // The fields follow as after any replacement of their text, so that their own
    // undo and the checks hear of it.
    fmShownDescription = fmRead.fieldDescription;
    for (const [field, value] of [[fmName, fmRead.name], [fmDesc, fmShownDescription]]) {
      if (field.value === value) continue;
      field.value = value;
      field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertReplacementText' }));
    }
    fmFitDescription();
    updateFmNote();
    updateTitle();
    blockChanged(false);
  });
}

// The note opens the whole block for editing (frontmatter_block.js); it says how many
// keys the bar does not show, and stays while the block is open.
export function updateFmNote() {
  const n = fmOtherKeys;
  fmNote.textContent =
    n === 0 ? '' : fill(tn('+ {count} more key preserved', '+ {count} more keys preserved', n), { count: countText(n) });
  fmNote.hidden = n === 0 && fmNote.getAttribute('aria-expanded') !== 'true';
  const error = fmRead.error;
  fmWarning.textContent = error ? skillProblem('invalid-yaml', { line: error.line, detail: error.message }).text : '';
  fmWarning.title = fmWarning.textContent;
  fmWarning.hidden = !error;
  fmProblem.hidden = !error;
  // Hidden until the core says that a repair keeps the data.
  fmRepair.hidden = true;
  if (error) checkRepair();
}

// The block text that Repair would write for what the bar shows (the core's
// frontmatter_repair), or null when no repair keeps the data.
async function repairedBlock() {
  if (!fmRead.error) return null;
  try {
    return await invoke('frontmatter_repair', { text: fmRead.block, ...barValues() });
  } catch (_) {
    return null;
  }
}

// Repair is offered only where it can keep the data: asked a moment after the last
// change, and only the answer to the newest question counts.
let repairAsked = 0;
let repairTimer = 0;
function checkRepair(delay = 0) {
  const asked = ++repairAsked;
  clearTimeout(repairTimer);
  repairTimer = setTimeout(async () => {
    const block = await repairedBlock();
    if (asked === repairAsked) fmRepair.hidden = block === null;
  }, delay);
}

/// Rewrites the block as valid YAML holding the data the bar shows (only the lines
/// that need it change), as one change that Ctrl+Z takes back until the next edit.
/// Resolves true when it was repaired.
export function fmRepairBlock() {
  return blockUpdate(async () => {
    const was = fmRead;
    const block = await repairedBlock();
    if (block === null || fmRead !== was) return false;
    const before = { read: fmRead, dirty };
    const read = await readFrontmatter(block + fmRead.body);
    if (fmRead !== was) return false;
    fmRead = read;
    fmOtherKeys = fmRead.otherKeys;
    setDirty(true);
    repairUndo = { ...before, changes: changeCount };
    updateFmNote();
    updateTitle();
    blockChanged(false);
    return true;
  });
}

/// Takes the last Repair back when nothing has changed since; false otherwise.
export function fmUndoRepair() {
  if (!repairUndo || repairUndo.changes !== changeCount) return false;
  fmRead = repairUndo.read;
  fmOtherKeys = fmRead.otherKeys;
  setDirty(repairUndo.dirty);
  repairUndo = null;
  updateFmNote();
  updateTitle();
  blockChanged(false);
  return true;
}

// The description field grows with its text up to the height that its style allows,
// then scrolls. A hidden bar has no height to measure; it is fitted when shown.
export function fmFitDescription() {
  fmDesc.style.height = 'auto';
  if (!fmDesc.scrollHeight) {
    fmDesc.style.height = '';
    return;
  }
  const style = getComputedStyle(fmDesc);
  const borders = parseFloat(style.borderTopWidth) + parseFloat(style.borderBottomWidth);
  fmDesc.style.height = fmDesc.scrollHeight + borders + 'px';
}

// Puts a split record (readFrontmatter) into the bar and keeps it for writing back.
export function fmLoad(fm) {
  fmRead = fm;
  repairUndo = null;
  fmName.value = fm.name;
  fmShownDescription = fm.fieldDescription;
  fmDesc.value = fmShownDescription;
  // Undo never walks back into the previous document's values.
  fmHistories.forEach((history) => history.reset());
  fmOtherKeys = fm.otherKeys;
  hadFrontmatter = fm.had;
  setBodyGap(fm.had ? /^(?:[ \t]*\r?\n)*/.exec(fm.body)[0] : '');
  blockChanged(true);
  updateFmNote();
  fmFitDescription();
}

// Empties the bar and forgets the block, as for a new document.
export function fmClear() {
  fmLoad(NO_FRONTMATTER);
}

export function applyFmVisibility(show) {
  fmBar.style.display = show ? '' : 'none';
  if (show) fmFitDescription();
}

export async function applyInitialFmVisibility() {
  if (!hasBridge()) return;
  try {
    const settings = await invoke('get_settings');
    applyFmVisibility(!(settings && settings.show_frontmatter === false));
  } catch (_) {
    // Without the settings the bar stays shown.
  }
}

export function onFmInput(event) {
  if (event && event.target === fmDesc) fmFitDescription();
  if (fmRead.error) checkRepair(120);
  setDirty(true);
  updateTitle();
}

// The element that Tab would move the focus to from `from`: the next one in page order
// that takes the focus and is shown.
function nextInTabOrder(from) {
  const focusable = 'a[href], button, input, select, textarea, [tabindex], [contenteditable="true"]';
  const all = [...document.querySelectorAll(focusable)];
  return all.slice(all.indexOf(from) + 1).find((el) => el.tabIndex >= 0 && !el.disabled
    && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden') || null;
}

// A description is one paragraph: Return leaves the field as Tab does, and line breaks
// that come in by paste become spaces. Line breaks that a read value already holds stay.
function wireOneParagraph(field) {
  field.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.ctrlKey || e.metaKey || e.altKey || e.isComposing) return;
    e.preventDefault();
    const next = nextInTabOrder(field);
    if (next) next.focus();
  });
  field.addEventListener('beforeinput', (e) => {
    if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') e.preventDefault();
  });
  field.addEventListener('paste', (e) => {
    const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
    if (!/[\r\n]/.test(text)) return;
    e.preventDefault();
    document.execCommand('insertText', false, text.replace(/[ \t]*(?:\r\n|\r|\n)[ \t\r\n]*/g, ' '));
  });
}

export function wireFrontmatter() {
  fmName.addEventListener('input', onFmInput);
  fmDesc.addEventListener('input', onFmInput);
  wireOneParagraph(fmDesc);
  fmRepair.addEventListener('click', () => {
    fmRepairBlock().catch(() => {});
    // The button is gone with the warning; typing goes on in the description.
    fmDesc.focus();
  });
  // Ctrl+Z right after a Repair takes it back, wherever the focus is; any later
  // change hands the shortcut back to the field or editor that has it.
  document.addEventListener('keydown', (e) => {
    if ((e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === 'z' && fmUndoRepair()) {
      e.preventDefault();
      e.stopPropagation();
    }
  }, true);
}
