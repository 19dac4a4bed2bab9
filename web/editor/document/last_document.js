// The last document back: PenRook started without a file opens the document that was
// open when it last quit, with the caret and the view where they were. The native
// state file keeps the place: the document's path, the tab, the caret (a position in
// the rich text, a line and column in the Markdown tab) and how far the text was
// scrolled. The page tells it shortly after each move, so the place is kept however
// the program ends; an unbound document keeps none, so the next start is empty.
import { hasBridge, invoke } from '../../shared/bridge_client.js';
import { currentPath, dirty, editor, onDirtyChange } from '../state/document_state.js';
import { openPath } from './document.js';

const REMEMBER_DELAY_MS = 400;

/// Where the user is: { path, markdown, caret, column, scroll }.
export function documentPlace() {
  const markdown = editor.isMarkdownMode();
  let caret;
  let column = 0;
  if (markdown) {
    const [[line, ch]] = editor.getSelection();
    caret = line;
    column = ch;
  } else {
    [caret] = editor.getSelection();
  }
  return {
    path: currentPath || null,
    markdown,
    caret: Math.max(0, caret | 0),
    column: Math.max(0, column | 0),
    scroll: Math.max(0, Math.round(editor.getScrollTop())),
  };
}

/// Opens the remembered document (given by the state file only while it exists) and
/// puts the caret and the view back; resolves true when it was opened. Nothing happens
/// when a document arrived or was edited meanwhile.
export async function openLastDocument(state) {
  const last = state && state.last_document;
  if (!last || !last.path || currentPath || dirty) return false;
  await openPath(last.path);
  if (currentPath !== last.path) return false;
  if (last.markdown && !editor.isMarkdownMode()) editor.changeMode('markdown', true);
  try {
    if (last.markdown) {
      const line = Math.max(1, last.caret);
      editor.setSelection([line, Math.max(1, last.column)], [line, Math.max(1, last.column)]);
    } else {
      const size = editor.wwEditor.view.state.doc.content.size;
      const pos = Math.min(Math.max(1, last.caret), size);
      editor.setSelection(pos, pos);
    }
  } catch (_) {
    // A place the text no longer has: the caret stays at the start.
  }
  // The keyboard goes to the text. The editor takes it a turn later and brings the
  // caret into view then; the view is put back after that, and again once laid out.
  editor.focus();
  await new Promise((resolve) => setTimeout(resolve, 0));
  editor.setScrollTop(last.scroll);
  await new Promise((resolve) => requestAnimationFrame(resolve));
  editor.setScrollTop(last.scroll);
  return true;
}

// Keeping the page's place across runs: whether it is kept yet, the pending send and
// the place last sent; made once by the page.
export function createPlaceKeeping() {
  let remembering = false;
  let timer = 0;
  let lastSent = '';

  /// Tells the native side the place now (when it changed since last told).
  async function rememberPlace() {
    clearTimeout(timer);
    timer = 0;
    if (!remembering || !editor) return;
    const place = documentPlace();
    const text = JSON.stringify(place);
    if (text === lastSent) return;
    lastSent = text;
    try {
      await invoke('set_last_document', place);
    } catch (_) {
      // Not kept this time; the next move tries again.
      lastSent = '';
    }
  }

  function schedule() {
    if (!remembering) return;
    clearTimeout(timer);
    timer = setTimeout(rememberPlace, REMEMBER_DELAY_MS);
  }

  /// From now on the place is kept as it changes. Called once start-up has decided
  /// which document to show, so that the first document of the page never overwrites
  /// the place it is about to restore.
  function startRemembering() {
    if (remembering || !hasBridge()) return;
    remembering = true;
    editor.on('caretChange', schedule);
    editor.on('changeMode', schedule);
    onDirtyChange(schedule);
    document.getElementById('editor').addEventListener('scroll', schedule, true);
    window.addEventListener('pagehide', rememberPlace);
    schedule();
  }

  return {
    rememberPlace, startRemembering,
  };
}
