// The skill source folders: the `sources` list of the settings record, shown, added to
// and removed from.
import { dialogOpen, invoke } from '../shared/bridge_client.js';
import { button, isRecord, placeholder, setStatus, showPath } from './page_parts.js';
import { t, fill } from '../shared/i18n.js';

const sourcesEl = document.getElementById('sources');

export let settings = { sources: [] };

export function withSourceList(record) {
  const held = isRecord(record) ? Object.assign({}, record) : {};
  if (!Array.isArray(held.sources)) held.sources = [];
  return held;
}

export async function load() {
  try {
    settings = withSourceList(await invoke('get_settings'));
  } catch (e) {
    settings = { sources: [] };
  }
  renderSources();
}

// set_settings replaces the whole stored record, and the editor window or the menu
// may have changed `recent` or `show_frontmatter` since this page loaded. So the
// stored record is read again first and only its `sources` is replaced; the held
// record stands in when that read fails.
export async function save() {
  let base = settings;
  try {
    const stored = await invoke('get_settings');
    if (isRecord(stored)) base = stored;
  } catch (e) {
    // keep the held record
  }
  settings = Object.assign({}, base, { sources: settings.sources });
  await invoke('set_settings', { settings: Object.assign({}, settings, { sources: settings.sources.slice() }) });
}

export function renderSources() {
  sourcesEl.replaceChildren();
  if (settings.sources.length === 0) {
    sourcesEl.appendChild(placeholder(t('No folders yet — add one below.')));
    return;
  }
  for (const path of settings.sources) {
    const item = document.createElement('div');
    item.className = 'source';
    item.setAttribute('role', 'listitem');
    const shownPath = document.createElement('span');
    shownPath.className = 'path';
    showPath(shownPath, path);
    const remove = button('×', 'x', fill(t('Remove {name}'), { name: path }));
    remove.title = t('Remove');
    remove.addEventListener('click', () => removeFolder(path));
    item.append(shownPath, remove);
    sourcesEl.appendChild(item);
  }
}

// The status line speaks of the folder list ("add a folder first", a failed scan of
// the folders), so a change to the held list makes it stale.
const changeListeners = [];

export function sourcesChanged() {
  setStatus('');
  for (const listener of changeListeners) listener();
}

// Runs `listener` whenever the held folder list changes.
export function whenSourcesChange(listener) {
  changeListeners.push(listener);
}

// A failed save is not reported: the held list keeps the change, the list on screen
// stays as it was, and the next successful save writes the held list.
export async function removeFolder(path) {
  const at = settings.sources.indexOf(path);
  if (at >= 0) {
    settings.sources.splice(at, 1);
    sourcesChanged();
  }
  await saveAndShowSources();
}

// Saves the folder list and shows it; after a failed save the list shown stays as it was.
async function saveAndShowSources() {
  try {
    await save();
  } catch (e) {
    return;
  }
  renderSources();
}

export async function addFolder() {
  let chosen;
  try {
    chosen = await dialogOpen({ directory: true, multiple: false });
  } catch (e) {
    return;
  }
  const path = typeof chosen === 'string' ? chosen : chosen && chosen.path;
  if (typeof path !== 'string' || path === '') return;
  if (settings.sources.includes(path)) return;
  settings.sources.push(path);
  sourcesChanged();
  await saveAndShowSources();
}
