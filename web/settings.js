// The settings window: skill source folders, the skill catalogue and installing
// skills into ~/.claude/skills. Everything goes through the page bridge; without it
// the page still loads, with an empty folder list.
import { dialogOpen, invoke } from './shared/bridge_client.js';
import { problemsBadge } from './shared/skill_badge.js';

let settings = { sources: [] };
let skills = [];

const sourcesEl = document.getElementById('sources');
const skillsEl = document.getElementById('skills');
const statusEl = document.getElementById('status');

// The bridge rejects with the command's error text; anything else is made readable.
function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function withSourceList(record) {
  const held = isRecord(record) ? Object.assign({}, record) : {};
  if (!Array.isArray(held.sources)) held.sources = [];
  return held;
}

function setStatus(text) {
  statusEl.textContent = text || '';
}

function placeholder(text) {
  const div = document.createElement('div');
  div.className = 'empty';
  div.textContent = text;
  return div;
}

function button(label, className) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = className;
  b.textContent = label;
  return b;
}

async function load() {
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
async function save() {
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

function renderSources() {
  sourcesEl.replaceChildren();
  if (settings.sources.length === 0) {
    sourcesEl.appendChild(placeholder('No folders yet — add one below.'));
    return;
  }
  for (const path of settings.sources) {
    const item = document.createElement('div');
    item.className = 'source';
    const text = document.createElement('span');
    text.className = 'path';
    text.textContent = path;
    const remove = button('×', 'x');
    remove.title = 'Remove';
    remove.addEventListener('click', () => removeFolder(path));
    item.append(text, remove);
    sourcesEl.appendChild(item);
  }
}

// A failed save is not reported: the held list keeps the change, the list on screen
// stays as it was, and the next successful save writes the held list.
async function removeFolder(path) {
  const at = settings.sources.indexOf(path);
  if (at >= 0) settings.sources.splice(at, 1);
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

async function addFolder() {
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
  await saveAndShowSources();
}

async function search() {
  setStatus('');
  if (settings.sources.length === 0) {
    setStatus('Add at least one source folder first.');
    return;
  }
  skillsEl.replaceChildren(placeholder('Searching…'));
  let found;
  try {
    found = await invoke('scan_skills', { roots: settings.sources.slice() });
    if (!Array.isArray(found)) found = [];
  } catch (e) {
    setStatus('Scan failed: ' + errorText(e));
    found = [];
  }
  skills = found;
  renderSkills();
}

function text(value) {
  return typeof value === 'string' ? value : value == null ? '' : String(value);
}

function renderSkills() {
  skillsEl.replaceChildren();
  if (skills.length === 0) {
    skillsEl.appendChild(placeholder('No skills found in the source folders.'));
    return;
  }
  for (const skill of skills) {
    const card = document.createElement('div');
    card.className = 'skill';

    const info = document.createElement('div');
    info.className = 'info';
    const name = document.createElement('div');
    name.className = 'name';
    name.textContent = text(skill.name);
    const desc = document.createElement('div');
    desc.className = 'desc';
    desc.textContent = text(skill.description) || '(no description)';
    const dir = document.createElement('div');
    dir.className = 'dir';
    dir.textContent = text(skill.dir);
    info.append(name, desc, dir);

    const actions = document.createElement('div');
    actions.className = 'actions';
    if (skill.installed) {
      const badge = button('✓ Installed', 'btn small installed');
      badge.disabled = true;
      const remove = button('Remove', 'btn ghost small');
      remove.addEventListener('click', () => uninstall(skill));
      actions.append(badge, remove);
    } else {
      const add = button('Install', 'btn small');
      add.addEventListener('click', () => install(skill, add));
      actions.append(add);
    }

    const badge = problemsBadge(skill.problems);
    if (badge) actions.prepend(badge);
    card.append(info, actions);
    skillsEl.appendChild(card);
  }
}

async function install(skill, control) {
  setStatus('');
  control.disabled = true;
  control.textContent = 'Installing…';
  try {
    await invoke('install_skill', { dir: skill.dir, name: skill.name });
  } catch (e) {
    setStatus('Install failed: ' + errorText(e));
    control.disabled = false;
    control.textContent = 'Install';
    return;
  }
  skill.installed = true;
  renderSkills();
}

async function uninstall(skill) {
  setStatus('');
  try {
    await invoke('uninstall_skill', { name: skill.name });
  } catch (e) {
    setStatus('Remove failed: ' + errorText(e));
    return;
  }
  skill.installed = false;
  renderSkills();
}

// The page's functions on `window`, for scripts that drive the page from outside.
Object.assign(window, {
  invoke, errorText, isRecord, withSourceList, setStatus, placeholder, button, load, save,
  renderSources, removeFolder, addFolder, search, text, renderSkills, install, uninstall,
});

document.getElementById('add-folder').addEventListener('click', addFolder);
document.getElementById('search').addEventListener('click', search);
load();
