// The skills folders PenRook installs into: Claude Code's ~/.claude/skills, the shared
// ~/.agents/skills and the project folders the user added; which of them one click
// installs into; and the listing budget the cost lines measure against.
import { dialogOpen, invoke } from '../shared/bridge_client.js';
import { button, errorText, isRecord, placeholder, text } from './page_parts.js';
import { fill, t } from '../shared/i18n.js';

const foldersEl = document.getElementById('skill-folders');
const budgetEl = document.getElementById('listing-budget');
const folderStatusEl = document.getElementById('folder-status');

// Without the native list (an older bridge, or none) the one folder is Claude Code's.
const CLAUDE_ONLY = [{ id: 'claude', path: '~/.claude/skills', agents: ['Claude Code'], exists: true, default: true }];

export let folders = CLAUDE_ONLY;
export let listingBudget = 8000;
const changeListeners = [];
// Extra lines each folder shows (its cost line), from whoever knows them.
let folderNotes = () => '';

export const folderById = (id) => folders.find((f) => f.id === id);

/// The folders Install on a card installs into; Claude Code's when none is chosen.
export function defaultFolders() {
  const chosen = folders.filter((f) => f.default);
  return chosen.length ? chosen : folders.slice(0, 1);
}

/// "Claude Code", "Codex, Cursor, …", or "Project folder" when no agent is known.
export function agentsLabel(folder) {
  return folder.agents.length ? folder.agents.join(', ') : t('Project folder');
}

/// How messages name a folder.
export function folderName(folder) {
  if (folder.id === 'claude') return '~/.claude/skills';
  if (folder.id === 'agents') return '~/.agents/skills';
  return folder.path;
}

/// Two folders that one agent reads both of; a folder read by no known agent might be
/// read by any.
export function shareAnAgent(a, b) {
  if (a.id === b.id || a.agents.length === 0 || b.agents.length === 0) return true;
  return a.agents.some((name) => b.agents.includes(name));
}

export function whenFoldersChange(listener) {
  changeListeners.push(listener);
}

export function setFolderNotes(notes) {
  folderNotes = notes;
}

function take(list) {
  const good = Array.isArray(list) ? list.filter((f) => isRecord(f) && typeof f.id === 'string') : [];
  folders = good.length ? good.map((f) => ({
    id: f.id, path: text(f.path), agents: Array.isArray(f.agents) ? f.agents.map(text) : [], exists: !!f.exists, default: !!f.default,
  })) : CLAUDE_ONLY;
}

export async function loadFolders() {
  let list = null;
  try {
    list = await invoke('list_skill_folders');
  } catch (e) {
    list = null;
  }
  take(list);
  try {
    const budget = await invoke('get_listing_budget');
    if (Number.isInteger(budget) && budget > 0) listingBudget = budget;
  } catch (e) {
    // the default budget stands
  }
  if (budgetEl) budgetEl.value = String(listingBudget);
  renderFolders();
}

export function renderFolders() {
  if (!foldersEl) return;
  foldersEl.replaceChildren();
  for (const folder of folders) {
    const row = document.createElement('div');
    row.className = 'skill-folder';
    row.setAttribute('role', 'listitem');
    const who = document.createElement('span');
    who.className = 'agents';
    who.textContent = agentsLabel(folder);
    const where = document.createElement('span');
    where.className = 'path';
    where.textContent = folder.path + (folder.exists ? '' : t(' (made on the first install)'));
    const pick = document.createElement('label');
    pick.className = 'toggle';
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = folder.default;
    box.setAttribute('aria-label', fill(t('Install into {folder} by default'), { folder: folderName(folder) }));
    box.addEventListener('change', () => setDefault(folder, box.checked));
    pick.append(box, ' ' + t('By default'));
    row.append(who, where);
    // With one folder there is nothing to choose.
    if (folders.length > 1) row.append(pick);
    if (folder.id !== 'claude' && folder.id !== 'agents') {
      const remove = button('×', 'x', fill(t('Remove {path} from the list'), { path: folder.path }));
      remove.title = t('Remove from the list (its content stays)');
      remove.addEventListener('click', () => removeFolder(folder));
      row.append(remove);
    }
    const note = folderNotes(folder);
    if (note) {
      const line = document.createElement('div');
      line.className = 'budget';
      line.textContent = note;
      row.append(line);
    }
    foldersEl.appendChild(row);
  }
  if (folders.length === 0) foldersEl.appendChild(placeholder(t('No skills folders.')));
}

function setFolderStatus(message) {
  if (folderStatusEl) folderStatusEl.textContent = message || '';
}

async function changed() {
  renderFolders();
  for (const listener of changeListeners) await listener();
}

async function setDefault(folder, on) {
  folder.default = on;
  const ids = folders.filter((f) => f.default).map((f) => f.id);
  try {
    await invoke('set_default_skill_folders', { ids });
  } catch (e) {
    setFolderStatus(t('Could not keep the choice: ') + errorText(e));
  }
  await changed();
}

export async function addSkillFolder() {
  setFolderStatus('');
  let chosen = null;
  try {
    chosen = await dialogOpen({ directory: true, multiple: false });
  } catch (e) {
    return; // no dialog without the bridge
  }
  const path = typeof chosen === 'string' ? chosen : isRecord(chosen) ? chosen.path : null;
  if (!path) return;
  try {
    take(await invoke('add_skill_folder', { path }));
  } catch (e) {
    setFolderStatus(t('Add failed: ') + errorText(e));
    return;
  }
  await changed();
}

export async function removeFolder(folder) {
  setFolderStatus('');
  try {
    await invoke('remove_skill_folder', { path: folder.path });
  } catch (e) {
    setFolderStatus(t('Remove failed: ') + errorText(e));
    return;
  }
  folders = folders.filter((f) => f !== folder);
  await changed();
}

export async function setBudget() {
  const value = Number(budgetEl.value);
  if (!Number.isInteger(value) || value < 1) {
    budgetEl.value = String(listingBudget);
    return;
  }
  listingBudget = value;
  try {
    await invoke('set_listing_budget', { budget: value });
  } catch (e) {
    setFolderStatus(t('Could not keep the budget: ') + errorText(e));
  }
  renderFolders();
}
