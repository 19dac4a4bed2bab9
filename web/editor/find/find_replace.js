// The find and replace dialog (#fr-dialog). Both halves look through one scope
// (find_scope.js): the details bar's fields and the body. Find Next and Find Previous
// search the text as the page shows it and mark the match where it is while the
// keyboard focus stays in the dialog, so that no key meant for the dialog ever edits
// the document or the bar; Escape takes the focus to the match. Replace and Replace
// All edit the fields' values and the body's Markdown source, from a cursor of their
// own (frScope, frIndex).
import { editor, setDirty } from '../state/document_state.js';
import { updateTitle, updateWordCount } from '../view/editor_view.js';
import { wireFieldUndo } from '../view/field_undo.js';
import {
  comparePlaces, expandReplacement, findAll, matchesIn, patternError, queryPattern,
} from './find_scope.js';
import { isTabKey } from '../keys/tab_key.js';
import { frPlaceDialog, wireDialogDrag } from './find_dialog_place.js';
import { beginGroupedEdit } from '../view/document_undo.js';
import { clearShownMatch, showAllMatches, showMatch } from './find_marks.js';
import {
  nextReplaceMatch, putText, replaceArguments, replaceScopes,
} from './replace_targets.js';
import { cancelFindAsTyped, findAsTyped, wireLiveFind } from './find_live.js';
import { t, tn, fill, countText } from '../../shared/i18n.js';

export { frPlaceDialog };

// Where the next Replace starts looking: a scope ('name', 'description' or 'body')
// and an offset into its text (the body's Markdown source).
export let frScope = 'name';
export let frIndex = 0;

// The match that the last Find Next or Find Previous showed, so that the next one
// moves on from it: its scope, its offsets in the scope's shown text, and its field
// or, in the body, its DOM range. Null before the first search of a query.
let frCurrent = null;

export function frEl(id) {
  return document.getElementById(id);
}

export function frSetStatus(text) {
  frEl('fr-status').textContent = text;
  frEl('fr-status').classList.remove('fr-error');
}

// Match Case, Whole Word and Regular Expression. The boxes keep their state while the
// page lives, which is until the program quits; nothing stores them.
export function frOptions() {
  return {
    matchCase: frEl('fr-match-case').checked,
    wholeWord: frEl('fr-whole-word').checked,
    regex: frEl('fr-regex').checked,
  };
}

// Shows why the query cannot be searched for; whether it can.
function queryUsable(query) {
  const error = patternError(query, frOptions());
  frSetStatus(error || '');
  frEl('fr-status').classList.toggle('fr-error', !!error);
  return !error;
}

function restartReplace() {
  frScope = 'name';
  frIndex = 0;
}

const isTextField = (el) => el instanceof HTMLInputElement && el.type === 'text';

// Keys while the dialog has the focus: Enter finds (Shift+Enter backwards) in the
// find field and replaces in the replace field, Ctrl+G and Ctrl+Shift+G find forwards
// and backwards anywhere in it, Escape closes it. No key goes on to the page: the
// dialog's fields take the typing, and nothing else sees it. On the dialog's buttons
// and boxes only the keys that work them (Tab, Space, Enter) do anything, since the
// engine would otherwise type other keys into the editable text that holds the
// page's selection.
function onDialogKey(e) {
  const plain = !(e.ctrlKey || e.altKey || e.metaKey);
  if (e.isComposing) {
    // An input method is composing text in a field: its keys are its own.
  } else if (isFindAgainKey(e)) {
    e.preventDefault();
    frFindStep(e.shiftKey);
  } else if (e.key === 'Escape') {
    e.preventDefault();
    closeFindReplace();
  } else if (e.key === 'Enter' && plain && e.target === frEl('fr-find')) {
    e.preventDefault();
    frFindStep(e.shiftKey);
  } else if (e.key === 'Enter' && plain && !e.shiftKey && e.target === frEl('fr-replace')) {
    e.preventDefault();
    frReplaceOne();
  } else if (!isTextField(e.target) && !isTabKey(e) && ![' ', 'Enter'].includes(e.key)) {
    e.preventDefault();
  }
  e.stopPropagation();
}

// A button or box of the dialog takes the focus but leaves the page's selection where
// it was, in the editor or a field of the bar, where the engine would type. The
// selection is let go; the editor keeps its own and shows it again when it has the
// focus back.
function onDialogFocus(e) {
  if (isTextField(e.target)) return;
  const selection = window.getSelection();
  if (selection.rangeCount && !frEl('fr-dialog').contains(selection.anchorNode)) selection.removeAllRanges();
}

function isFindAgainKey(e) {
  return (e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'g';
}

// Ctrl+G and Ctrl+Shift+G outside the dialog, open or closed, as in GTK's editors:
// the next or the previous match of the query is selected where it is, and the focus
// goes with it, since the user is editing there. With the dialog closed no mark stays.
function onPageKey(e) {
  if (!isFindAgainKey(e) || frEl('fr-dialog').contains(e.target) || !frEl('fr-find').value) return;
  e.preventDefault();
  e.stopPropagation();
  if (!frFindStep(e.shiftKey)) return;
  focusMatch(frCurrent);
  if (frEl('fr-dialog').hidden) clearShownMatch();
}

export function wireFindReplace() {
  wireDialogDrag(frEl('fr-dialog'));
  frEl('fr-tab-find').addEventListener('click', () => openFindReplace(false));
  frEl('fr-tab-replace').addEventListener('click', () => openFindReplace(true));
  frEl('fr-close').addEventListener('click', closeFindReplace);
  frEl('fr-next').addEventListener('click', frFindNext);
  frEl('fr-previous').addEventListener('click', frFindPrevious);
  frEl('fr-replace-one').addEventListener('click', frReplaceOne);
  frEl('fr-replace-all').addEventListener('click', frReplaceAll);

  // A new query or new options start every search afresh, and the matches show once
  // the typing pauses.
  const restart = () => {
    restartReplace();
    frCurrent = null;
    clearShownMatch();
    frSetStatus('');
    findAsTyped();
  };
  frEl('fr-find').addEventListener('input', restart);
  for (const id of ['fr-match-case', 'fr-whole-word', 'fr-regex']) frEl(id).addEventListener('change', restart);
  wireLiveFind(showTypedQuery);

  // The dialog's fields undo their typing as the bar's do.
  wireFieldUndo(frEl('fr-find'));
  wireFieldUndo(frEl('fr-replace'));
  frEl('fr-dialog').addEventListener('keydown', onDialogKey);
  frEl('fr-dialog').addEventListener('focusin', onDialogFocus);
  document.addEventListener('keydown', onPageKey, true);
}

// The matches of the query as typed, all marked and counted, none current yet.
function showTypedQuery() {
  const query = frEl('fr-find').value;
  if (frEl('fr-dialog').hidden || !query || frCurrent || !queryUsable(query)) return;
  const all = findAll(query, frOptions());
  showAllMatches(all);
  frSetStatus(all.length ? fill(tn('{count} match', '{count} matches', all.length), { count: countText(all.length) }) : t('No matches'));
}

export function openFindReplace(replaceMode) {
  const dialog = frEl('fr-dialog');
  dialog.hidden = false;
  dialog.classList.toggle('replace-mode', !!replaceMode);
  frPlaceDialog();
  for (const [id, on] of [['fr-tab-find', !replaceMode], ['fr-tab-replace', !!replaceMode]]) {
    frEl(id).classList.toggle('active', on);
    frEl(id).setAttribute('aria-pressed', String(on));
  }
  frSetStatus('');
  restartReplace();
  frCurrent = null;
  clearShownMatch();

  const findField = frEl('fr-find');
  const selection = window.getSelection ? String(window.getSelection() || '') : '';
  if (selection && selection.length < 100 && !findField.value.trim()) {
    findField.value = selection;
  }
  findField.focus();
  findField.select();
}

// Closing takes the focus to where the shown match is, selected there; without one,
// back to the editor.
export function closeFindReplace() {
  const dialog = frEl('fr-dialog');
  const wasOpen = !dialog.hidden;
  dialog.hidden = true;
  const match = frCurrent;
  clearShownMatch();
  if (wasOpen && match) focusMatch(match);
  else editor.focus();
}

// ---- Showing a match ------------------------------------------------------------------

// Gives the focus to the match, selected: the field that holds it, or the editor with
// the match as its selection. A range that went stale as the document changed is
// looked up again at its place.
function focusMatch(match) {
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
export function frCurrentMatch() {
  if (!frCurrent) return null;
  const { scope, start, end } = frCurrent;
  const text = frCurrent.field ? frCurrent.field.value.slice(start, end) : String(frCurrent.range);
  return { scope, start, end, text };
}

// ---- Find -----------------------------------------------------------------------------

// Shows the match after the current one (before it, `backwards`), wrapping around at
// either end; returns its number and the number of matches, or null when none.
function stepTo(query, backwards) {
  const all = findAll(query, frOptions());
  if (!all.length) {
    frCurrent = null;
    clearShownMatch();
    return null;
  }
  let i;
  if (!frCurrent) {
    i = backwards ? all.length - 1 : 0;
  } else if (backwards) {
    i = all.findLastIndex((m) => comparePlaces(m, frCurrent) < 0);
    if (i < 0) i = all.length - 1;
  } else {
    i = all.findIndex((m) => comparePlaces(m, frCurrent) > 0);
    if (i < 0) i = 0;
  }
  frCurrent = all[i];
  showMatch(all, frCurrent);
  return { number: i + 1, count: all.length };
}

// The page search: shows the next match of `query` in the scope; whether there is one.
export function windowFindDoc(query) {
  return !!query && !patternError(query, frOptions()) && stepTo(query, false) !== null;
}

// Find Next or Find Previous: the match and "3 of 12", or "No matches". Returns
// whether a match is shown.
function frFindStep(backwards) {
  cancelFindAsTyped();
  const query = frEl('fr-find').value;
  if (!query) return false;
  if (!queryUsable(query)) {
    frCurrent = null;
    clearShownMatch();
    return false;
  }
  const found = stepTo(query, backwards);
  frSetStatus(found ? fill(t('{number} of {count}'), { number: countText(found.number), count: countText(found.count) }) : t('No matches'));
  return !!found;
}

export function frFindNext() {
  frFindStep(false);
}

export function frFindPrevious() {
  frFindStep(true);
}

// ---- Replace --------------------------------------------------------------------------

// The editor escapes characters in the Markdown it writes (an underscore comes out as
// "\_"), so in the body's source every character of the query may be preceded by a
// backslash. The fields hold plain text and are searched with the plain pattern.
export function frTolerantRegex(query, options = {}) {
  return queryPattern(query, { ...options, tolerant: true });
}

export function markChangedByReplace() {
  setDirty(true);
  updateTitle();
  updateWordCount();
}

export function frReplaceOne() {
  // The replacement's own status stands; the marks of the query as typed would be stale.
  cancelFindAsTyped();
  const query = frEl('fr-find').value;
  if (!query || !queryUsable(query)) return;
  const { regex } = frOptions();
  const found = nextReplaceMatch(replaceScopes(query, frOptions()), frScope, frIndex);
  if (!found) {
    frSetStatus(t('No matches'));
    return;
  }
  const { target, match } = found;
  // Plain concatenation: the replacement is literal text, "$&" and all, unless the
  // query is a regular expression, whose groups it may then name.
  const replacement = regex ? expandReplacement(match, frEl('fr-replace').value) : frEl('fr-replace').value;
  const text = target.text.slice(0, match.index) + replacement + target.text.slice(match.index + match[0].length);
  putText(target, text);
  frScope = target.scope;
  frIndex = match.index + replacement.length;
  markChangedByReplace();
  frSetStatus('');
  try {
    if (!regex) showReplaced(target, text, match.index, replacement || query);
    else clearShownMatch();
  } catch (_) {
    // Showing the occurrence is a courtesy; the replacement is done.
  }
}

// Shows what now stands where the match was: in a field at the same offset; in the
// body the same occurrence, counted, of the text as the page shows it. Find goes on
// from there.
function showReplaced(target, text, index, shown) {
  const options = { matchCase: false, wholeWord: false };
  const all = findAll(shown, options).filter((m) => m.scope === target.scope);
  let match;
  if (target.field) {
    match = all.find((m) => m.start >= index);
  } else {
    const before = matchesIn(text.slice(0, index), frTolerantRegex(shown, options)).length;
    match = all[Math.min(before, all.length - 1)];
  }
  frCurrent = match || null;
  if (match) showMatch([match], match);
  else clearShownMatch();
}

export function frReplaceAll() {
  cancelFindAsTyped();
  const query = frEl('fr-find').value;
  if (!query || !queryUsable(query)) return;
  const replacement = frEl('fr-replace').value;
  const { regex } = frOptions();
  const edits = [];
  let count = 0;
  for (const target of replaceScopes(query, frOptions())) {
    const n = matchesIn(target.text, target.pattern).length;
    if (!n) continue;
    count += n;
    edits.push([target, target.text.replace(target.pattern, (...args) => {
      // Empty matches are not counted, so they are left as they are.
      if (args[0] === '') return '';
      return regex ? expandReplacement(replaceArguments(args), replacement) : replacement;
    })]);
  }
  if (count === 0) {
    frSetStatus(t('No matches'));
    return;
  }
  // One step of undo for all of it, in the body and the fields alike.
  const group = beginGroupedEdit();
  for (const [target, text] of edits) putText(target, text);
  group.finish({
    fields: edits.filter(([target]) => target.field).map(([target]) => target.field),
    body: edits.some(([target]) => !target.field),
  });
  restartReplace();
  frCurrent = null;
  clearShownMatch();
  markChangedByReplace();
  frSetStatus(fill(tn('Replaced {count} match', 'Replaced {count} matches', count), { count: countText(count) }));
}
