// The skill list on screen. A collection can hold thousands of skills, so the list
// builds cards only as they come into view: the first screen at once, more as the user
// scrolls near the end. Each built card is remembered by its record, so an Install or
// a Remove redraws just the cards of that name. `list` is the list's state
// (skill_list.js).
import { openSkill, showInFiles } from './card_tools.js';
import { cardFor } from './skill_card.js';
import { placeholder } from './page_parts.js';
import { filteredSkills, renderCount } from './list_count.js';
import { t } from '../shared/i18n.js';

const BATCH = 40; // cards built per step; more than a screen's worth

function buildCard(list, skill) {
  const card = cardFor(skill, list.notes.get(skill), { openSkill, showInFiles });
  list.cards.set(skill, card);
  return card;
}

// Puts the records that came since the last repaint on screen. Cards already built
// stay as they are (a running install keeps its button), new ones go where they sort.
export function showArrivals(list) {
  if (!list.searched) return;
  if (!list.listShown) {
    renderSkills(list);
    return;
  }
  const { cards, el } = list;
  const shown = list.shown = filteredSkills(list);
  if (shown.length === 0) {
    renderSkills(list);
    return;
  }
  const target = Math.min(shown.length, Math.max(list.built, BATCH));
  const keep = new Set();
  let at = el.skills.firstChild;
  for (let i = 0; i < target; i++) {
    const skill = shown[i];
    keep.add(skill);
    const card = cards.get(skill) || buildCard(list, skill);
    if (at === card) at = at.nextSibling;
    else el.skills.insertBefore(card, at);
  }
  // Cards pushed past the built part go; they are built again when scrolled to.
  for (const [skill, card] of cards) {
    if (!keep.has(skill)) {
      card.remove();
      cards.delete(skill);
    }
  }
  list.built = target;
  if (list.built < shown.length) followSentinel(list);
  renderCount(list);
}

// Builds the list from the top for the current filter.
export function renderSkills(list) {
  const { el } = list;
  if (list.observer) list.observer.disconnect();
  list.cards.clear();
  el.skills.replaceChildren();
  list.shown = filteredSkills(list);
  list.built = 0;
  list.listShown = false;
  renderCount(list);
  if (list.skills.length === 0) {
    el.skills.appendChild(placeholder(list.scanning ? t('Searching…') : t('No skills found in the source folders.')));
    return;
  }
  if (list.shown.length === 0) {
    el.skills.appendChild(placeholder(t('No skills match.')));
    return;
  }
  list.listShown = true;
  list.sentinel = null;
  followSentinel(list);
  buildMore(list);
}

// Puts the sentinel after the cards and watches it, so that scrolling near the end
// builds more.
function followSentinel(list) {
  if (!list.sentinel) {
    list.sentinel = document.createElement('div');
    list.sentinel.className = 'more';
    list.sentinel.setAttribute('aria-hidden', 'true');
  }
  const { sentinel } = list;
  if (sentinel.isConnected) return;
  list.el.skills.appendChild(sentinel);
  if (typeof IntersectionObserver === 'function') {
    if (!list.observer) {
      list.observer = new IntersectionObserver((seen) => {
        if (seen.some((e) => e.isIntersecting)) buildMore(list);
      }, { rootMargin: '600px 0px' });
    }
    list.observer.observe(sentinel);
  }
}

// Builds the next batch of cards before the sentinel; takes the sentinel away at the end.
function buildMore(list) {
  const { sentinel, shown, observer } = list;
  if (!sentinel || !sentinel.isConnected) return;
  const end = Math.min(shown.length, list.built + BATCH);
  const batch = document.createDocumentFragment();
  for (; list.built < end; list.built++) batch.appendChild(buildCard(list, shown[list.built]));
  list.el.skills.insertBefore(batch, sentinel);
  if (list.built >= shown.length) {
    if (observer) observer.disconnect();
    sentinel.remove();
  } else if (observer) {
    // Re-observing reports the sentinel again when it is still in reach.
    observer.unobserve(sentinel);
    observer.observe(sentinel);
  }
}

// Whether the keyboard is on this record's card.
export function holdsFocus(list, skill) {
  const card = list.cards.get(skill);
  return !!card && card.contains(document.activeElement);
}

// Redraws the built cards of these records in place; the others stay as they are. The
// card that had the keyboard (`focused`: its record) hands it on to its new actions,
// so a keyboard user goes on from where the button was (or to the control `label`
// names, when an action says what took its place).
export function redrawCards(list, records, focused = records.find((k) => holdsFocus(list, k)), label = undefined) {
  const at = focused ? list.shown.indexOf(focused) : -1;
  const was = label || (document.activeElement && document.activeElement.getAttribute('aria-label'));
  for (const skill of records) {
    const old = list.cards.get(skill);
    if (old) old.replaceWith(buildCard(list, skill));
  }
  // "Installed only" lists installed skills: one removed leaves the list.
  if (list.el.installedOnly.checked && records.some((k) => !k.installed)) showArrivals(list);
  renderCount(list);
  if (focused) focusCard(list, list.cards.get(focused) || cardAt(list, at), was);
}

function cardAt(list, index) {
  const all = list.el.skills.querySelectorAll('.skill');
  return index < 0 ? null : all[Math.min(index, all.length - 1)] || null;
}

// The same control where the card still has it (Open, Show in Files), else its first action.
function focusCard(list, card, label) {
  const same = card && label && Array.from(card.querySelectorAll('button')).find((b) => b.getAttribute('aria-label') === label);
  const target = card && (same || card.querySelector('.actions button:not(:disabled)') || card.querySelector('button'));
  if (target) target.focus();
  else list.el.skills.focus();
}
