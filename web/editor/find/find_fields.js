// The find and replace dialog's fields: its elements, its status line, its options,
// and whether the query as typed can be searched for.
import { patternError } from './find_scope.js';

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
export function queryUsable(query) {
  const error = patternError(query, frOptions());
  frSetStatus(error || '');
  frEl('fr-status').classList.toggle('fr-error', !!error);
  return !error;
}

export const isTextField = (el) => el instanceof HTMLInputElement && el.type === 'text';
