// What the skills folders hold: the section listing each folder's entries with the
// state of each, and the entries that the skill cards consult.
import { invoke } from '../shared/bridge_client.js';
import { button, errorText, isRecord, placeholder, setStatus, text } from './page_parts.js';
import { folderById, folderName, folders, renderFolders, shareAnAgent } from './skill_folders.js';
import { settings } from './source_folders.js';
import { fill, t } from '../shared/i18n.js';

const installedEl = document.getElementById('installed');

let entriesByFolder = new Map(); // folder id -> entries, from list_installed_skills
let byName = new Map(); // folder id -> (name as a skill record spells it -> entry)
let byPath = new Map(); // an entry's path -> { entry, folder }
let realRoots = []; // [root as listed, the folder it leads to], longest root first

export const installedEntry = (name) => entryIn('claude', name);
export const entryIn = (folderId, name) => (byName.get(folderId) || new Map()).get(text(name));
export const entriesOf = (folderId) => entriesByFolder.get(folderId) || [];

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

/// The folder a skill record lies in, every link resolved: the scan never follows a link
/// below a root, so it is the root's resolved folder and the rest of the path.
export function realDir(skill) {
  const dir = text(skill.dir);
  for (const [root, real] of realRoots) {
    const base = root.endsWith('/') ? root.slice(0, -1) : root;
    if (dir === base) return real;
    if (dir.startsWith(base + '/')) return real + dir.slice(base.length);
  }
  return dir;
}

/// The other skills of the same name that an agent reading `folder` sees beside this
/// entry: [{ entry, folder }].
export function clashesOf(entry, folder) {
  const paths = Array.isArray(entry.same_name) ? entry.same_name : [];
  return paths.map((p) => byPath.get(p)).filter((o) => o && shareAnAgent(o.folder, folder));
}

/// The installed skills that a skill named `name` in `realFolder` would meet in
/// `folder`: same name, another folder, read by an agent that reads `folder` too.
export function clashesFor(name, realFolder, folder) {
  const found = [];
  for (const other of folders) {
    if (!shareAnAgent(other, folder)) continue;
    for (const entry of entriesOf(other.id)) {
      if (entry.agentName === text(name) && entry.real && entry.real !== realFolder) found.push({ entry, folder: other });
    }
  }
  return found;
}

/// "Another skill named “pdf” is installed from /path; agents will use only one of them"
export function clashText(name, others) {
  const from = Array.from(new Set(others.map((o) => text(o.entry.real)))).join(', ');
  return fill(t('Another skill named “{name}” is installed from {from}; agents will use only one of them'), { name: text(name), from });
}

// The skill list learns of a removed link through this hook, so that this section
// needs nothing of it: each listener gets the removed name and its folder before the
// section is read again, and may return what to run once it has been.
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

const lastName = (path) => text(path).split('/').filter(Boolean).pop() || '';

// The name agents know an entry's skill by: its frontmatter name, else its folder's.
function agentName(entry) {
  if (entry.kind !== 'skill' && entry.kind !== 'folder') return null;
  if (typeof entry.skill_name === 'string') return entry.skill_name;
  return typeof entry.real === 'string' ? lastName(entry.real) : null;
}

async function listFolder(folder) {
  try {
    const list = await invoke('list_installed_skills', folder.id === 'claude' ? undefined : { to: folder.id });
    return Array.isArray(list) ? list.filter(isRecord) : [];
  } catch (e) {
    return [];
  }
}

async function readRealRoots() {
  const roots = settings.sources.slice();
  if (roots.length === 0) return [];
  let reals = null;
  try {
    reals = await invoke('real_paths', { paths: roots });
  } catch (e) {
    reals = null;
  }
  if (!Array.isArray(reals)) return [];
  return roots.map((r, i) => [r, reals[i]]).filter(([, real]) => typeof real === 'string')
    .sort((a, b) => b[0].length - a[0].length);
}

// Reads what the skills folders hold and shows it; a folder that fails shows empty.
export async function loadInstalled() {
  const [lists, roots] = await Promise.all([Promise.all(folders.map(listFolder)), readRealRoots()]);
  realRoots = roots;
  entriesByFolder = new Map();
  byName = new Map();
  byPath = new Map();
  folders.forEach((folder, i) => {
    const names = new Map();
    for (const e of lists[i]) {
      e.agentName = agentName(e);
      const name = entryText(text(e.name));
      if (name !== null) names.set(name, e);
      byPath.set(e.path, { entry: e, folder });
    }
    entriesByFolder.set(folder.id, lists[i]);
    byName.set(folder.id, names);
  });
  renderInstalled();
  renderFolders(); // their cost lines come from the entries
}

function entryRow(entry, folder) {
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
  if (entry.kind === 'skill' || entry.kind === 'dangling') {
    const remove = button(t('Remove'), 'btn ghost small', fill(t('Remove {name}'), { name: text(entry.name) }));
    remove.addEventListener('click', () => removeEntry(entry, row, folder));
    row.append(remove);
  }
  const others = clashesOf(entry, folder);
  if (others.length) {
    const clash = document.createElement('div');
    clash.className = 'clash';
    clash.textContent = clashText(entry.agentName, others);
    row.append(clash);
  }
  return row;
}

export function renderInstalled() {
  installedEl.replaceChildren();
  const several = folders.length > 1;
  for (const folder of folders) {
    const entries = entriesOf(folder.id);
    if (several) {
      const head = document.createElement('div');
      head.className = 'group';
      head.setAttribute('role', 'listitem');
      head.textContent = folderName(folder);
      installedEl.appendChild(head);
    }
    if (entries.length === 0) {
      installedEl.appendChild(placeholder(several ? t('Nothing here yet.') : t('Nothing in ~/.claude/skills yet.')));
    }
    for (const entry of entries) installedEl.appendChild(entryRow(entry, folder));
  }
}

export async function removeEntry(entry, row, folder = folderById('claude')) {
  setStatus('');
  // The row speaks of this attempt only: an earlier failure's message goes.
  for (const old of row.querySelectorAll('.msg')) old.remove();
  const args = { name: entry.name, escaped: true };
  if (folder && folder.id !== 'claude') args.to = folder.id;
  try {
    // The escaped name reaches exactly this entry, whatever bytes its name is made of.
    await invoke('uninstall_skill', args);
  } catch (e) {
    const msg = document.createElement('div');
    msg.className = 'msg error';
    msg.setAttribute('role', 'alert');
    msg.textContent = t('Remove failed: ') + errorText(e);
    row.appendChild(msg);
    return;
  }
  const name = entryText(text(entry.name));
  const folderId = folder ? folder.id : 'claude';
  const afterReload = name === null ? [] : removedListeners.map((listener) => listener(name, folderId));
  const at = Array.from(installedEl.querySelectorAll('.entry')).indexOf(row);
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
