// What other programs do to the open document's file (an agent rewriting the skill,
// git, another editor, a sync folder). The native part watches the file the page binds
// with `watch_file` and tells each outside change as `file-changed`:
// - a clean document is read again in place, and the message bar says so;
// - an edited one is never reloaded over the user's edits: the bar
//   "“name” changed on disk." offers Compare (disk_compare.js), Reload (asking first,
//   as before any discard) and Keep Mine (the next Save overwrites that version
//   knowingly);
// - a file deleted or moved away leaves the document unsaved, so Save writes it again.
// A save that finds the file changed since it was seen asks before overwriting it.
import { hasBridge, invoke } from '../../shared/bridge_client.js';
import { currentPath, dirty, setDirty } from '../state/document_state.js';
import { updateTitle } from '../view/editor_view.js';
import { quotedName } from '../view/document_name.js';
import { errorText, showMessage } from '../view/message_bar.js';
import { askQuestion } from '../view/question.js';
import { confirmDiscard } from './unsaved_question.js';
import { compareShown, hideCompare, showCompare } from './disk_compare.js';
import { t, fill } from '../../shared/i18n.js';

// The native save's refusal when the file changed since PenRook last saw it.
export const CHANGED_ON_DISK = 'the file has changed on disk since it was read';

let reload = async () => false;
let keptStamp = null;  // the outside version shown in the bar

function el(id) {
  return document.getElementById(id);
}

function quoted(path) {
  return quotedName(path);
}

export function hideDiskBar() {
  keptStamp = null;
  hideCompare();
  const bar = el('disk-bar');
  if (bar) bar.hidden = true;
}

function showDiskBar(path, stamp) {
  keptStamp = stamp;
  el('disk-text').textContent = fill(t('{name} changed on disk.'), { name: quoted(path) });
  el('disk-bar').hidden = false;
  // An open comparison shows the newest version on disk.
  if (compareShown()) showCompare();
}

// Binds the native watch to the document's file (or to none).
export function watchDocument(path) {
  if (!hasBridge()) return;
  invoke('watch_file', { path: path || null }).catch(() => {});
}

export async function onFileChanged(payload) {
  if (!payload || !currentPath || payload.path !== currentPath) return;
  const path = currentPath;
  if (payload.state === 'deleted') {
    hideDiskBar();
    setDirty(true);
    updateTitle();
    showMessage(fill(t('{name} was deleted or moved away. Save writes it again.'), { name: quoted(path) }), 'info');
    return;
  }
  if (!dirty) {
    hideDiskBar();
    if (await reload(path)) showMessage(fill(t('{name} changed on disk and was reloaded.'), { name: quoted(path) }), 'info');
    return;
  }
  showDiskBar(path, payload.stamp);
}

// Reload: the user's edits go (after the usual question), the file's text comes in.
export async function diskReload() {
  const path = currentPath;
  if (!path || !(await confirmDiscard())) return;
  hideDiskBar();
  await reload(path);
}

// Keep Mine: the version on disk is known now; the next Save replaces it.
export async function diskKeepMine() {
  const path = currentPath;
  const stamp = keptStamp;
  hideDiskBar();
  if (!path || !stamp) return;
  try {
    await invoke('accept_disk_version', { path, stamp });
  } catch (e) {
    showMessage(fill(t('Could not keep your version of {name}: {error}'), { name: quoted(path), error: errorText(e) }));
  }
}

// Asked when a save found the file changed since it was read; resolves true for Overwrite.
export async function askOverwrite(path) {
  const answer = await askQuestion({
    text: fill(t('{name} has changed on disk since it was opened. Overwrite it with your version?'), { name: quoted(path) }),
    buttons: [
      { id: 'overwrite-cancel', label: t('Cancel'), answer: false },
      { id: 'overwrite-confirm', label: t('Overwrite'), answer: true, primary: true },
    ],
    cancel: false,
  });
  return answer === true;
}

// `reloadPath(path)` reads the file into the document in place; resolves true when it did.
export function wireDiskChanges(reloadPath) {
  reload = reloadPath;
  const reloadButton = el('disk-reload');
  if (reloadButton) reloadButton.addEventListener('click', diskReload);
  const keep = el('disk-keep');
  if (keep) keep.addEventListener('click', diskKeepMine);
}
