// The words the spell checker must accept: the user's own dictionary, kept by the
// native side in one word list for every language, and the words ignored for this
// session. The context menu's "Add to Dictionary" and "Ignore" reach the page as the
// event `spelling-word` ("add" or "ignore"); the word is the one at the caret, where
// the right click put it. Occurrences of these words are left out of the check as
// text of another script is (spelling.js).
import { hasBridge, invoke, listen } from '../../shared/bridge_client.js';
import { editor } from '../state/document_state.js';

const added = new Set();
const ignored = new Set();

const WORD = /[\p{L}\p{M}\p{N}][\p{L}\p{M}\p{N}'’_-]*/gu;

function known(word) {
  for (const set of [added, ignored]) {
    if (set.has(word) || set.has(word.toLowerCase())) return true;
  }
  return false;
}

// The [start, end) offsets of the words of `text` that the user accepted.
export function knownWordRuns(text) {
  if (!added.size && !ignored.size) return [];
  const runs = [];
  WORD.lastIndex = 0;
  for (let m = WORD.exec(text); m; m = WORD.exec(text)) {
    const word = m[0].replace(/['’_-]+$/u, '');
    if (known(word)) runs.push([m.index, m.index + word.length]);
  }
  return runs;
}

// Both tabs work out their exclusions again.
export function refreshSpelling() {
  if (!editor) return;
  for (const view of [editor.wwEditor.view, editor.mdEditor.view]) {
    view.dispatch(view.state.tr.setMeta('spelling-words', true));
  }
}

// The word at the caret (or the selected word) of the tab shown now.
export function wordAtCaret() {
  if (!editor) return '';
  const view = editor.isMarkdownMode() ? editor.mdEditor.view : editor.wwEditor.view;
  const { $from, empty, from, to } = view.state.selection;
  if (!empty) return view.state.doc.textBetween(from, to, ' ').trim();
  const text = $from.parent.textContent;
  const at = $from.parentOffset;
  WORD.lastIndex = 0;
  for (let m = WORD.exec(text); m; m = WORD.exec(text)) {
    if (m.index <= at && at <= m.index + m[0].length) return m[0].replace(/['’_-]+$/u, '');
  }
  return '';
}

// Adds `word` to the user's dictionary (kept by the native side) or ignores it for the
// session. Resolves whether the word is accepted now.
export async function acceptWord(word, how = 'add') {
  const clean = String(word || '').trim();
  if (!clean || /\s/u.test(clean)) return false;
  if (how === 'ignore') {
    ignored.add(clean);
  } else {
    if (hasBridge()) {
      try {
        await invoke('add_spelling_word', { word: clean });
      } catch (_) {
        return false;
      }
    }
    added.add(clean);
  }
  refreshSpelling();
  return true;
}

export function acceptedWords() {
  return { added: [...added], ignored: [...ignored] };
}

export async function wireSpellingWords() {
  listen('spelling-word', (event) => {
    const how = event && event.payload === 'ignore' ? 'ignore' : 'add';
    acceptWord(wordAtCaret(), how);
  });
  if (!hasBridge()) return;
  try {
    const words = await invoke('get_spelling_words');
    if (Array.isArray(words)) for (const w of words) if (typeof w === 'string' && w) added.add(w);
  } catch (_) {
    return;
  }
  refreshSpelling();
}
