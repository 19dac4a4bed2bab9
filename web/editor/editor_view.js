// The editor itself and what shows the document's state: the Toast UI editor with its
// toolbar, the dark-mode toggle, the live word count and the window title.
import { hasWindowOps, setWindowTitle } from '../shared/bridge_client.js';
import { currentPath, dirty, editor, setDirty } from './document_state.js';

const PRODUCT_NAME = 'PenRook';
const INITIAL_VALUE = '# Untitled\n\nStart writing…\n';
const MOON = '\u{1F319}';
const SUN = '\u2600\uFE0F';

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

// The two toolbar items of the page's own, handed to the editor when it is created.
const darkModeBtn = makeBtn(MOON, 'Toggle dark mode', toggleDarkMode);
const wordCountEl = document.createElement('span');
wordCountEl.className = 'wordcount-toolbar-item';
wordCountEl.title = 'Word count';

export function countWords(text) {
  const trimmed = text.trim();
  return trimmed ? trimmed.split(/\s+/u).length : 0;
}

export function updateWordCount() {
  if (!editor) return;
  const n = countWords(editor.getMarkdown());
  wordCountEl.textContent = n + (n === 1 ? ' word' : ' words');
}

export function baseName(path) {
  if (!path) return 'Untitled';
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

export function toggleDarkMode() {
  const root = document.querySelector('#editor .toastui-editor-defaultUI');
  if (!root) return;
  const on = root.classList.toggle('toastui-editor-dark');
  darkModeBtn.textContent = on ? SUN : MOON;
}

export function createEditor() {
  const plugin = toastui.Editor.plugin;
  return new toastui.Editor({
    el: document.getElementById('editor'),
    height: '100%',
    previewStyle: 'tab',
    initialEditType: 'wysiwyg',
    usageStatistics: false,
    initialValue: INITIAL_VALUE,
    toolbarItems: [
      ['heading', 'bold', 'italic', 'strike'],
      ['hr', 'quote'],
      ['ul', 'ol', 'task', 'indent', 'outdent'],
      ['table', 'image', 'link'],
      ['code', 'codeblock'],
      [
        { name: 'darkMode', tooltip: 'Toggle dark mode', el: darkModeBtn },
        { name: 'wordCount', tooltip: 'Word count', el: wordCountEl },
      ],
    ],
    plugins: [
      // A fixed default size: "auto" follows the container, which grows with the chart.
      [plugin.chart, { width: 600, height: 300, minWidth: 100, maxWidth: 600, minHeight: 100, maxHeight: 300 }],
      [plugin.codeSyntaxHighlight, { highlighter: Prism }],
      plugin.colorSyntax,
      plugin.tableMergedCell,
      plugin.uml,
    ],
  });
}

// Any change to the document, by the user or by a replacement of the whole text.
export function onEditorChange() {
  setDirty(true);
  updateWordCount();
  updateTitle();
}
