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

// A lone quote character both begins and ends the value, so it unquotes to nothing.
function fmUnquote(value) {
  const v = value.trim();
  const first = v[0];
  const last = v[v.length - 1];
  if ((first === '"' && last === '"') || (first === "'" && last === "'")) return v.slice(1, -1);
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

// Offset into the Markdown source at which the next Replace starts looking.
let frIndex = 0;

// The engine's find-in-page moves the focus into the editor along with the match
// that it selects. Until the user does something else there, Enter repeats the
// dialog action that searched (instead of replacing the selected match with a
// line break) and Escape closes the dialog.
let frEditorHandoff = null;

function frArmHandoff(action) {
  const editorEl = document.getElementById('editor');
  frEditorHandoff = editorEl.contains(document.activeElement) ? action : null;
}

function frEl(id) {
  return document.getElementById(id);
}

function frSetStatus(text) {
  frEl('fr-status').textContent = text;
}

function wireFindReplace() {
  frEl('fr-tab-find').addEventListener('click', () => openFindReplace(false));
  frEl('fr-tab-replace').addEventListener('click', () => openFindReplace(true));
  frEl('fr-close').addEventListener('click', closeFindReplace);
  frEl('fr-next').addEventListener('click', frFindNext);
  frEl('fr-replace-one').addEventListener('click', frReplaceOne);
  frEl('fr-replace-all').addEventListener('click', frReplaceAll);

  const findField = frEl('fr-find');
  findField.addEventListener('input', () => { frIndex = 0; });
  findField.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); frFindNext(); }
    else if (e.key === 'Escape') { e.preventDefault(); closeFindReplace(); }
  });
  frEl('fr-replace').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); frReplaceOne(); }
    else if (e.key === 'Escape') { e.preventDefault(); closeFindReplace(); }
  });

  const editorEl = document.getElementById('editor');
  editorEl.addEventListener('keydown', (e) => {
    const action = frEditorHandoff;
    if (!action) return;
    if (frEl('fr-dialog').hidden) {
      frEditorHandoff = null;
    } else if (e.key === 'Enter' && !(e.shiftKey || e.ctrlKey || e.altKey || e.metaKey)) {
      e.preventDefault();
      e.stopPropagation();
      action();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      closeFindReplace();
    } else if (!['Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) {
      frEditorHandoff = null;
    }
  }, true);
  editorEl.addEventListener('mousedown', () => { frEditorHandoff = null; }, true);
  editorEl.addEventListener('focusout', () => { frEditorHandoff = null; });
}

function openFindReplace(replaceMode) {
  const dialog = frEl('fr-dialog');
  dialog.hidden = false;
  dialog.classList.toggle('replace-mode', !!replaceMode);
  frEl('fr-tab-find').classList.toggle('active', !replaceMode);
  frEl('fr-tab-replace').classList.toggle('active', !!replaceMode);
  frSetStatus('');
  frIndex = 0;

  const findField = frEl('fr-find');
  const selection = window.getSelection ? String(window.getSelection() || '') : '';
  if (selection && selection.length < 100 && !findField.value.trim()) {
    findField.value = selection;
  }
  findField.focus();
  findField.select();
}

function closeFindReplace() {
  frEditorHandoff = null;
  frEl('fr-dialog').hidden = true;
  editor.focus();
}

// Searches the rendered page with the engine's find-in-page. The dialog's own
// fields are emptied meanwhile so the query cannot match itself there.
function windowFindDoc(query) {
  const findField = frEl('fr-find');
  const replaceField = frEl('fr-replace');
  const findText = findField.value;
  const replaceText = replaceField.value;
  findField.value = '';
  replaceField.value = '';
  let found = false;
  try {
    // query, case-sensitive, backwards, wrap-around, whole word, in frames, dialog
    found = !!window.find(query, false, false, true, false, false, false);
  } catch (_) {
    found = false;
  } finally {
    findField.value = findText;
    replaceField.value = replaceText;
  }
  return found;
}

function frFindNext() {
  const query = frEl('fr-find').value;
  if (!query) return;
  frSetStatus(windowFindDoc(query) ? '' : 'No matches');
  frArmHandoff(frFindNext);
}

const FR_METACHARACTERS = '.*+?^${}()|[]\\';

// The editor escapes characters in the Markdown it writes (an underscore comes
// out as "\_"), so every character of the query may be preceded by a backslash.
function frTolerantRegex(query) {
  let source = '';
  for (let i = 0; i < query.length; i++) {
    const c = query[i];
    source += '\\\\?' + (FR_METACHARACTERS.includes(c) ? '\\' + c : c);
  }
  return new RegExp(source, 'gi');
}

function markChangedByReplace() {
  dirty = true;
  updateTitle();
  updateWordCount();
}

function frReplaceOne() {
  const query = frEl('fr-find').value;
  if (!query) return;
  const replacement = frEl('fr-replace').value;
  const markdown = editor.getMarkdown();

  const pattern = frTolerantRegex(query);
  pattern.lastIndex = Math.min(frIndex, markdown.length);
  let match = pattern.exec(markdown);
  if (!match) {
    pattern.lastIndex = 0;
    match = pattern.exec(markdown);
  }
  if (!match) {
    frSetStatus('No matches');
    return;
  }

  // Plain concatenation: the replacement is literal text, "$&" and all. The cursor
  // stays put, so the focus stays in the dialog.
  editor.setMarkdown(
    markdown.slice(0, match.index) + replacement + markdown.slice(match.index + match[0].length),
    false);
  frIndex = match.index + replacement.length;
  markChangedByReplace();
  frSetStatus('');

  try {
    window.getSelection().removeAllRanges();
    windowFindDoc(replacement || query);
  } catch (_) {
    // Showing the occurrence on the page is a courtesy; the replacement is done.
  }
  frArmHandoff(frReplaceOne);
}

function frReplaceAll() {
  const query = frEl('fr-find').value;
  if (!query) return;
  const replacement = frEl('fr-replace').value;
  const markdown = editor.getMarkdown();

  const pattern = frTolerantRegex(query);
  const count = (markdown.match(pattern) || []).length;
  if (count === 0) {
    frSetStatus('No matches');
    return;
  }
  editor.setMarkdown(markdown.replace(pattern, () => replacement), false);
  frIndex = 0;
  markChangedByReplace();
  frSetStatus('Replaced ' + count + (count === 1 ? ' match' : ' matches'));
}

// ==== end Find and replace ====

// ==== Print and PDF export ====

// A4 portrait less the margins (top, left, bottom, right in mm) leaves a content
// box of 186 x 271 mm. The document is laid out 703 px wide (186 mm at 96 dpi),
// so one page's content box holds PDF_PAGE_H px of it.
const PDF_MARGIN = [12, 12, 14, 12];
const PDF_CONTENT_W = 703;
const PDF_PAGE_H = (271 / 186) * PDF_CONTENT_W;
// Slack kept free at the bottom of each page against sub-pixel drift of the scaling.
const PDF_SAFETY = 10;
// A moved block lands this far below the seam, against margin collapsing and rounding.
const PDF_OVERSHOOT = 4;
// Blank block closing the document: the rasteriser may clip a line lying on the
// captured element's very bottom edge.
const PDF_TAIL = 48;

function escapeHtml(text) {
  const el = document.createElement('div');
  el.textContent = text;
  return el.innerHTML;
}

// The skill's name and description heading a printed or exported document; empty
// when neither is filled in. `styles` carries inline styles where no stylesheet applies.
function docHeaderHtml(styles) {
  const name = document.getElementById('fm-name').value.trim();
  const desc = document.getElementById('fm-desc').value.trim();
  if (!name && !desc) return '';
  const attr = (css) => (styles && css ? ` style="${css}"` : '');
  let html = `<div class="fm-print"${attr(styles && styles.block)}>`;
  if (name) html += `<h1${attr(styles && styles.heading)}>${escapeHtml(name)}</h1>`;
  if (desc) html += `<p${attr(styles && styles.paragraph)}>${escapeHtml(desc)}</p>`;
  return html + '</div>';
}

function renderDocHtml(className) {
  return docHeaderHtml(null) + `<div class="${className}">${editor.getHTML()}</div>`;
}

function doPrint() {
  document.getElementById('print-area').innerHTML = renderDocHtml('toastui-editor-contents');
  window.print();
}

function buildPdfContainer() {
  const container = document.createElement('div');
  container.className = 'markdown-body';
  container.style.width = PDF_CONTENT_W + 'px';
  container.style.background = '#fff';
  // The header and every top-level block of the document are direct children, so
  // that pagination can measure and move them one by one.
  container.innerHTML = docHeaderHtml({
    block: 'margin: 0 0 18px; padding: 0 0 12px; border-bottom: 1px solid #ddd',
    heading: 'margin: 0 0 4px',
    paragraph: 'margin: 0; color: #555',
  });
  container.insertAdjacentHTML('beforeend', editor.getHTML());
  const tail = document.createElement('div');
  tail.style.height = PDF_TAIL + 'px';
  container.appendChild(tail);
  return container;
}

// Pushes every block that a page seam would cut onto the next page by a spacer in
// front of it. Blocks taller than a page cannot be saved and are left to be cut.
// The container must be laid out (attached) when this runs.
function paginatePdfContainer(container) {
  const H = PDF_PAGE_H;
  const blocks = Array.from(container.children);
  let page = 0;
  let moved = 0;
  for (const block of blocks) {
    const box = block.getBoundingClientRect();
    const top = box.top - container.getBoundingClientRect().top;
    const height = box.height;
    const bottom = top + height;
    const limit = page * H + (H - PDF_SAFETY);
    if (height <= H && bottom > limit) {
      const spacer = document.createElement('div');
      spacer.className = 'pdf-spacer';
      spacer.style.height = Math.max(0, (page + 1) * H - top + PDF_OVERSHOOT) + 'px';
      container.insertBefore(spacer, block);
      page += 1;
      moved += 1;
    } else if (bottom > (page + 1) * H) {
      page = Math.floor(bottom / H);
    }
  }
  return moved;
}

function pdfDefaultName() {
  let name = document.getElementById('fm-name').value.trim();
  if (!name) name = baseName(currentPath);
  if (!name) name = 'document';
  return name.replace(/\.(md|markdown|txt)$/i, '') + '.pdf';
}

async function doExportPdf() {
  if (!bridge || typeof window.html2pdf !== 'function') return;

  let path;
  try {
    path = await bridge.dialog.save({
      defaultPath: pdfDefaultName(),
      filters: [{ name: 'PDF', extensions: ['pdf'] }],
    });
  } catch (_) {
    return;
  }
  if (!path) return;

  let container = null;
  try {
    container = buildPdfContainer();
    const style = container.style;
    // Laid out so it can be measured, but never seen.
    style.position = 'absolute';
    style.left = '0';
    style.top = '0';
    style.visibility = 'hidden';
    document.body.appendChild(container);
    paginatePdfContainer(container);
    // The library renders a copy inside a container of its own and captures
    // nothing from an element that is hidden or placed off screen.
    container.remove();
    style.position = '';
    style.left = '';
    style.top = '';
    style.visibility = '';

    const blob = await html2pdf()
      .set({
        margin: PDF_MARGIN,
        image: { type: 'jpeg', quality: 0.98 },
        html2canvas: { scale: 2, useCORS: true },
        jsPDF: { unit: 'mm', format: 'a4', orientation: 'portrait' },
        pagebreak: { mode: ['legacy'] },
      })
      .from(container)
      .outputPdf('blob');
    const data = Array.from(new Uint8Array(await blob.arrayBuffer()));
    await bridge.invoke('write_binary', { path, data });
  } catch (err) {
    console.error('PDF export failed', err);
  } finally {
    if (container && container.parentNode) container.remove();
    // A render that fails half-way leaves the library's invisible full-window
    // overlay behind, which would swallow every click on the page.
    for (const overlay of document.querySelectorAll('body > .html2pdf__overlay')) overlay.remove();
  }
}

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
