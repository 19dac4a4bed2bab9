// The document workflow: New, Open, Save and Save As, files handed over from outside
// (open-file, Open Recent) and the file that arrived before the page could listen.
// Files are read and written only through native commands and chosen only through the
// bridge's dialogs; without the bridge every file operation does nothing.
import { dialogOpen, dialogSave, hasBridge, invoke } from '../../shared/bridge_client.js';
import {
  changeCount, currentPath, dirty, editor, setCurrentPath, setDirty, setLoaded,
} from '../state/document_state.js';
import {
  clearUndoHistory, programmatically, scheduleWordCount, updateTitle, updateWordCount,
} from '../view/editor_view.js';
import {
  askOverwrite, CHANGED_ON_DISK, hideDiskBar, watchDocument,
} from './disk_changes.js';
import { composeDocument, fmClear, fmLoad } from '../frontmatter/frontmatter.js';
import { readFrontmatter } from '../frontmatter/frontmatter_read.js';
import { dismissMessage, errorText, showMessage } from '../view/message_bar.js';
import { setDocumentMarkdown } from '../state/source_keeping.js';
import { confirmDiscard } from './unsaved_question.js';
import { isTooLarge, placeLargeBody, tooLargeText } from '../view/large_documents.js';
import { quotedName } from '../view/document_name.js';
import { noteSaved } from './clean_again.js';
import { forgetGroupedEdits } from '../view/document_undo.js';
import { t, fill } from '../../shared/i18n.js';

const MD_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown', 'txt'] }];
const SAVE_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown'] }];

// Replaces the whole document; the replacement is not an edit, so every caller sets
// `dirty` to its own final value afterwards.
export function replaceDocument(markdown) {
  programmatically(() => setDocumentMarkdown(markdown));
}

// A document that starts afresh: its text, and an undo history that begins here.
// Exported for the recovery of unsaved text, which starts a document the same way.
// Its words are counted from the text at once, and node by node in the background,
// ready for the first edit.
export function startDocument(markdown) {
  replaceDocument(markdown);
  clearUndoHistory();
  forgetGroupedEdits();
  // Not known to match a file until its caller says so.
  noteSaved(null);
  caretToTop();
  scheduleWordCount();
}

// The editor's scrolling parts (rich view, Markdown text, preview).
const SCROLLERS = '#editor .ProseMirror, #editor .toastui-editor, #editor .toastui-editor-md-preview';

// A document opens at its top, with the caret on the first line of its body: replacing
// the whole text leaves the old caret mapped to the new text's end.
function caretToTop() {
  programmatically(() => editor.moveCursorToStart(false));
  for (const e of document.querySelectorAll(SCROLLERS)) e.scrollTop = 0;
}

export async function doNew() {
  // A clean document is replaced at once, within the call.
  if (dirty && !(await confirmDiscard())) return;
  startDocument('');
  fmClear();
  setLoaded(null);
  setCurrentPath(null);
  setDirty(false);
  noteSaved();
  updateTitle();
  updateWordCount();
  hideDiskBar();
  watchDocument(null);
}

export async function openPath(path) {
  if (!hasBridge() || !path) return;
  let text;
  try {
    text = await invoke('read_file', { path });
  } catch (e) {
    // Nothing opens, and the current document stays as it is.
    showMessage(isTooLarge(errorText(e)) ? tooLargeText(errorText(e)) : fill(t('Could not open {name}: {error}'), { name: quotedName(path), error: errorText(e) }));
    return;
  }
  if (typeof text !== 'string') return;
  const fm = await readDocument(path, text);
  if (!fm || !(await confirmDiscard())) return;
  dismissMessage();
  loadText(path, fm);
  invoke('add_recent', { path }).catch(() => {});
}

// The frontmatter record of the file at `path` read as `text`, or null (said) when the
// core could not read it.
async function readDocument(path, text) {
  try {
    return await readFrontmatter(text);
  } catch (e) {
    showMessage(`Could not open ${quotedName(path)}: ${errorText(e)}`);
    return null;
  }
}

// Binds the document to `path`, read as `fm` (readFrontmatter): clean, undo starting here.
function loadText(path, fm) {
  fmLoad(fm);
  placeLargeBody(baseName(path), fm.body);
  startDocument(fm.body);
  setLoaded(fm.body);
  setCurrentPath(path);
  setDirty(false);
  noteSaved(fm.block + fm.body);
  updateTitle();
  updateWordCount();
  hideDiskBar();
  watchDocument(path);
}

// How far each scrolling part is scrolled, so that a document read again can come
// back to the same place.
function scrollPlaces() {
  return [...document.querySelectorAll(SCROLLERS)].map((e) => e.scrollTop);
}

function restoreScroll(places) {
  const now = document.querySelectorAll(SCROLLERS);
  places.forEach((top, i) => {
    if (now[i]) now[i].scrollTop = top;
  });
}

// Reads the document's file again in place (it changed on disk), keeping the view
// as near its place as the new text allows. Not an edit: the document is clean after.
// Resolves true when it was read.
export async function reloadPath(path) {
  if (!hasBridge() || !path) return false;
  let text;
  try {
    text = await invoke('read_file', { path });
  } catch (e) {
    showMessage(isTooLarge(errorText(e)) ? tooLargeText(errorText(e)) : fill(t('Could not reload {name}: {error}'), { name: quotedName(path), error: errorText(e) }));
    return false;
  }
  if (typeof text !== 'string' || path !== currentPath) return false;
  const fm = await readDocument(path, text);
  if (!fm || path !== currentPath) return false;
  const places = scrollPlaces();
  loadText(path, fm);
  restoreScroll(places);
  requestAnimationFrame(() => restoreScroll(places));
  return true;
}

export async function doOpen() {
  if (!hasBridge()) return;
  let chosen;
  try {
    chosen = await dialogOpen({ multiple: false, filters: MD_FILTERS });
  } catch (_) {
    return;
  }
  if (!chosen) return;
  await openPath(typeof chosen === 'string' ? chosen : chosen.path);
}

export async function writeTo(path) {
  let contents;
  let changesBefore;
  try {
    ({ text: contents, changes: changesBefore } = await composeDocument());
  } catch (e) {
    showMessage(`Could not save ${quotedName(path)}: ${errorText(e)}`);
    return false;
  }
  try {
    await invoke('write_file', { path, contents });
  } catch (e) {
    // Another program changed the file since it was read: its work is not replaced
    // without the user's word.
    if (errorText(e) !== CHANGED_ON_DISK || !(await askOverwrite(path))) {
      if (errorText(e) !== CHANGED_ON_DISK)
        showMessage(fill(t('Could not save {name}: {error}'), { name: quotedName(path), error: errorText(e) }));
      return false;
    }
    try {
      await invoke('write_file', { path, contents, overwrite: true });
    } catch (again) {
      showMessage(fill(t('Could not save {name}: {error}'), { name: quotedName(path), error: errorText(again) }));
      return false;
    }
  }
  dismissMessage();
  hideDiskBar();
  if (path !== currentPath) watchDocument(path);
  setCurrentPath(path);
  // Edits made while the file was being written are not in it.
  setDirty(changeCount !== changesBefore);
  noteSaved(contents);
  updateTitle();
  return true;
}

// Save and Save As resolve true once the document was written.
export async function doSave() {
  if (!hasBridge()) return false;
  if (currentPath) return writeTo(currentPath);
  return doSaveAs();
}

export async function doSaveAs() {
  if (!hasBridge()) return false;
  let chosen;
  try {
    chosen = await dialogSave({ defaultPath: currentPath || 'document.md', filters: SAVE_FILTERS });
  } catch (_) {
    return false;
  }
  if (!chosen) return false;
  return writeTo(chosen);
}

// Resolves true when a file was waiting (opened or not): it wins over the document
// of the last run.
export async function loadPendingFile() {
  if (!hasBridge()) return false;
  try {
    const path = await invoke('take_pending_file');
    if (path) await openPath(path);
    return !!path;
  } catch (_) {
    // The initial document stays.
    return false;
  }
}
