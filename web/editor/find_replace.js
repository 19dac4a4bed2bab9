// The find and replace dialog (#fr-dialog). Find Next searches the rendered page with
// the engine's find-in-page; Replace and Replace All work on the Markdown source, from
// a cursor of their own (frIndex).
import { editor, setDirty } from './document_state.js';
import { updateTitle, updateWordCount } from './editor_view.js';
import { setDocumentMarkdown } from './source_keeping.js';

// Offset into the Markdown source at which the next Replace starts looking.
export let frIndex = 0;

// The engine's find-in-page moves the focus into the editor along with the match
// that it selects. Until the user does something else there, Enter repeats the
// dialog action that searched (instead of replacing the selected match with a
// line break) and Escape closes the dialog.
let frEditorHandoff = null;

export function frArmHandoff(action) {
  const editorEl = document.getElementById('editor');
  frEditorHandoff = editorEl.contains(document.activeElement) ? action : null;
}

export function frEl(id) {
  return document.getElementById(id);
}

export function frSetStatus(text) {
  frEl('fr-status').textContent = text;
}

// Where the dialog sits: below the editor's toolbar at the right, so that it covers
// none of the toolbar's controls, until the user drags it by its tab row; a moved
// dialog keeps its place for the rest of the run. Either way it stays in the window.
const FR_GAP = 8;
const FR_RIGHT = 16;
const FR_DRAG_THRESHOLD = 3;
let frMovedTo = null;

function clamp(value, low, high) {
  return Math.min(Math.max(value, low), Math.max(low, high));
}

export function frPlaceDialog() {
  const dialog = frEl('fr-dialog');
  if (dialog.hidden) return;
  let left;
  let top;
  if (frMovedTo) {
    ({ left, top } = frMovedTo);
  } else {
    const toolbar = document.querySelector('#editor .toastui-editor-toolbar');
    top = (toolbar ? toolbar.getBoundingClientRect().bottom : 0) + FR_GAP;
    left = innerWidth - dialog.offsetWidth - FR_RIGHT;
  }
  dialog.style.left = clamp(left, 0, innerWidth - dialog.offsetWidth) + 'px';
  dialog.style.top = clamp(top, 0, innerHeight - dialog.offsetHeight) + 'px';
}

// Dragging by the tab row: a press that moves more than a few pixels moves the dialog
// and is not a click on the tab under it.
function wireDialogDrag() {
  const dialog = frEl('fr-dialog');
  const handle = dialog.querySelector('.fr-tabs');
  let drag = null;
  handle.addEventListener('pointerdown', (e) => {
    if (e.button !== 0 || e.target.closest('#fr-close')) return;
    const box = dialog.getBoundingClientRect();
    drag = { id: e.pointerId, x: e.clientX, y: e.clientY, left: box.left, top: box.top, moved: false };
    handle.setPointerCapture(e.pointerId);
  });
  handle.addEventListener('pointermove', (e) => {
    if (!drag || e.pointerId !== drag.id) return;
    const dx = e.clientX - drag.x;
    const dy = e.clientY - drag.y;
    if (!drag.moved && Math.hypot(dx, dy) < FR_DRAG_THRESHOLD) return;
    drag.moved = true;
    frMovedTo = { left: drag.left + dx, top: drag.top + dy };
    frPlaceDialog();
  });
  const end = (e) => {
    if (!drag || e.pointerId !== drag.id) return;
    if (drag.moved) {
      // The click that follows the release belongs to the drag, not to a tab.
      const swallow = (c) => { c.stopPropagation(); c.preventDefault(); };
      handle.addEventListener('click', swallow, true);
      setTimeout(() => handle.removeEventListener('click', swallow, true), 0);
    }
    drag = null;
  };
  handle.addEventListener('pointerup', end);
  handle.addEventListener('pointercancel', end);
  // The window or the bars above the editor changed size.
  new ResizeObserver(() => frPlaceDialog()).observe(document.getElementById('editor'));
  window.addEventListener('resize', () => frPlaceDialog());
}

export function wireFindReplace() {
  wireDialogDrag();
  frEl('fr-tab-find').addEventListener('click', () => openFindReplace(false));
  frEl('fr-tab-replace').addEventListener('click', () => openFindReplace(true));
  frEl('fr-close').addEventListener('click', closeFindReplace);
  frEl('fr-next').addEventListener('click', frFindNext);
  frEl('fr-replace-one').addEventListener('click', frReplaceOne);
  frEl('fr-replace-all').addEventListener('click', frReplaceAll);

  const findField = frEl('fr-find');
  findField.addEventListener('input', () => { frIndex = 0; });
  findField.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); frFindNext(); }
    else if (e.key === 'Escape') { e.preventDefault(); closeFindReplace(); }
  });
  frEl('fr-replace').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); frReplaceOne(); }
    else if (e.key === 'Escape') { e.preventDefault(); closeFindReplace(); }
  });

  const editorEl = document.getElementById('editor');
  editorEl.addEventListener('keydown', (e) => {
    const action = frEditorHandoff;
    if (!action) return;
    if (frEl('fr-dialog').hidden) {
      frEditorHandoff = null;
    } else if (e.key === 'Enter' && !(e.shiftKey || e.ctrlKey || e.altKey || e.metaKey)) {
      e.preventDefault();
      e.stopPropagation();
      action();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      closeFindReplace();
    } else if (!['Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) {
      frEditorHandoff = null;
    }
  }, true);
  editorEl.addEventListener('mousedown', () => { frEditorHandoff = null; }, true);
  editorEl.addEventListener('focusout', () => { frEditorHandoff = null; });
}

export function openFindReplace(replaceMode) {
  const dialog = frEl('fr-dialog');
  dialog.hidden = false;
  dialog.classList.toggle('replace-mode', !!replaceMode);
  frPlaceDialog();
  frEl('fr-tab-find').classList.toggle('active', !replaceMode);
  frEl('fr-tab-replace').classList.toggle('active', !!replaceMode);
  frSetStatus('');
  frIndex = 0;

  const findField = frEl('fr-find');
  const selection = window.getSelection ? String(window.getSelection() || '') : '';
  if (selection && selection.length < 100 && !findField.value.trim()) {
    findField.value = selection;
  }
  findField.focus();
  findField.select();
}

export function closeFindReplace() {
  frEditorHandoff = null;
  frEl('fr-dialog').hidden = true;
  editor.focus();
}

// Searches the rendered page with the engine's find-in-page. The dialog's own
// fields are emptied meanwhile so the query cannot match itself there.
export function windowFindDoc(query) {
  const findField = frEl('fr-find');
  const replaceField = frEl('fr-replace');
  const findText = findField.value;
  const replaceText = replaceField.value;
  findField.value = '';
  replaceField.value = '';
  let found = false;
  try {
    // query, case-sensitive, backwards, wrap-around, whole word, in frames, dialog
    found = !!window.find(query, false, false, true, false, false, false);
    // The editor learns of the new selection from the document's selectionchange
    // event, which the engine sends later; meanwhile, 20 ms after the focus moved in,
    // the editor puts back the selection it still holds, unselecting the match.
    // Telling it now makes it take the match as its own selection first.
    if (found) document.dispatchEvent(new Event('selectionchange'));
  } catch (_) {
    found = false;
  } finally {
    findField.value = findText;
    replaceField.value = replaceText;
  }
  return found;
}

export function frFindNext() {
  const query = frEl('fr-find').value;
  if (!query) return;
  frSetStatus(windowFindDoc(query) ? '' : 'No matches');
  frArmHandoff(frFindNext);
}

const FR_METACHARACTERS = '.*+?^${}()|[]\\';

// The editor escapes characters in the Markdown it writes (an underscore comes
// out as "\_"), so every character of the query may be preceded by a backslash.
export function frTolerantRegex(query) {
  let source = '';
  for (let i = 0; i < query.length; i++) {
    const c = query[i];
    source += '\\\\?' + (FR_METACHARACTERS.includes(c) ? '\\' + c : c);
  }
  return new RegExp(source, 'gi');
}

export function markChangedByReplace() {
  setDirty(true);
  updateTitle();
  updateWordCount();
}

// What the dialog asks to replace: the query, its replacement, the document's Markdown
// and the pattern that finds the query there; null while the query is empty.
function replaceRequest() {
  const query = frEl('fr-find').value;
  if (!query) return null;
  const markdown = editor.getMarkdown();
  return { query, replacement: frEl('fr-replace').value, markdown, pattern: frTolerantRegex(query) };
}

export function frReplaceOne() {
  const request = replaceRequest();
  if (!request) return;
  const { query, replacement, markdown, pattern } = request;
  pattern.lastIndex = Math.min(frIndex, markdown.length);
  let match = pattern.exec(markdown);
  if (!match) {
    pattern.lastIndex = 0;
    match = pattern.exec(markdown);
  }
  if (!match) {
    frSetStatus('No matches');
    return;
  }

  // Plain concatenation: the replacement is literal text, "$&" and all. The cursor
  // stays put, so the focus stays in the dialog.
  setDocumentMarkdown(
    markdown.slice(0, match.index) + replacement + markdown.slice(match.index + match[0].length));
  frIndex = match.index + replacement.length;
  markChangedByReplace();
  frSetStatus('');

  try {
    window.getSelection().removeAllRanges();
    windowFindDoc(replacement || query);
  } catch (_) {
    // Showing the occurrence on the page is a courtesy; the replacement is done.
  }
  frArmHandoff(frReplaceOne);
}

export function frReplaceAll() {
  const request = replaceRequest();
  if (!request) return;
  const { replacement, markdown, pattern } = request;
  const count = (markdown.match(pattern) || []).length;
  if (count === 0) {
    frSetStatus('No matches');
    return;
  }
  setDocumentMarkdown(markdown.replace(pattern, () => replacement));
  frIndex = 0;
  markChangedByReplace();
  frSetStatus('Replaced ' + count + (count === 1 ? ' match' : ' matches'));
}
