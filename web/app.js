// PenRook editor page: the Markdown editor with its toolbar, the skill frontmatter bar,
// the document workflow (New, Open, Save, Save As) and the reaction to the native menu.
// Everything reaches the native part through the page bridge (window.penrook); without
// it the page still works as a plain web page and the file operations do nothing.
'use strict';

// ---- Page state --------------------------------------------------------------------

const bridge = window.penrook || null;
let currentPath = null;
let dirty = false;
let editor = null;

// Frontmatter of the open document: every block line other than name and description,
// kept as written, and whether the file had a block at all.
let fmOtherLines = [];
let hadFrontmatter = false;
let fmBar = null;
let fmName = null;
let fmDesc = null;
let fmNote = null;

// The editor re-serialises Markdown (it escapes characters, rewrites list markers and
// spacing), so a body that was only opened and saved would come back changed. The body
// exactly as read is kept with the editor's Markdown right after loading it; while the
// editor still yields that Markdown, saving writes the body as read.
let loadedBody = null;
let loadedMarkdown = null;

let wordCountEl = null;
let darkModeBtn = null;

const PRODUCT_NAME = 'PenRook';
const INITIAL_VALUE = '# Untitled\n\nStart writing…\n';
const MOON = '\u{1F319}';
const SUN = '\u2600\uFE0F';
const MD_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown', 'txt'] }];
const SAVE_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown'] }];
const FRONTMATTER_RE = /^\uFEFF?---\r?\n([\s\S]*?)\r?\n---\r?\n?/;

// ---- Editor and toolbar ------------------------------------------------------------

function makeBtn(label, title, onClick) {
  const btn = document.createElement('button');
  btn.type = 'button';
  btn.className = 'custom-toolbar-btn';
  btn.textContent = label;
  btn.title = title;
  btn.setAttribute('aria-label', title);
  if (onClick) btn.addEventListener('click', onClick);
  return btn;
}

function countWords(text) {
  const trimmed = text.trim();
  return trimmed ? trimmed.split(/\s+/u).length : 0;
}

function updateWordCount() {
  if (!editor || !wordCountEl) return;
  const n = countWords(editor.getMarkdown());
  wordCountEl.textContent = n + (n === 1 ? ' word' : ' words');
}

function baseName(path) {
  if (!path) return 'Untitled';
  const parts = String(path).split(/[/\\]/);
  return parts[parts.length - 1];
}

async function updateTitle() {
  const title = (dirty ? '\u25CF ' : '') + baseName(currentPath) + ' \u2014 ' + PRODUCT_NAME;
  document.title = title;
  if (bridge && bridge.window && typeof bridge.window.setTitle === 'function') {
    try {
      await bridge.window.setTitle(title);
    } catch (_) {
      // The page's own title is set; a window that cannot take it keeps its old one.
    }
  }
}

function toggleDarkMode() {
  const root = document.querySelector('#editor .toastui-editor-defaultUI');
  if (!root) return;
  const on = root.classList.toggle('toastui-editor-dark');
  darkModeBtn.textContent = on ? SUN : MOON;
}

function createEditor() {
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
      [plugin.chart, { minWidth: 100, maxWidth: 600, minHeight: 100, maxHeight: 300 }],
      [plugin.codeSyntaxHighlight, { highlighter: Prism }],
      plugin.colorSyntax,
      plugin.tableMergedCell,
      plugin.uml,
    ],
  });
}

// Any change to the document, by the user or by a replacement of the whole text.
function onEditorChange() {
  dirty = true;
  updateWordCount();
  updateTitle();
}

// Replaces the whole document. The editor may report the replacement as a change, so
// every caller sets `dirty` to its own final value afterwards.
function replaceDocument(markdown) {
  editor.setMarkdown(markdown, false);
}

// ---- Skill frontmatter -------------------------------------------------------------

function fmUnquote(value) {
  const v = value.trim();
  if (v.length >= 2) {
    const first = v[0];
    const last = v[v.length - 1];
    if ((first === '"' && last === '"') || (first === "'" && last === "'")) return v.slice(1, -1);
  }
  return v;
}

function parseFrontmatter(text) {
  const result = { name: '', description: '', otherLines: [], body: text, had: false };
  const m = FRONTMATTER_RE.exec(text);
  if (!m) return result;
  result.had = true;
  result.body = text.slice(m[0].length);
  for (const line of m[1].split(/\r?\n/)) {
    let kv;
    if ((kv = /^name:\s?(.*)$/.exec(line))) {
      result.name = fmUnquote(kv[1]);
    } else if ((kv = /^description:\s?(.*)$/.exec(line))) {
      result.description = fmUnquote(kv[1]);
    } else if (line.trim() !== '') {
      result.otherLines.push(line);
    }
  }
  return result;
}

function composeContent() {
  const name = fmName.value.trim();
  const desc = fmDesc.value.trim();
  const markdown = editor.getMarkdown();
  const untouched = loadedMarkdown !== null && markdown === loadedMarkdown;
  let body = untouched ? loadedBody : markdown;
  if (!hadFrontmatter && !name && !desc && fmOtherLines.length === 0) return body;
  // The composed block ends with a blank line; a body kept as read already begins
  // with the line break that separated it from the block.
  if (untouched) body = body.replace(/^\r?\n/, '');
  let block = '---\n';
  if (name) block += 'name: ' + name + '\n';
  if (desc) block += 'description: ' + desc + '\n';
  for (const line of fmOtherLines) block += line + '\n';
  block += '---\n\n';
  return block + body;
}

function updateFmNote() {
  const n = fmOtherLines.length;
  fmNote.textContent =
    n === 0 ? '' : n === 1 ? '+ 1 more key preserved' : '+ ' + n + ' more keys preserved';
}

function applyFmVisibility(show) {
  fmBar.style.display = show ? '' : 'none';
}

async function applyInitialFmVisibility() {
  if (!bridge) return;
  try {
    const settings = await bridge.invoke('get_settings');
    applyFmVisibility(!(settings && settings.show_frontmatter === false));
  } catch (_) {
    // Without the settings the bar stays shown.
  }
}

function onFmInput() {
  dirty = true;
  updateTitle();
}

// ---- Document workflow -------------------------------------------------------------

function doNew() {
  replaceDocument('');
  fmName.value = '';
  fmDesc.value = '';
  fmOtherLines = [];
  hadFrontmatter = false;
  updateFmNote();
  loadedBody = null;
  loadedMarkdown = null;
  currentPath = null;
  dirty = false;
  updateTitle();
  updateWordCount();
}

async function openPath(path) {
  if (!bridge || !path) return;
  let text;
  try {
    text = await bridge.invoke('read_file', { path });
  } catch (e) {
    console.warn('read_file failed:', path, e);
    return;
  }
  if (typeof text !== 'string') return;
  const fm = parseFrontmatter(text);
  fmName.value = fm.name;
  fmDesc.value = fm.description;
  fmOtherLines = fm.otherLines;
  hadFrontmatter = fm.had;
  updateFmNote();
  replaceDocument(fm.body);
  loadedBody = fm.body;
  loadedMarkdown = editor.getMarkdown();
  currentPath = path;
  dirty = false;
  updateTitle();
  updateWordCount();
  bridge.invoke('add_recent', { path }).catch(() => {});
}

async function doOpen() {
  if (!bridge) return;
  let chosen;
  try {
    chosen = await bridge.dialog.open({ multiple: false, filters: MD_FILTERS });
  } catch (_) {
    return;
  }
  if (!chosen) return;
  await openPath(typeof chosen === 'string' ? chosen : chosen.path);
}

async function writeTo(path) {
  const contents = composeContent();
  try {
    await bridge.invoke('write_file', { path, contents });
  } catch (e) {
    console.warn('write_file failed:', path, e);
    return;
  }
  currentPath = path;
  dirty = false;
  updateTitle();
}

async function doSave() {
  if (!bridge) return;
  if (currentPath) await writeTo(currentPath);
  else await doSaveAs();
}

async function doSaveAs() {
  if (!bridge) return;
  let chosen;
  try {
    chosen = await bridge.dialog.save({ defaultPath: currentPath || 'document.md', filters: SAVE_FILTERS });
  } catch (_) {
    return;
  }
  if (!chosen) return;
  await writeTo(chosen);
}

async function loadPendingFile() {
  if (!bridge) return;
  try {
    const path = await bridge.invoke('take_pending_file');
    if (path) await openPath(path);
  } catch (_) {
    // The initial document stays.
  }
}

function onMenu(event) {
  switch (event && event.payload) {
    case 'new': doNew(); break;
    case 'open': doOpen(); break;
    case 'save': doSave(); break;
    case 'save_as': doSaveAs(); break;
    case 'save_pdf': if (typeof doExportPdf === 'function') doExportPdf(); break;
    case 'print': if (typeof doPrint === 'function') doPrint(); break;
    case 'find': if (typeof openFindReplace === 'function') openFindReplace(false); break;
    case 'replace': if (typeof openFindReplace === 'function') openFindReplace(true); break;
    default: break;
  }
}

function listenToNative() {
  if (!bridge || typeof bridge.listen !== 'function') return;
  const listen = (name, handler) => {
    try {
      Promise.resolve(bridge.listen(name, handler)).catch(() => {});
    } catch (_) {
      // An event that cannot be listened to never arrives.
    }
  };
  listen('menu', onMenu);
  listen('open-file', (event) => openPath(event && event.payload));
  listen('set_frontmatter', (event) => applyFmVisibility(event && event.payload));
}

// ==== Find and replace ====
// ==== end Find and replace ====

// ==== Print and PDF export ====
// ==== end Print and PDF export ====

// ---- Start-up ----------------------------------------------------------------------

fmBar = document.getElementById('fm-bar');
fmName = document.getElementById('fm-name');
fmDesc = document.getElementById('fm-desc');
fmNote = document.getElementById('fm-note');

darkModeBtn = makeBtn(MOON, 'Toggle dark mode', toggleDarkMode);
wordCountEl = document.createElement('span');
wordCountEl.className = 'wordcount-toolbar-item';
wordCountEl.title = 'Word count';

editor = createEditor();
editor.on('change', onEditorChange);

if (typeof wireFindReplace === 'function') wireFindReplace();
listenToNative();
fmName.addEventListener('input', onFmInput);
fmDesc.addEventListener('input', onFmInput);

applyInitialFmVisibility();
loadPendingFile();
updateTitle();
updateWordCount();
