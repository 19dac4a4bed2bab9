// The skill list: the records a scan of the source folders found, as cards that can
// install, replace or remove each skill's link. The page makes one list
// (createSkillList) and wires its controls to the functions it returns; the list's
// state is its own. Its parts: which records show and the count (list_count.js), the
// cards on screen (list_view.js), and the scan (list_scan.js).
import { bindList } from './card_hooks.js';
import { whenEntryRemoved } from './installed_skills.js';
import { placeholder, text } from './page_parts.js';
import { settings } from './source_folders.js';
import { filteredSkills, renderCount } from './list_count.js';
import { holdsFocus, redrawCards, renderSkills } from './list_view.js';
import { refreshSkills, search, stopScan } from './list_scan.js';
import { t } from '../shared/i18n.js';

const OPENING_NOTE = t('Click Search to catalogue skills from your source folders.');

export function createSkillList() {
  const byId = (id) => document.getElementById(id);
  const list = {
    el: {
      skills: byId('skills'),
      filter: byId('filter'),
      installedOnly: byId('installed-only'),
      count: byId('count'),
      cost: byId('cost'),
      sort: byId('sort'),
    },
    skills: [],
    shown: [], // the records that pass the filter, in list order
    built: 0, // how many of `shown` have a card
    cards: new Map(), // record -> its card element
    // record -> the message shown on its card: { text, error, install }, `install` when it
    // speaks of the name's installation (a failed install or remove) rather than of the folder.
    notes: new Map(),
    searched: false, // the list shows the result of a search, not the opening note
    // While a refresh runs, its records gather here instead of on screen.
    quietRecords: null,
    listShown: false, // the list holds cards (not a placeholder)
    sentinel: null,
    observer: null,
    // The levels that the last scan searched when it passed over folders lying deeper, or 0.
    depthLimited: 0,
    scanning: null, // the token of the scan whose records the list takes, or null
    scanSerial: 0,
    listening: null, // the promise of the event subscription
    arrivalsPending: false, // a repaint for new records is asked for
  };

  const sameName = (skill) => list.skills.filter((k) => text(k.name) === text(skill.name));

  const setNote = (skill, textOrEmpty, error, install = false) => {
    if (textOrEmpty) list.notes.set(skill, { text: textOrEmpty, error: !!error, install });
    else list.notes.delete(skill);
  };

  // Once a name is installed, re-pointed or removed, what any of its cards said about
  // installing it no longer holds. Returns the cards of the name, for redrawing.
  const installChanged = (name) => {
    const records = list.skills.filter((k) => text(k.name) === text(name));
    for (const k of records) {
      const note = list.notes.get(k);
      if (note && note.install) list.notes.delete(k);
    }
    return records;
  };

  const redraw = (...args) => redrawCards(list, ...args);

  // A link removed in the installed section: the name's cards are no longer installed and
  // lose what they said about installing; they are redrawn once the section is read again.
  whenEntryRemoved((name, folderId) => {
    const affected = installChanged(name);
    if (folderId === 'claude') for (const k of affected) k.installed = false;
    return () => redraw(affected);
  });

  bindList({
    redraw, holdsFocus: (skill) => holdsFocus(list, skill), setNote, sameName, installChanged,
  });

  return {
    installChanged,
    filteredSkills: () => filteredSkills(list),
    renderCount: () => renderCount(list),
    renderSkills: () => renderSkills(list),
    search: () => search(list),
    stopScan: (reason) => stopScan(list, reason),
    refreshSkills: () => refreshSkills(list),

    // The folders to catalogue changed: the list is of the new set, at once; with no
    // folder left it goes back to the opening note.
    sourcesMoved() {
      stopScan(list);
      if (settings.sources.length > 0) {
        search(list);
        return;
      }
      list.skills = [];
      list.searched = false;
      list.notes.clear();
      list.listShown = false;
      list.el.skills.replaceChildren(placeholder(OPENING_NOTE));
      renderCount(list);
    },

    // Filtering applies to the list a search made; before the first search there is none.
    refilter() {
      list.el.sort.hidden = !list.el.installedOnly.checked;
      if (list.searched) renderSkills(list);
    },
  };
}
