// The link warnings follow the skill's folder while its SKILL.md is open: the native
// side watches the folder and the folders below it, and when a file there is made,
// renamed or deleted the checks ask again which linked files exist.
import { invoke, listen } from '../../shared/bridge_client.js';
import { currentPath, onPathChange } from '../state/document_state.js';
import { skillFolderOf } from '../view/document_name.js';
import { recheckLinks } from './skill_checks.js';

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
