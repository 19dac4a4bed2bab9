// The document workflow: New, Open, Save and Save As, files handed over from outside
// (open-file, Open Recent) and the file that arrived before the page could listen.
// Files are read and written only through native commands and chosen only through the
// bridge's dialogs; without the bridge every file operation does nothing.
import { dialogOpen, dialogSave, hasBridge, invoke } from '../shared/bridge_client.js';
import {
  changeCount, currentPath, dirty, editor, setCurrentPath, setDirty, setLoaded,
} from './document_state.js';
import {
  clearUndoHistory, programmatically, scheduleWordCount, updateTitle, updateWordCount,
} from './editor_view.js';
import { composeContent, fmClear, fmLoad } from './frontmatter.js';
import { parseFrontmatter } from './frontmatter_text.js';
import { dismissMessage, errorText, showMessage } from './message_bar.js';
import { setDocumentMarkdown } from './source_keeping.js';
import { confirmDiscard } from './unsaved_question.js';

const MD_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown', 'txt'] }];
const SAVE_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown'] }];

// Replaces the whole document; the replacement is not an edit, so every caller sets
// `dirty` to its own final value afterwards.
export function replaceDocument(markdown) {
  programmatically(() => setDocumentMarkdown(markdown));
}

// A document that starts afresh: its text, and an undo history that begins here.
// Its words are counted from the text at once, and node by node in the background,
// ready for the first edit.
function startDocument(markdown) {
  replaceDocument(markdown);
  clearUndoHistory();
  scheduleWordCount();
}

export async function doNew() {
  // A clean document is replaced at once, within the call.
  if (dirty && !(await confirmDiscard())) return;
  startDocument('');
  fmClear();
  setLoaded(null);
  setCurrentPath(null);
  setDirty(false);
  updateTitle();
  updateWordCount();
}

export async function openPath(path) {
  if (!hasBridge() || !path) return;
  let text;
  try {
    text = await invoke('read_file', { path });
  } catch (e) {
    showMessage(`Could not open \u201C${baseName(path)}\u201D: ${errorText(e)}`);
    return;
  }
  if (typeof text !== 'string') return;
  if (!(await confirmDiscard())) return;
  dismissMessage();
  const fm = parseFrontmatter(text);
  fmLoad(fm);
  startDocument(fm.body);
  setLoaded(fm.body);
  setCurrentPath(path);
  setDirty(false);
  updateTitle();
  updateWordCount();
  invoke('add_recent', { path }).catch(() => {});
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
  const contents = composeContent();
  const changesBefore = changeCount;
  try {
    await invoke('write_file', { path, contents });
  } catch (e) {
    showMessage(`Could not save \u201C${baseName(path)}\u201D: ${errorText(e)}`);
    return false;
  }
  dismissMessage();
  setCurrentPath(path);
  // Edits made while the file was being written are not in it.
  setDirty(changeCount !== changesBefore);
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

export async function loadPendingFile() {
  if (!hasBridge()) return;
  try {
    const path = await invoke('take_pending_file');
    if (path) await openPath(path);
  } catch (_) {
    // The initial document stays.
  }
}
