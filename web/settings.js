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

// The status line speaks of the folder list ("add a folder first", a failed scan of
// the folders), so a change to the held list makes it stale.
function sourcesChanged() {
  setStatus('');
}

// A failed save is not reported: the held list keeps the change, the list on screen
// stays as it was, and the next successful save writes the held list.
async function removeFolder(path) {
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
  sourcesChanged();
  await saveAndShowSources();
}

// ---- The skill list -------------------------------------------------------------------
//
// A collection can hold thousands of skills, so the list builds cards only as they
// come into view: the first screen at once, more as the user scrolls near the end.
// Each built card is remembered by its record, so an Install or a Remove redraws just
// the cards of that name.

const BATCH = 40; // cards built per step; more than a screen's worth
const filterEl = document.getElementById('filter');
const installedOnlyEl = document.getElementById('installed-only');
const countEl = document.getElementById('count');
const installedEl = document.getElementById('installed');

let installedEntries = []; // what ~/.claude/skills holds, from list_installed_skills
let entryByName = new Map();
let shown = []; // the records that pass the filter, in list order
let built = 0; // how many of `shown` have a card
const cards = new Map(); // record -> its card element
// record -> the message shown on its card: { text, error, install }, `install` when it
// speaks of the name's installation (a failed install or remove) rather than of the folder.
const notes = new Map();
let searched = false; // the list shows the result of a search, not the opening note
let sentinel = null;
let observer = null;

function text(value) {
  return typeof value === 'string' ? value : value == null ? '' : String(value);
}

// The link of a record's name: 'own' when it leads to the record's own folder,
// 'other' when another folder holds the name, 'dangling' when it leads nowhere,
// 'blocked' when something that is not a link stands there, 'none' otherwise.
function cardState(skill) {
  if (skill.installed) return 'own';
  const entry = entryByName.get(text(skill.name));
  if (!entry) return 'none';
  if (entry.kind === 'dangling') return 'dangling';
  if (entry.kind === 'skill' || entry.kind === 'no-skill') return 'other';
  return 'blocked';
}

function matchesFilter(skill, needle) {
  if (needle === '') return true;
  if (skill.__hay === undefined) {
    skill.__hay = (text(skill.name) + '\n' + text(skill.description) + '\n' + text(skill.dir)).toLowerCase();
  }
  return skill.__hay.includes(needle);
}

function filteredSkills() {
  const needle = filterEl.value.trim().toLowerCase();
  const onlyInstalled = installedOnlyEl.checked;
  return skills.filter((k) => matchesFilter(k, needle) && (!onlyInstalled || k.installed));
}

const number = (n) => n.toLocaleString('en-US');

function countText() {
  const installed = skills.reduce((n, k) => n + (k.installed ? 1 : 0), 0);
  const total = number(skills.length) + (skills.length === 1 ? ' skill' : ' skills');
  const part = shown.length === skills.length ? total : number(shown.length) + ' of ' + total;
  return part + ' · ' + number(installed) + ' installed';
}

function renderCount() {
  countEl.textContent = skills.length === 0 ? '' : countText();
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
  skills = found.filter(isRecord);
  searched = true;
  notes.clear();
  await loadInstalled();
  renderSkills();
}

// Reads what the skills folder holds and shows it; a failure shows an empty section.
async function loadInstalled() {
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

// Builds the list from the top for the current filter.
function renderSkills() {
  if (observer) observer.disconnect();
  cards.clear();
  skillsEl.replaceChildren();
  shown = filteredSkills();
  built = 0;
  renderCount();
  if (skills.length === 0) {
    skillsEl.appendChild(placeholder('No skills found in the source folders.'));
    return;
  }
  if (shown.length === 0) {
    skillsEl.appendChild(placeholder('No skills match.'));
    return;
  }
  sentinel = document.createElement('div');
  sentinel.className = 'more';
  skillsEl.appendChild(sentinel);
  buildMore();
  if (typeof IntersectionObserver === 'function') {
    observer = new IntersectionObserver((seen) => {
      if (seen.some((e) => e.isIntersecting)) buildMore();
    }, { rootMargin: '600px 0px' });
    observer.observe(sentinel);
  }
}

// Builds the next batch of cards before the sentinel; takes the sentinel away at the end.
function buildMore() {
  if (!sentinel || !sentinel.isConnected) return;
  const end = Math.min(shown.length, built + BATCH);
  const batch = document.createDocumentFragment();
  for (; built < end; built++) batch.appendChild(buildCard(shown[built]));
  skillsEl.insertBefore(batch, sentinel);
  if (built >= shown.length) {
    if (observer) observer.disconnect();
    sentinel.remove();
  } else if (observer) {
    // Re-observing reports the sentinel again when it is still in reach.
    observer.unobserve(sentinel);
    observer.observe(sentinel);
  }
}

function buildCard(skill) {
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
  const tools = document.createElement('div');
  tools.className = 'tools';
  const openButton = button('Open', 'link');
  openButton.addEventListener('click', () => openSkill(skill));
  const showButton = button('Show in Files', 'link');
  showButton.addEventListener('click', () => showInFiles(skill));
  tools.append(openButton, showButton);
  info.append(name, desc, dir);

  const state = cardState(skill);
  const entry = entryByName.get(text(skill.name));
  if (state === 'other' || state === 'dangling' || state === 'blocked') {
    const held = document.createElement('div');
    held.className = 'held';
    held.textContent =
      state === 'other' ? 'The name “' + text(skill.name) + '” is installed from ' + text(entry.target)
        : state === 'dangling' ? 'The link “' + text(skill.name) + '” leads to a missing folder: ' + text(entry.target)
          : '“' + text(skill.name) + '” in ~/.claude/skills was installed by other means.';
    info.append(held);
  }
  info.append(tools);
  const note = notes.get(skill);
  if (note) {
    const msg = document.createElement('div');
    msg.className = 'msg' + (note.error ? ' error' : '');
    msg.setAttribute('role', note.error ? 'alert' : 'status');
    msg.textContent = note.text;
    info.append(msg);
  }

  const actions = document.createElement('div');
  actions.className = 'actions';
  if (state === 'own') {
    const badge = button('✓ Installed', 'btn small installed');
    badge.disabled = true;
    const remove = button('Remove', 'btn ghost small');
    remove.addEventListener('click', () => uninstall(skill));
    actions.append(badge, remove);
  } else if (state === 'other' || state === 'dangling') {
    const replace = button('Replace', 'btn small replace');
    replace.addEventListener('click', () => askReplace(skill, actions));
    actions.append(replace);
  } else if (state === 'none') {
    const add = button('Install', 'btn small');
    add.addEventListener('click', () => install(skill, add));
    actions.append(add);
  }

  const problems = problemsBadge(skill.problems);
  if (problems) actions.prepend(problems);
  card.append(info, actions);
  cards.set(skill, card);
  return card;
}

// Redraws the built cards of these records in place; the others stay as they are.
function redrawCards(records) {
  for (const skill of records) {
    const old = cards.get(skill);
    if (old) old.replaceWith(buildCard(skill));
  }
  renderCount();
}

const sameName = (skill) => skills.filter((k) => text(k.name) === text(skill.name));

function setNote(skill, textOrEmpty, error, install = false) {
  if (textOrEmpty) notes.set(skill, { text: textOrEmpty, error: !!error, install });
  else notes.delete(skill);
}

// Once a name is installed, re-pointed or removed, what any of its cards said about
// installing it no longer holds. Returns the cards of the name, for redrawing.
function installChanged(name) {
  const records = skills.filter((k) => text(k.name) === text(name));
  for (const k of records) {
    const note = notes.get(k);
    if (note && note.install) notes.delete(k);
  }
  return records;
}

// Asks on the card itself before a link held by another folder is re-pointed.
function askReplace(skill, actions) {
  const entry = entryByName.get(text(skill.name));
  const confirmBox = document.createElement('div');
  confirmBox.className = 'confirm';
  const question = document.createElement('span');
  question.textContent = 'Point “' + text(skill.name) + '” here instead of ' + text(entry && entry.target) + '?';
  const yes = button('Replace', 'btn small');
  const no = button('Cancel', 'btn ghost small');
  yes.addEventListener('click', () => install(skill, yes, true));
  no.addEventListener('click', () => redrawCards([skill]));
  confirmBox.append(question, yes, no);
  actions.replaceChildren(confirmBox);
}

async function install(skill, control, replace = false) {
  setStatus('');
  setNote(skill, '');
  control.disabled = true;
  control.textContent = replace ? 'Replacing…' : 'Installing…';
  const args = { dir: skill.dir, name: skill.name };
  if (replace) args.replace = true;
  try {
    await invoke('install_skill', args);
  } catch (e) {
    setNote(skill, 'Install failed: ' + errorText(e), true, true);
    await loadInstalled();
    redrawCards(sameName(skill));
    return;
  }
  // The name now leads here, and so to no other folder (a folder reached through two
  // roots is one record per way, all installed alike).
  for (const k of sameName(skill)) k.installed = k === skill || text(k.dir) === text(skill.dir);
  installChanged(skill.name);
  await loadInstalled();
  redrawCards(sameName(skill));
}

async function uninstall(skill) {
  setStatus('');
  setNote(skill, '');
  try {
    await invoke('uninstall_skill', { name: skill.name });
  } catch (e) {
    setNote(skill, 'Remove failed: ' + errorText(e), true, true);
    redrawCards([skill]);
    return;
  }
  for (const k of sameName(skill)) k.installed = false;
  installChanged(skill.name);
  await loadInstalled();
  redrawCards(sameName(skill));
}

async function openSkill(skill) {
  try {
    await invoke('open_skill', { dir: skill.dir });
  } catch (e) {
    setNote(skill, 'Open failed: ' + errorText(e), true);
    redrawCards([skill]);
  }
}

async function showInFiles(skill) {
  try {
    await invoke('show_in_files', { dir: skill.dir });
  } catch (e) {
    setNote(skill, 'Show in Files failed: ' + errorText(e), true);
    redrawCards([skill]);
  }
}

// ---- What ~/.claude/skills holds ------------------------------------------------------

const KIND_TEXT = {
  skill: 'link to a skill',
  dangling: 'link to a missing folder',
  'no-skill': 'link to a folder without SKILL.md',
  folder: 'folder installed by other means',
  other: 'file installed by other means',
};

function renderInstalled() {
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

async function removeEntry(entry, row) {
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

// The page's functions on `window`, for scripts that drive the page from outside.
Object.assign(window, {
  invoke, errorText, isRecord, withSourceList, setStatus, placeholder, button, load, save,
  renderSources, removeFolder, addFolder, sourcesChanged, search, text, renderSkills, install,
  uninstall, installChanged, cardState, filteredSkills, renderCount, loadInstalled,
  renderInstalled, openSkill, showInFiles, askReplace, removeEntry,
});

document.getElementById('add-folder').addEventListener('click', addFolder);
document.getElementById('search').addEventListener('click', search);
const refilter = () => {
  if (searched) renderSkills();
};
filterEl.addEventListener('input', refilter);
installedOnlyEl.addEventListener('change', refilter);
load();
loadInstalled();
