// The link warnings follow the skill's folder while its SKILL.md is open: the native
// side watches the folder and the folders below it, and when a file there is made,
// renamed or deleted the checks ask again which linked files exist.
import { invoke, listen } from '../../shared/bridge_client.js';
import { currentPath, onPathChange } from '../state/document_state.js';
import { recheckLinks } from './skill_checks.js';

// The folder of a SKILL.md; null for any other document, whose folder may be large and
// holds no skill.
export function skillFolderOf(path) {
  if (!path) return null;
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut <= 0 || path.slice(cut + 1).toLowerCase() !== 'skill.md') return null;
  return path.slice(0, cut);
}

let watched = null;

function follow(path) {
  const dir = skillFolderOf(path);
  if (dir === watched) return;
  watched = dir;
  invoke('watch_folder', { dir }).catch(() => {});
}

export function wireFolderWatch() {
  onPathChange(follow);
  follow(currentPath);
  listen('folder-changed', (event) => {
    if (watched && event && event.payload === watched) recheckLinks();
  });
}
