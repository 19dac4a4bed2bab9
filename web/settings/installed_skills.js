// What ~/.claude/skills holds: the section listing its entries, and the entry of each
// name that the skill cards consult.
import { invoke } from '../shared/bridge_client.js';
import { button, errorText, isRecord, placeholder, setStatus, text } from './page_parts.js';
import { installChanged, redrawCards } from './skill_list.js';

const installedEl = document.getElementById('installed');

let installedEntries = []; // from list_installed_skills
let entryByName = new Map();

export const installedEntry = (name) => entryByName.get(text(name));

const KIND_TEXT = {
  skill: 'link to a skill',
  dangling: 'link to a missing folder',
  'no-skill': 'link to a folder without SKILL.md',
  folder: 'folder installed by other means',
  other: 'file installed by other means',
};

// Reads what the skills folder holds and shows it; a failure shows an empty section.
export async function loadInstalled() {
  let list;
  try {
    list = await invoke('list_installed_skills');
  } catch (e) {
    list = null;
  }
  installedEntries = Array.isArray(list) ? list.filter(isRecord) : [];
  entryByName = new Map(installedEntries.map((e) => [text(e.name), e]));
  renderInstalled();
}

export function renderInstalled() {
  installedEl.replaceChildren();
  if (installedEntries.length === 0) {
    installedEl.appendChild(placeholder('Nothing in ~/.claude/skills yet.'));
    return;
  }
  for (const entry of installedEntries) {
    const row = document.createElement('div');
    row.className = 'entry ' + text(entry.kind);
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = text(entry.name);
    const kind = document.createElement('span');
    kind.className = 'kind';
    kind.textContent = KIND_TEXT[entry.kind] || KIND_TEXT.other;
    const target = document.createElement('span');
    target.className = 'path';
    target.textContent = entry.target ? '→ ' + text(entry.target) : '';
    row.append(name, kind, target);
    // Links may go; folders and files put there by other means are never touched.
    if (entry.kind === 'skill' || entry.kind === 'dangling' || entry.kind === 'no-skill') {
      const remove = button('Remove', 'btn ghost small');
      remove.addEventListener('click', () => removeEntry(entry, row));
      row.append(remove);
    }
    installedEl.appendChild(row);
  }
}

export async function removeEntry(entry, row) {
  setStatus('');
  // The row speaks of this attempt only: an earlier failure's message goes.
  for (const old of row.querySelectorAll('.msg')) old.remove();
  try {
    await invoke('uninstall_skill', { name: entry.name });
  } catch (e) {
    const msg = document.createElement('div');
    msg.className = 'msg error';
    msg.setAttribute('role', 'alert');
    msg.textContent = 'Remove failed: ' + errorText(e);
    row.appendChild(msg);
    return;
  }
  const affected = installChanged(entry.name);
  for (const k of affected) k.installed = false;
  await loadInstalled();
  redrawCards(affected);
}
