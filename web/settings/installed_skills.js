// What ~/.claude/skills holds: the section listing its entries, and the entry of each
// name that the skill cards consult.
import { invoke } from '../shared/bridge_client.js';
import { button, errorText, isRecord, placeholder, setStatus, text } from './page_parts.js';
import { t, fill } from '../shared/i18n.js';

const installedEl = document.getElementById('installed');

let installedEntries = []; // from list_installed_skills
let entryByName = new Map(); // by the name as a skill record spells it

export const installedEntry = (name) => entryByName.get(text(name));

// Entry names come in the native escaped form: a backslash is "\\" and a byte that is
// not UTF-8 is "\xNN". The name as text, to match the cards' names; null for a name
// that is not text at all (no skill record can carry it).
export function entryText(escaped) {
  let out = '';
  for (let i = 0; i < escaped.length; i++) {
    if (escaped[i] !== '\\') out += escaped[i];
    else if (escaped[i + 1] === '\\') out += escaped[++i];
    else return null;
  }
  return out;
}

// The skill list learns of a removed link through this hook, so that this section
// needs nothing of it: each listener gets the removed name before the section is read
// again, and may return what to run once it has been (the cards consult the fresh entries).
const removedListeners = [];

export function whenEntryRemoved(listener) {
  removedListeners.push(listener);
}

const KIND_TEXT = {
  skill: t('link to a skill'),
  dangling: t('link to a missing folder'),
  'no-skill': t('link to a folder without SKILL.md'),
  folder: t('folder installed by other means'),
  other: t('file installed by other means'),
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
  entryByName = new Map();
  for (const e of installedEntries) {
    const name = entryText(text(e.name));
    if (name !== null) entryByName.set(name, e);
  }
  renderInstalled();
}

export function renderInstalled() {
  installedEl.replaceChildren();
  if (installedEntries.length === 0) {
    installedEl.appendChild(placeholder(t('Nothing in ~/.claude/skills yet.')));
    return;
  }
  for (const entry of installedEntries) {
    const row = document.createElement('div');
    row.className = 'entry ' + text(entry.kind);
    row.setAttribute('role', 'listitem');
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
      const remove = button(t('Remove'), 'btn ghost small', fill(t('Remove {name}'), { name: text(entry.name) }));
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
    // The escaped name reaches exactly this entry, whatever bytes its name is made of.
    await invoke('uninstall_skill', { name: entry.name, escaped: true });
  } catch (e) {
    const msg = document.createElement('div');
    msg.className = 'msg error';
    msg.setAttribute('role', 'alert');
    msg.textContent = t('Remove failed: ') + errorText(e);
    row.appendChild(msg);
    return;
  }
  const name = entryText(text(entry.name));
  const afterReload = name === null ? [] : removedListeners.map((listener) => listener(name));
  const at = installedEntries.indexOf(entry);
  const hadFocus = row.contains(document.activeElement);
  await loadInstalled();
  for (const then of afterReload) if (then) then();
  if (hadFocus) focusRowAt(at);
}

// The keyboard stays where the removed row was: on the row that took its place, else
// on the last one, else on the list.
function focusRowAt(index) {
  const rows = installedEl.querySelectorAll('.entry');
  const row = rows[Math.min(index, rows.length - 1)];
  const target = row && row.querySelector('button');
  if (target) target.focus();
  else installedEl.focus();
}
