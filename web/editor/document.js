// The document workflow: New, Open, Save and Save As, files handed over from outside
// (open-file, Open Recent) and the file that arrived before the page could listen.
// Files are read and written only through native commands and chosen only through the
// bridge's dialogs; without the bridge every file operation does nothing.
import { dialogOpen, dialogSave, hasBridge, invoke } from '../shared/bridge_client.js';
import {
  currentPath, dirty, editor, setCurrentPath, setDirty, setLoaded,
} from './document_state.js';
import { baseName, updateTitle, updateWordCount } from './editor_view.js';
import { composeContent, fmClear, fmLoad } from './frontmatter.js';
import { parseFrontmatter } from './frontmatter_text.js';
import { dismissMessage, errorText, showMessage } from './message_bar.js';
import { confirmDiscard } from './unsaved_question.js';

const MD_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown', 'txt'] }];
const SAVE_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown'] }];

// Replaces the whole document. The editor may report the replacement as a change, so
// every caller sets `dirty` to its own final value afterwards.
export function replaceDocument(markdown) {
  editor.setMarkdown(markdown, false);
}

export async function doNew() {
  // A clean document is replaced at once, within the call.
  if (dirty && !(await confirmDiscard())) return;
  replaceDocument('');
  fmClear();
  setLoaded(null, null);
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
  replaceDocument(fm.body);
  setLoaded(fm.body, editor.getMarkdown());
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
  try {
    await invoke('write_file', { path, contents });
  } catch (e) {
    showMessage(`Could not save \u201C${baseName(path)}\u201D: ${errorText(e)}`);
    return false;
  }
  dismissMessage();
  setCurrentPath(path);
  setDirty(false);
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
