// The editor itself and what shows the document's state: the Toast UI editor with its
// toolbar and dark-mode toggle, the status line with the live word count and the
// cursor's place, and the window title.
import { hasWindowOps, setWindowTitle } from '../../shared/bridge_client.js';
import { MOON, toggleDarkMode, useDarkModeButton } from './dark_mode.js';
import { currentPath, dirty, editor, noteBodyEdit, setDirty } from '../state/document_state.js';
import { documentText } from '../state/document_text.js';
import { keepNodeTableEmpty } from '../state/node_table.js';
import { renderPreviewWhenShown } from './preview_when_shown.js';
import { spellingExclusions } from './spelling.js';
import { caretAcrossTabs, caretPlace, restoreCaret } from './caret_across_tabs.js';
import { DARK_MODE_WORDS, useToolbarWords } from './toolbar_words.js';
import {
  installSourceKeeping, preparationPending, takeMarkdownTabStale,
} from '../state/source_keeping.js';
import { fill, countText, t, tn } from '../../shared/i18n.js';

const PRODUCT_NAME = 'PenRook';
const INITIAL_VALUE = '# Untitled\n\nStart writing…\n';

export function makeBtn(label, title, onClick) {
  const btn = document.createElement('button');
  btn.type = 'button';
  btn.className = 'custom-toolbar-btn';
  btn.textContent = label;
  btn.title = title;
  btn.setAttribute('aria-label', title);
  if (onClick) btn.addEventListener('click', onClick);
  return btn;
}

// The toolbar item of the page's own, handed to the editor when it is created. The
// toolbar shows the item's tooltip itself; a title on the button would add the web
// view's own tooltip on top of it.
const darkModeBtn = makeBtn(MOON, DARK_MODE_WORDS, toggleDarkMode);
darkModeBtn.removeAttribute('title');
useDarkModeButton(darkModeBtn);

// The status line under the editor: the word count in both tabs (the toolbar folds
// its last items into a menu when the Markdown tab's own controls take its room) and,
// in the Markdown tab, where the cursor is.
const wordCountEl = document.querySelector('#status-line .wordcount-toolbar-item');
const positionEl = document.getElementById('status-position');

// Chinese and Japanese text is written without spaces, so each of its characters
// counts as a word; what stands between them counts when it holds a letter or digit.
const CJK = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u;
const CJK_ALL = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/gu;

function wordsInPiece(piece) {
  if (!CJK.test(piece)) return 1;
  const characters = piece.match(CJK_ALL).length;
  return characters + piece.split(CJK_ALL).filter((rest) => /[\p{L}\p{N}]/u.test(rest)).length;
}

export function countWords(text) {
  const trimmed = text.trim();
  if (!trimmed) return 0;
  let n = 0;
  for (const piece of trimmed.split(/\s+/u)) n += wordsInPiece(piece);
  return n;
}

// The count of the whole document as Save would write it, or null when `deadline` (a
// performance.now() time) passed before the text was worked out; the work done so far
// is kept for the next call.
function documentWords(deadline = Infinity) {
  const text = documentText(deadline);
  return text === null ? null : countWords(text);
}

function showWordCount(n) {
  wordCountEl.textContent = fill(tn('{count} word', '{count} words', n), { count: countText(n) });
}

// Typing recounts once the keys pause, never inside the keystroke itself, and in
// slices short enough not to hold up the next key: a large document whose nodes are
// counted for the first time is counted over several turns.
let wordCountTimer = 0;
const WORD_COUNT_DELAY_MS = 120;
const WORD_COUNT_SLICE_MS = 8;

function countInSlices() {
  wordCountTimer = 0;
  const n = documentWords(performance.now() + WORD_COUNT_SLICE_MS);
  if (n === null) wordCountTimer = setTimeout(countInSlices, 0);
  else showWordCount(n);
}

export function scheduleWordCount() {
  clearTimeout(wordCountTimer);
  wordCountTimer = setTimeout(countInSlices, WORD_COUNT_DELAY_MS);
}

export function updateWordCount() {
  if (!editor) return;
  clearTimeout(wordCountTimer);
  wordCountTimer = 0;
  showWordCount(documentWords());
}

export function baseName(path) {
  if (!path) return t('Untitled');
  const parts = String(path).split(/[/\\]/);
  return parts[parts.length - 1];
}

export async function updateTitle() {
  const title = (dirty ? '\u25CF ' : '') + baseName(currentPath) + ' \u2014 ' + PRODUCT_NAME;
  document.title = title;
  if (hasWindowOps()) {
    try {
      await setWindowTitle(title);
    } catch (_) {
      // The page's own title is set; a window that cannot take it keeps its old one.
    }
  }
}

// "Ln 3, Col 14" for the cursor in the Markdown tab, whose document holds one
// paragraph per source line; columns count characters, not UTF-16 units. The rich tab
// has no source lines to count, so it shows the word count alone. Reads only the
// cursor's own line, so it costs nothing per keystroke.
export function cursorPosition() {
  if (!editor || !editor.isMarkdownMode()) return '';
  const { $head } = editor.mdEditor.view.state.selection;
  const before = $head.parent.textBetween(0, $head.parentOffset, '', '');
  return fill(t('Ln {line}, Col {column}'), { line: $head.index(0) + 1, column: Array.from(before).length + 1 });
}

let positionFrame = 0;

export function updateCursorPosition() {
  positionFrame = 0;
  const text = cursorPosition();
  positionEl.textContent = text;
  positionEl.hidden = !text;
}

function schedulePosition() {
  if (!positionFrame) positionFrame = requestAnimationFrame(updateCursorPosition);
}

export function createEditor() {
  const plugin = toastui.Editor.plugin;
  useToolbarWords();
  return new toastui.Editor({
    el: document.getElementById('editor'),
    height: '100%',
    previewStyle: 'tab',
    initialEditType: 'wysiwyg',
    usageStatistics: false,
    initialValue: INITIAL_VALUE,
    // The page's own switch in the status line (mode_switch.js) takes the tabs' place.
    hideModeSwitch: true,
    toolbarItems: [
      ['heading', 'bold', 'italic', 'strike'],
      ['hr', 'quote'],
      ['ul', 'ol', 'task', 'indent', 'outdent'],
      ['table', 'image', 'link'],
      ['code', 'codeblock'],
      [{ name: 'darkMode', tooltip: DARK_MODE_WORDS, el: darkModeBtn }],
    ],
    plugins: [
      // A fixed default size: "auto" follows the container, which grows with the chart.
      [plugin.chart, { width: 600, height: 300, minWidth: 100, maxWidth: 600, minHeight: 100, maxHeight: 300 }],
      [plugin.codeSyntaxHighlight, { highlighter: Prism }],
      plugin.colorSyntax,
      plugin.tableMergedCell,
      plugin.uml,
      // The page's own: code and link targets stay out of the spell check.
      spellingExclusions,
      caretAcrossTabs,
    ],
  });
}

// Replacements of the whole document and switches between the two tabs change the
// editor's content without being edits of the user's.
let programmatic = 0;

export function programmatically(action) {
  programmatic++;
  try {
    return action();
  } finally {
    programmatic--;
  }
}

// An edit of the user's (typing, a toolbar command, a replacement): the document is
// unsaved from now on. The title changes only when the mark does.
export function onEditorChange() {
  if (programmatic) return;
  noteBodyEdit();
  const wasDirty = dirty;
  setDirty(true);
  if (!wasDirty) updateTitle();
  scheduleWordCount();
}

// Starts both tabs' undo history afresh, so that undo never walks back into the
// document that was shown before. Only the history's own state is made anew (the
// state is reconfigured without it and with it again); the other plugins keep
// theirs, so nothing is highlighted or laid out again.
export function clearUndoHistory(views = [editor.wwEditor.view, editor.mdEditor.view]) {
  for (const view of views) {
    const { state } = view;
    const { plugins } = state;
    const withoutHistory = plugins.filter((p) => !String(p.key).startsWith('history$'));
    if (withoutHistory.length === plugins.length) continue;
    view.updateState(state.reconfigure({ plugins: withoutHistory }).reconfigure({ plugins }));
  }
}

// True while counting or other preparation after an open is still running in the
// background (for benchmarks that measure typing once the page is at rest).
export function backgroundWorkPending() {
  return wordCountTimer !== 0 || preparationPending();
}

// Some of the editor's views of parts of the document (code blocks' node views, the
// popup widget's plugin view) subscribe to the editor's events when they are made and
// do not unsubscribe when they go, so every opened document would leave views behind,
// reachable from the editor for good. `make` wrapped so that each view it makes takes
// the handlers it added with it.
function releasingHandlers(make) {
  const emitter = editor.eventEmitter;
  return (...args) => {
    const before = new Map();
    emitter.events.forEach((handlers, type) => before.set(type, handlers.length));
    const made = make(...args);
    const added = [];
    emitter.events.forEach((handlers, type) => {
      for (const handler of handlers.slice(before.get(type) || 0)) added.push([type, handler]);
    });
    if (added.length && made) {
      const destroy = made.destroy ? made.destroy.bind(made) : () => {};
      made.destroy = () => {
        destroy();
        for (const [type, handler] of added) emitter.removeEventHandler(type, handler);
      };
    }
    return made;
  };
}

function releaseViewHandlers() {
  const { view } = editor.wwEditor;
  const nodeViews = {};
  for (const [name, make] of Object.entries(view.props.nodeViews || {})) {
    nodeViews[name] = releasingHandlers(make);
  }
  view.setProps({ nodeViews });
  // Plugin views are made again whenever a state's plugins change (as when the undo
  // history is started afresh).
  for (const v of [editor.wwEditor.view, editor.mdEditor.view]) {
    for (const plugin of v.state.plugins) {
      if (plugin.spec.view) plugin.spec.view = releasingHandlers(plugin.spec.view);
    }
  }
}

// The editor makes its toolbar and its two editable texts without roles or names; a
// screen reader hears them as the formatting toolbar and the document's text.
function nameEditorParts() {
  const toolbar = document.querySelector('#editor .toastui-editor-defaultUI-toolbar');
  if (toolbar) {
    toolbar.setAttribute('role', 'toolbar');
    toolbar.setAttribute('aria-label', t('Formatting'));
  }
  // The colour plugin names its button itself, in English only.
  const color = document.querySelector('#editor .toastui-editor-toolbar-icons.color');
  if (color) color.setAttribute('aria-label', t('Text color'));
  for (const [view, label] of [[editor.wwEditor.view, t('Document text')], [editor.mdEditor.view, t('Markdown source')]]) {
    view.setProps({
      attributes: { ...view.props.attributes, role: 'textbox', 'aria-multiline': 'true', 'aria-label': label },
    });
  }
}

// Hooks the page into the editor once it exists: changes, tab switches that are not
// edits, the source-keeping Markdown writer, and the names of its parts.
export function wireEditor() {
  nameEditorParts();
  // The rich tab holds each line of a paragraph as a paragraph of its own, but has no
  // place for a hard line break and would drop it, gluing the words on both sides
  // together; it keeps the break as a line break instead.
  const { toWwConvertors } = editor.convertor;
  toWwConvertors.linebreak = toWwConvertors.softbreak;
  releaseViewHandlers();
  keepNodeTableEmpty(editor);
  renderPreviewWhenShown(editor);
  installSourceKeeping(editor);
  editor.on('change', onEditorChange);
  const changeMode = editor.changeMode.bind(editor);
  editor.changeMode = (mode, withoutFocus) => programmatically(() => {
    // The editor's own mapping of the caret loses its character in lines with markup
    // or wide characters; the page carries it over itself.
    const place = withoutFocus ? null : caretPlace(editor);
    changeMode(mode, withoutFocus);
    if (editor.isMarkdownMode() && takeMarkdownTabStale()) clearUndoHistory([editor.mdEditor.view]);
    restoreCaret(editor, place);
  });
  editor.off('needChangeMode');
  editor.on('needChangeMode', (mode) => editor.changeMode(mode));
  editor.on('changeMode', () => {
    updateWordCount();
    updateCursorPosition();
  });
  editor.on('caretChange', schedulePosition);
}
