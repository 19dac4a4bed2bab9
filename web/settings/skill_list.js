// The skill list: the records a scan of the source folders found, as cards that can
// install, replace or remove each skill's link.
import { invoke, listen } from '../shared/bridge_client.js';
import { problemsBadge } from '../shared/skill_badge.js';
import { bindList } from './card_hooks.js';
import { openSkill, showInFiles } from './card_tools.js';
import { loadInstalled, whenEntryRemoved } from './installed_skills.js';
import { cardFor } from './skill_card.js';
import { errorText, isRecord, placeholder, setStatus, text } from './page_parts.js';
import { byCost, installedCostText } from './skill_cost.js';
import { byName, mergeSorted } from './skill_order.js';
import { settings } from './source_folders.js';
import { fill, formatCount, t, tn } from '../shared/i18n.js';

const skillsEl = document.getElementById('skills');
const OPENING_NOTE = t('Click Search to catalogue skills from your source folders.');

let skills = [];

// A collection can hold thousands of skills, so the list builds cards only as they
// come into view: the first screen at once, more as the user scrolls near the end.
// Each built card is remembered by its record, so an Install or a Remove redraws just
// the cards of that name.

const BATCH = 40; // cards built per step; more than a screen's worth
const filterEl = document.getElementById('filter');
const installedOnlyEl = document.getElementById('installed-only');
const countEl = document.getElementById('count');
const costEl = document.getElementById('cost');
const sortEl = document.getElementById('sort');
let shown = []; // the records that pass the filter, in list order
let built = 0; // how many of `shown` have a card
const cards = new Map(); // record -> its card element
// record -> the message shown on its card: { text, error, install }, `install` when it
// speaks of the name's installation (a failed install or remove) rather than of the folder.
const notes = new Map();
let searched = false; // the list shows the result of a search, not the opening note
// While a refresh runs, its records gather here instead of on screen.
let quietRecords = null;
let listShown = false; // the list holds cards (not a placeholder)
let sentinel = null;
let observer = null;

function matchesFilter(skill, needle) {
  if (needle === '') return true;
  if (skill.__hay === undefined) {
    skill.__hay = (text(skill.name) + '\n' + text(skill.description) + '\n' + text(skill.dir)).toLowerCase();
  }
  return skill.__hay.includes(needle);
}

// The records the list shows: those that pass the filter; with "Installed only", the
// installed ones, by cost when that order is chosen.
export function filteredSkills() {
  const needle = filterEl.value.trim().toLowerCase();
  const onlyInstalled = installedOnlyEl.checked;
  const passing = skills.filter((k) => matchesFilter(k, needle) && (!onlyInstalled || k.installed));
  return onlyInstalled && sortEl.value === 'cost' ? byCost(passing) : passing;
}

const number = formatCount;

// The levels that the last scan searched when it passed over folders lying deeper, or 0.
let depthLimited = 0;

function countText() {
  const installed = skills.reduce((n, k) => n + (k.installed ? 1 : 0), 0);
  const total = fill(tn('{count} skill', '{count} skills', skills.length), { count: number(skills.length) });
  const part = shown.length === skills.length ? total
    : fill(t('{shown} of {total}'), { shown: number(shown.length), total });
  const deep = depthLimited
    ? fill(tn(' · folders more than {count} level down were not searched', ' · folders more than {count} levels down were not searched',
      depthLimited), { count: depthLimited }) : '';
  return part + ' · ' + fill(tn('{count} installed', '{count} installed', installed), { count: number(installed) }) + deep;
}

export function renderCount() {
  if (scanning && !quietRecords) {
    countEl.textContent = fill(tn('Scanning… {count} skill so far', 'Scanning… {count} skills so far', skills.length), { count: number(skills.length) });
  } else {
    countEl.textContent = skills.length === 0 ? '' : countText();
  }
  costEl.textContent = installedCostText(skills);
}

// ---- The scan: records as they come ---------------------------------------------------
// The native part sends a streamed scan's records as "skill-scan" events, each batch in
// the order of its walk, and answers the call once the scan has ended. The page keeps
// its list sorted as the one-answer scan sorts (by the lower-case name, by code point;
// equal names in the order found), so the finished list is that answer. A bridge that
// answers with the whole list at once is taken at its word.

let scanning = null; // the token of the scan whose records the list takes, or null
let scanSerial = 0;
let listening = null; // the promise of the event subscription
let arrivalsPending = false; // a repaint for new records is asked for

function onScanBatch(message) {
  const payload = message && message.payload;
  if (!scanning || !isRecord(payload) || payload.stream !== scanning || !Array.isArray(payload.skills)) return;
  const batch = payload.skills.filter(isRecord).sort(byName);
  if (quietRecords) {
    quietRecords = mergeSorted(quietRecords, batch);
    return;
  }
  skills = mergeSorted(skills, batch);
  // One repaint per frame however many batches arrive in it.
  if (!arrivalsPending) {
    arrivalsPending = true;
    requestAnimationFrame(() => {
      arrivalsPending = false;
      showArrivals();
    });
  }
}

function listenToScans() {
  if (!listening) listening = listen('skill-scan', onScanBatch);
  return listening;
}

// Makes a new scan the list's: its records carry `token`. A scan that runs meanwhile is
// cancelled by the native part when this one starts, and its late records no longer
// match; a stop or a later scan makes this one's stale the same way.
function takeScan() {
  scanning = 'scan-' + ++scanSerial;
  return scanning;
}

const scanFolders = (token) => invoke('scan_skills', { roots: settings.sources.slice(), stream: token });

/// Stops the running scan and says why: the records that came stay, no more come.
export function stopScan(reason) {
  if (!scanning) return;
  scanning = null;
  quietRecords = null;
  invoke('cancel_skill_scan', {}).catch(() => {});
  if (reason) setStatus(reason);
  if (listShown) showArrivals();
  else renderSkills();
}

export async function search() {
  setStatus('');
  if (settings.sources.length === 0) {
    setStatus(t('Add at least one source folder first.'));
    return;
  }
  const token = takeScan();
  quietRecords = null;
  depthLimited = 0;
  skills = [];
  searched = true;
  notes.clear();
  skillsEl.replaceChildren(placeholder(t('Searching…')));
  listShown = false;
  renderCount();
  // Cards show the state of their name's link from the first one on.
  await Promise.all([loadInstalled(), listenToScans()]);
  if (scanning !== token) return;
  let answer;
  try {
    answer = await scanFolders(token);
  } catch (e) {
    if (scanning !== token) return;
    setStatus(t('Scan failed: ') + errorText(e));
    answer = [];
  }
  if (scanning !== token) return; // stopped, or replaced by a later search
  scanning = null;
  depthLimited = isRecord(answer) && answer.depth_limited === true ? Number(answer.depth_limit) || 0 : 0;
  if (Array.isArray(answer)) {
    skills = answer.filter(isRecord);
    renderSkills();
  } else if (listShown) {
    showArrivals(); // the cards built during the scan stay, an install in progress too
  } else {
    renderSkills();
  }
}

// Puts the records that came since the last repaint on screen. Cards already built
// stay as they are (a running install keeps its button), new ones go where they sort.
function showArrivals() {
  if (!searched) return;
  if (!listShown) {
    renderSkills();
    return;
  }
  shown = filteredSkills();
  if (shown.length === 0) {
    renderSkills();
    return;
  }
  const target = Math.min(shown.length, Math.max(built, BATCH));
  const keep = new Set();
  let at = skillsEl.firstChild;
  for (let i = 0; i < target; i++) {
    const skill = shown[i];
    keep.add(skill);
    const card = cards.get(skill) || buildCard(skill);
    if (at === card) at = at.nextSibling;
    else skillsEl.insertBefore(card, at);
  }
  // Cards pushed past the built part go; they are built again when scrolled to.
  for (const [skill, card] of cards) {
    if (!keep.has(skill)) {
      card.remove();
      cards.delete(skill);
    }
  }
  built = target;
  if (built < shown.length) followSentinel();
  renderCount();
}

// Builds the list from the top for the current filter.
export function renderSkills() {
  if (observer) observer.disconnect();
  cards.clear();
  skillsEl.replaceChildren();
  shown = filteredSkills();
  built = 0;
  listShown = false;
  renderCount();
  if (skills.length === 0) {
    skillsEl.appendChild(placeholder(scanning ? t('Searching…') : t('No skills found in the source folders.')));
    return;
  }
  if (shown.length === 0) {
    skillsEl.appendChild(placeholder(t('No skills match.')));
    return;
  }
  listShown = true;
  sentinel = null;
  followSentinel();
  buildMore();
}

// Puts the sentinel after the cards and watches it, so that scrolling near the end
// builds more.
function followSentinel() {
  if (!sentinel) {
    sentinel = document.createElement('div');
    sentinel.className = 'more';
    sentinel.setAttribute('aria-hidden', 'true');
  }
  if (sentinel.isConnected) return;
  skillsEl.appendChild(sentinel);
  if (typeof IntersectionObserver === 'function') {
    if (!observer) {
      observer = new IntersectionObserver((seen) => {
        if (seen.some((e) => e.isIntersecting)) buildMore();
      }, { rootMargin: '600px 0px' });
    }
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
  const card = cardFor(skill, notes.get(skill), { openSkill, showInFiles });
  cards.set(skill, card);
  return card;
}

// Whether the keyboard is on this record's card.
const holdsFocus = (skill) => {
  const card = cards.get(skill);
  return !!card && card.contains(document.activeElement);
};

// Redraws the built cards of these records in place; the others stay as they are. The
// card that had the keyboard (`focused`: its record) hands it on to its new actions,
// so a keyboard user goes on from where the button was (or to the control `label`
// names, when an action says what took its place).
export function redrawCards(records, focused = records.find(holdsFocus), label = undefined) {
  const at = focused ? shown.indexOf(focused) : -1;
  const was = label || (document.activeElement && document.activeElement.getAttribute('aria-label'));
  for (const skill of records) {
    const old = cards.get(skill);
    if (old) old.replaceWith(buildCard(skill));
  }
  // "Installed only" lists installed skills: one removed leaves the list.
  if (installedOnlyEl.checked && records.some((k) => !k.installed)) showArrivals();
  renderCount();
  if (focused) focusCard(cards.get(focused) || cardAt(at), was);
}

function cardAt(index) {
  const all = skillsEl.querySelectorAll('.skill');
  return index < 0 ? null : all[Math.min(index, all.length - 1)] || null;
}

// The same control where the card still has it (Open, Show in Files), else its first action.
function focusCard(card, label) {
  const same = card && label && Array.from(card.querySelectorAll('button')).find((b) => b.getAttribute('aria-label') === label);
  const target = card && (same || card.querySelector('.actions button:not(:disabled)') || card.querySelector('button'));
  if (target) target.focus();
  else skillsEl.focus();
}

const sameName = (skill) => skills.filter((k) => text(k.name) === text(skill.name));

function setNote(skill, textOrEmpty, error, install = false) {
  if (textOrEmpty) notes.set(skill, { text: textOrEmpty, error: !!error, install });
  else notes.delete(skill);
}

// Once a name is installed, re-pointed or removed, what any of its cards said about
// installing it no longer holds. Returns the cards of the name, for redrawing.
export function installChanged(name) {
  const records = skills.filter((k) => text(k.name) === text(name));
  for (const k of records) {
    const note = notes.get(k);
    if (note && note.install) notes.delete(k);
  }
  return records;
}

// A link removed in the installed section: the name's cards are no longer installed and
// lose what they said about installing; they are redrawn once the section is read again.
whenEntryRemoved((name, folderId) => {
  const affected = installChanged(name);
  if (folderId === 'claude') for (const k of affected) k.installed = false;
  return () => redrawCards(affected);
});

bindList({ redraw: redrawCards, holdsFocus, setNote, sameName, installChanged });

// Catalogues the folders again without taking the list away meanwhile: the cards stay
// as they are until the whole new answer is in, then the list is redrawn from it where
// the user was, each card keeping what it said. Before any list is shown, or while a
// Search runs, it is a plain Search.
export async function refreshSkills() {
  if (settings.sources.length === 0) return;
  if (!searched || scanning) {
    await search();
    return;
  }
  const token = takeScan();
  quietRecords = [];
  let answer;
  try {
    await listenToScans();
    answer = await scanFolders(token);
  } catch (e) {
    answer = null; // the list shown stays; the next change or Search tries again
  }
  if (scanning !== token) return;
  scanning = null;
  const fresh = Array.isArray(answer) ? answer.filter(isRecord) : answer ? quietRecords : null;
  quietRecords = null;
  if (!fresh) return;
  const said = new Map();
  for (const [k, note] of notes) said.set(recordKey(k), note);
  notes.clear();
  for (const k of fresh) if (said.has(recordKey(k))) notes.set(k, said.get(recordKey(k)));
  skills = fresh;
  await loadInstalled();
  const scroller = document.scrollingElement;
  const top = scroller ? scroller.scrollTop : 0;
  renderSkills();
  if (scroller) scroller.scrollTop = top;
}

const recordKey = (skill) => text(skill.dir) + '\u0000' + text(skill.name);

// The folders to catalogue changed: the list is of the new set, at once; with no
// folder left it goes back to the opening note.
export function sourcesMoved() {
  stopScan();
  if (settings.sources.length > 0) {
    search();
    return;
  }
  skills = [];
  searched = false;
  notes.clear();
  listShown = false;
  skillsEl.replaceChildren(placeholder(OPENING_NOTE));
  renderCount();
}

// Filtering applies to the list a search made; before the first search there is none.
export function refilter() {
  sortEl.hidden = !installedOnlyEl.checked;
  if (searched) renderSkills();
}
