// The outline: a panel on the left of the text listing the document's headings,
// indented by level, in either tab. It is read again once the typing pauses, from the
// editor's own trees (the rich tab's top-level nodes, the Markdown tab's parsed
// blocks), never by writing the document out. The entry of the section that the caret
// or the view is in is marked; a click, or Enter on an entry, takes the caret and the
// view to its heading. Arrow keys move between entries, Escape goes back to the text.
// Shown or hidden from View → Show Outline (the native side keeps the choice); its
// width, dragged or set with the arrow keys on its edge, is kept as well.
import { invoke } from '../../shared/bridge_client.js';
import { editor } from '../state/document_state.js';
import { t } from '../../shared/i18n.js';

const DEFAULT_WIDTH = 240;
const MIN_WIDTH = 140;
const MAX_WIDTH = 600;
const WIDTH_STEP = 16;
const REFRESH_DELAY_MS = 300;
const WIDTH_SAVE_DELAY_MS = 400;

function textOfMarkdownNode(node) {
  let text = '';
  for (let child = node.firstChild; child; child = child.next) {
    if (child.type === 'softbreak' || child.type === 'linebreak') text += ' ';
    else if (typeof child.literal === 'string' && !child.firstChild) text += child.literal;
    else text += textOfMarkdownNode(child);
  }
  return text;
}

function richHeadings() {
  const found = [];
  editor.wwEditor.view.state.doc.forEach((node, offset) => {
    if (node.type.name === 'heading') {
      found.push({ level: node.attrs.level, text: node.textContent.trim(), pos: offset });
    }
  });
  return found;
}

// The Markdown tab holds one block per source line; its parser's top-level headings
// (ATX and Setext) give the lines.
function markdownHeadings() {
  const lines = [];
  for (let node = editor.toastMark.getRootNode().firstChild; node; node = node.next) {
    if (node.type === 'heading') {
      lines.push({ level: node.level, text: textOfMarkdownNode(node).trim(), line: node.sourcepos[0][0] });
    }
  }
  if (!lines.length) return lines;
  const { doc } = editor.mdEditor.view.state;
  const starts = [];
  let wanted = 0;
  doc.forEach((_, offset, index) => {
    while (wanted < lines.length && lines[wanted].line === index + 1) {
      starts[wanted] = offset;
      wanted++;
    }
  });
  return lines.filter((_, i) => starts[i] !== undefined).map((h, i) => ({ ...h, pos: starts[i] }));
}

/// The document's headings in order: { level, text, pos, line? }.
export function outlineHeadings() {
  if (!editor) return [];
  return editor.isMarkdownMode() ? markdownHeadings() : richHeadings();
}

function view() {
  return editor.isMarkdownMode() ? editor.mdEditor.view : editor.wwEditor.view;
}

function sameEntries(a, b) {
  return a.length === b.length
    && a.every((e, i) => e.level === b[i].level && e.text === b[i].text);
}

function caretInView(v) {
  let caret;
  try {
    caret = v.coordsAtPos(v.state.selection.from);
  } catch (_) {
    return false; // a position the view cannot place is not in view
  }
  const frame = v.dom.getBoundingClientRect();
  return caret.top >= frame.top && caret.bottom <= frame.bottom;
}

// The page's outline panel for its editor, with its own headings, current entry and
// width; made once by the page.
export function createOutline() {
  let panel = null;
  let list = null;
  let resizer = null;
  // The headings shown: { level, text, pos } with pos the heading block's start in the
  // tab's own document, and line (Markdown tab) its source line.
  let entries = [];
  let currentIndex = -1;
  let refreshTimer = 0;
  let stale = true;
  let width = DEFAULT_WIDTH;
  let widthTimer = 0;

  function outlineShown() {
    return !!panel && !panel.hidden;
  }

  function render() {
    list.replaceChildren(...entries.map((entry, i) => {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'outline-entry';
      button.dataset.level = String(entry.level);
      button.dataset.index = String(i);
      button.style.paddingLeft = `${8 + (entry.level - 1) * 14}px`;
      button.textContent = entry.text || '(untitled heading)';
      button.title = button.textContent;
      item.appendChild(button);
      return item;
    }));
    list.hidden = entries.length === 0;
    panel.querySelector('.outline-empty').hidden = entries.length !== 0;
    markCurrent(currentIndex, true);
  }

  /// Reads the headings again and shows them; the entries' elements are made anew only
  /// when a heading changed, so a focused entry keeps its focus while the text is edited.
  function refreshOutline() {
    clearTimeout(refreshTimer);
    refreshTimer = 0;
    if (!outlineShown() || !editor) {
      stale = true;
      return;
    }
    stale = false;
    const found = outlineHeadings();
    const changed = !sameEntries(found, entries);
    entries = found;
    if (changed) render();
    markSectionOfCaret();
  }

  function scheduleRefresh() {
    clearTimeout(refreshTimer);
    if (!outlineShown()) {
      stale = true;
      return;
    }
    refreshTimer = setTimeout(refreshOutline, REFRESH_DELAY_MS);
  }

  function markCurrent(index, force = false) {
    if (index === currentIndex && !force) return;
    currentIndex = index;
    for (const button of list.querySelectorAll('.outline-entry')) {
      const on = Number(button.dataset.index) === index;
      button.classList.toggle('current', on);
      if (on) button.setAttribute('aria-current', 'location');
      else button.removeAttribute('aria-current');
    }
  }

  function lastAtOrBefore(pos) {
    let found = -1;
    for (let i = 0; i < entries.length && entries[i].pos <= pos; i++) found = i;
    return found;
  }

  function markSectionOfCaret() {
    if (!outlineShown() || !editor) return;
    markCurrent(lastAtOrBefore(view().state.selection.from));
  }

  // The section whose heading is the last one at or above the top of the view, unless
  // the caret is in view: then its section, so that a jump to a heading (which scrolls
  // the heading to the top) is never undone by the scroll that follows it.
  function markSectionOfView() {
    if (!outlineShown() || !editor || !entries.length) return;
    const v = view();
    if (caretInView(v)) {
      markSectionOfCaret();
      return;
    }
    const top = v.dom.getBoundingClientRect().top + 4;
    let found = -1;
    for (let i = 0; i < entries.length; i++) {
      const el = v.nodeDOM(entries[i].pos);
      if (!el || !el.getBoundingClientRect) continue;
      if (el.getBoundingClientRect().top <= top) found = i;
      else break;
    }
    markCurrent(found === -1 ? 0 : found);
  }

  /// Takes the caret and the view to the heading of entry `index`.
  function goToHeading(index) {
    const entry = entries[index];
    if (!entry || !editor) return;
    if (editor.isMarkdownMode()) editor.setSelection([entry.line, 1], [entry.line, 1]);
    else editor.setSelection(entry.pos + 1, entry.pos + 1);
    const v = view();
    const el = v.nodeDOM(entry.pos);
    if (el && el.getBoundingClientRect) {
      v.dom.scrollTop += el.getBoundingClientRect().top - v.dom.getBoundingClientRect().top;
    }
    editor.focus();
    markCurrent(index);
  }

  function setWidth(value, save) {
    width = Math.max(MIN_WIDTH, Math.min(MAX_WIDTH, Math.round(value)));
    panel.style.width = `${width}px`;
    resizer.setAttribute('aria-valuenow', String(width));
    if (!save) return;
    clearTimeout(widthTimer);
    widthTimer = setTimeout(() => invoke('set_outline_width', { width }).catch(() => {}),
      WIDTH_SAVE_DELAY_MS);
  }

  /// Shows or hides the panel; `focus` puts the keyboard on the current entry.
  function applyOutlineVisibility(on, { focus = false } = {}) {
    panel.hidden = !on;
    resizer.hidden = !on;
    if (!on) {
      if (panel.contains(document.activeElement) && editor) editor.focus();
      return;
    }
    if (stale || !entries.length) refreshOutline();
    else markSectionOfCaret();
    if (focus) {
      const target = list.querySelector('.outline-entry.current') || list.querySelector('.outline-entry');
      if (target) target.focus();
    }
  }

  function onListKey(e) {
    const buttons = [...list.querySelectorAll('.outline-entry')];
    const at = buttons.indexOf(document.activeElement);
    let next = null;
    if (e.key === 'ArrowDown') next = buttons[Math.min(at + 1, buttons.length - 1)];
    else if (e.key === 'ArrowUp') next = buttons[Math.max(at - 1, 0)];
    else if (e.key === 'Home') next = buttons[0];
    else if (e.key === 'End') next = buttons[buttons.length - 1];
    else if (e.key === 'Escape' && editor) {
      e.preventDefault();
      editor.focus();
      return;
    } else return;
    e.preventDefault();
    if (next) next.focus();
  }

  function onResizerKey(e) {
    if (e.key === 'ArrowLeft') setWidth(width - WIDTH_STEP, true);
    else if (e.key === 'ArrowRight') setWidth(width + WIDTH_STEP, true);
    else return;
    e.preventDefault();
  }

  function onResizerDrag(e) {
    e.preventDefault();
    resizer.setPointerCapture(e.pointerId);
    const left = panel.getBoundingClientRect().left;
    const move = (m) => setWidth(m.clientX - left, false);
    const done = () => {
      resizer.removeEventListener('pointermove', move);
      resizer.removeEventListener('pointerup', done);
      resizer.removeEventListener('pointercancel', done);
      setWidth(width, true);
    };
    resizer.addEventListener('pointermove', move);
    resizer.addEventListener('pointerup', done);
    resizer.addEventListener('pointercancel', done);
  }

  /// Builds the panel beside the editor's own frame and follows the editor's changes.
  function wireOutline() {
    const host = document.getElementById('editor');
    panel = document.createElement('nav');
    panel.id = 'outline';
    panel.setAttribute('aria-label', t('Outline'));
    panel.hidden = true;
    const title = document.createElement('div');
    title.className = 'outline-title';
    title.id = 'outline-title';
    title.textContent = t('Outline');
    list = document.createElement('ul');
    list.id = 'outline-list';
    list.setAttribute('aria-labelledby', 'outline-title');
    const empty = document.createElement('p');
    empty.className = 'outline-empty';
    empty.textContent = t('No headings');
    panel.append(title, list, empty);
    resizer = document.createElement('div');
    resizer.id = 'outline-resizer';
    resizer.hidden = true;
    resizer.tabIndex = 0;
    resizer.setAttribute('role', 'separator');
    resizer.setAttribute('aria-orientation', 'vertical');
    resizer.setAttribute('aria-label', t('Outline width'));
    resizer.setAttribute('aria-valuemin', String(MIN_WIDTH));
    resizer.setAttribute('aria-valuemax', String(MAX_WIDTH));
    host.prepend(panel, resizer);
    setWidth(DEFAULT_WIDTH, false);

    list.addEventListener('click', (e) => {
      const button = e.target.closest('.outline-entry');
      if (button) goToHeading(Number(button.dataset.index));
    });
    list.addEventListener('keydown', onListKey);
    resizer.addEventListener('keydown', onResizerKey);
    resizer.addEventListener('pointerdown', onResizerDrag);

    editor.on('change', scheduleRefresh);
    editor.on('changeMode', () => refreshOutline());
    editor.on('caretChange', () => requestAnimationFrame(markSectionOfCaret));
    // Scrolling does not bubble: the tabs' scrolling parts are heard on the way down.
    host.addEventListener('scroll', (e) => {
      if (!panel.contains(e.target)) requestAnimationFrame(markSectionOfView);
    }, true);
  }

  /// Start-up: visibility and width as the state file keeps them (hidden by default).
  function loadOutline(state) {
    if (state && Number.isInteger(state.outline_width)) setWidth(state.outline_width, false);
    applyOutlineVisibility(!!(state && state.show_outline));
  }

  return {
    outlineShown, refreshOutline, goToHeading, applyOutlineVisibility, loadOutline, wireOutline,
  };
}
