// Find Next and Find Previous: the match after (or before) the current one, shown
// where it is, and the focus given to a match. `find` is the dialog's search state
// (find_replace.js): `current` is the match the last step showed, `live` the search
// as typed, which a step of the user's own takes the place of.
import { editor } from '../state/document_state.js';
import { comparePlaces, findAll, patternError } from './find_scope.js';
import { clearShownMatch, showAllMatches, showMatch } from './find_marks.js';
import {
  frEl, frOptions, frSetStatus, queryUsable,
} from './find_fields.js';
import { t, tn, fill, countText } from '../../shared/i18n.js';

// Gives the focus to the match, selected: the field that holds it, or the editor with
// the match as its selection. A range that went stale as the document changed is
// looked up again at its place.
export function focusMatch(match) {
  if (match.field) {
    match.field.focus();
    match.field.setSelectionRange(match.start, match.end);
    return;
  }
  let range = match.range;
  if (!range || range.collapsed || !range.startContainer.isConnected) {
    const again = findAll(frEl('fr-find').value, frOptions())
      .find((m) => m.scope === match.scope && m.start === match.start);
    range = again ? again.range : null;
  }
  const editable = range && range.startContainer.parentElement.closest('[contenteditable="true"]');
  if (!editable) {
    editor.focus();
    return;
  }
  editable.focus({ preventScroll: true });
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  // The editor learns of a new selection from the document's selectionchange event,
  // which the engine sends later; meanwhile, just after the focus moved in, the editor
  // puts back the selection it still holds. Telling it now makes the match its own.
  document.dispatchEvent(new Event('selectionchange'));
}

// The match shown now, for what drives the page from outside: its scope and text.
export function currentMatch(find) {
  const { current } = find;
  if (!current) return null;
  const { scope, start, end } = current;
  const text = current.field ? current.field.value.slice(start, end) : String(current.range);
  return { scope, start, end, text };
}

// The matches of the query as typed, all marked and counted, none current yet.
export function showTypedQuery(find) {
  const query = frEl('fr-find').value;
  if (frEl('fr-dialog').hidden || !query || find.current || !queryUsable(query)) return;
  const all = findAll(query, frOptions());
  showAllMatches(all);
  frSetStatus(all.length ? fill(tn('{count} match', '{count} matches', all.length), { count: countText(all.length) }) : t('No matches'));
}

// Shows the match after the current one (before it, `backwards`), wrapping around at
// either end; returns its number and the number of matches, or null when none.
function stepTo(find, query, backwards) {
  const all = findAll(query, frOptions());
  if (!all.length) {
    find.current = null;
    clearShownMatch();
    return null;
  }
  const { current } = find;
  let i;
  if (!current) {
    i = backwards ? all.length - 1 : 0;
  } else if (backwards) {
    i = all.findLastIndex((m) => comparePlaces(m, current) < 0);
    if (i < 0) i = all.length - 1;
  } else {
    i = all.findIndex((m) => comparePlaces(m, current) > 0);
    if (i < 0) i = 0;
  }
  find.current = all[i];
  showMatch(all, find.current);
  return { number: i + 1, count: all.length };
}

// The page search: shows the next match of `query` in the scope; whether there is one.
export function findInDocument(find, query) {
  return !!query && !patternError(query, frOptions()) && stepTo(find, query, false) !== null;
}

// Find Next or Find Previous: the match and "3 of 12", or "No matches". Returns
// whether a match is shown.
export function findStep(find, backwards) {
  find.live.cancel();
  const query = frEl('fr-find').value;
  if (!query) return false;
  if (!queryUsable(query)) {
    find.current = null;
    clearShownMatch();
    return false;
  }
  const found = stepTo(find, query, backwards);
  frSetStatus(found ? fill(t('{number} of {count}'), { number: countText(found.number), count: countText(found.count) }) : t('No matches'));
  return !!found;
}
