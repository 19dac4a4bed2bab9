// The caret keeps its place when the user switches between the rich tab and the
// Markdown tab: the same line of text and the same character in it, in any script.
// The two tabs hold the same text in different shapes (a paragraph of the rich tab is
// a line of the source with its markup around and inside it; a table row of the
// source holds several cells), so the rich tab's lines are laid along the source's
// lines in order, each found where its characters appear, in order, with only markup
// between them. The caret is then carried by how many of its line's characters stand
// before it. Where the text cannot be found (the editor rewrote it), the editor's own
// mapping stays.

// A character that stands for an image or another inline object in the rich tab; it
// has no counterpart in the source text and is stepped over.
const OBJECT = '\ufffc';
// How far past the last found line a line of the rich tab is looked for.
const LOOK_AHEAD_LINES = 60;

let TextSelection = null;

// An editor plugin that only takes the selection class for the caret it sets.
export function caretAcrossTabs(context) {
  ({ TextSelection } = context.pmState);
  return {};
}

// The rich tab's lines in order: each text block, a code block split at its line
// breaks, with where its text starts in the document.
function richLines(doc) {
  const lines = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    const text = node.textBetween(0, node.content.size, '\n', OBJECT);
    let offset = 0;
    for (const piece of text.split('\n')) {
      lines.push({ text: piece, pos: pos + 1 + offset });
      offset += piece.length + 1;
    }
    return false;
  });
  return lines;
}

// The source lines of the Markdown tab, one paragraph each.
function sourceLines(doc) {
  const lines = [];
  doc.forEach((node, offset) => lines.push({ text: node.textContent, pos: offset + 1 }));
  return lines;
}

// Finds the first `count` characters of `text` in `line` from `from`, in order;
// returns where the first one stands and the index just past the last one, or null.
function findInLine(line, from, text, count = text.length) {
  let at = from;
  let first = -1;
  for (let i = 0; i < count; i++) {
    if (text[i] === OBJECT) continue;
    const found = line.indexOf(text[i], at);
    if (found < 0) return null;
    if (first < 0) first = found;
    at = found + 1;
  }
  return { first: first < 0 ? at : first, end: at };
}

// Lays the rich lines along the source lines: for each rich line with text, the
// source line and column where its characters start. `stop(i, place)` ends the walk.
function align(rich, source, stop) {
  let line = 0;
  let col = 0;
  for (let i = 0; i < rich.length; i++) {
    const { text } = rich[i];
    if (!text.replace(/\ufffc/g, '').trim()) continue;
    let place = null;
    for (let l = line; l < source.length && l <= line + LOOK_AHEAD_LINES; l++) {
      const found = findInLine(source[l].text, l === line ? col : 0, text);
      if (found) {
        place = { line: l, col: l === line ? col : 0, first: found.first };
        line = l;
        col = found.end;
        break;
      }
    }
    if (place && stop(i, place)) return;
  }
}

function caretOf(view) {
  const { selection } = view.state;
  return selection.empty ? selection.head : null;
}

function setCaret(view, pos) {
  if (!TextSelection) return;
  const size = view.state.doc.content.size;
  const at = Math.max(0, Math.min(pos, size));
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, at)).scrollIntoView());
}

// Where the caret is, in the tab shown now, as the line it is in and the characters
// before it; null when there is no single caret.
export function caretPlace(editor) {
  const markdown = editor.isMarkdownMode();
  const view = markdown ? editor.mdEditor.view : editor.wwEditor.view;
  const head = caretOf(view);
  if (head === null) return null;
  const lines = markdown ? sourceLines(view.state.doc) : richLines(view.state.doc);
  let index = -1;
  for (let i = 0; i < lines.length && lines[i].pos <= head; i++) index = i;
  if (index < 0) return null;
  return { markdown, lines, index, offset: head - lines[index].pos };
}

// Puts the caret at `place` (taken in the other tab) in the tab shown now.
export function restoreCaret(editor, place) {
  if (!place || place.markdown === editor.isMarkdownMode()) return;
  if (place.markdown) toRich(editor, place);
  else toSource(editor, place);
}

function toSource(editor, { lines: rich, index, offset }) {
  const view = editor.mdEditor.view;
  const source = sourceLines(view.state.doc);
  const { text } = rich[index];
  let target = null;
  align(rich, source, (i, place) => {
    if (i < index) return false;
    if (i === index) {
      const line = source[place.line].text;
      const found = offset > 0 ? findInLine(line, place.col, text, offset) : null;
      target = source[place.line].pos + (offset > 0 ? (found ? found.end : line.length) : place.first);
    } else if (target === null) {
      // The caret's own line has no text: just before the next line that has.
      target = source[place.line].pos + place.first;
    }
    return true;
  });
  if (target !== null) setCaret(view, target);
}

function toRich(editor, { lines: source, index: sourceIndex, offset }) {
  const view = editor.wwEditor.view;
  const rich = richLines(view.state.doc);
  let best = null;
  align(rich, source, (i, place) => {
    if (place.line > sourceIndex) {
      if (!best) best = { pos: rich[i].pos, line: place.line };
      return true;
    }
    if (place.line === sourceIndex && place.first > offset && best && best.line === sourceIndex) return true;
    best = { i, place, line: place.line };
    return false;
  });
  if (!best) return;
  if (best.pos !== undefined) {
    setCaret(view, best.pos);
    return;
  }
  const { text, pos } = rich[best.i];
  if (best.line < sourceIndex) {
    setCaret(view, pos + text.length);
    return;
  }
  // How many of the line's characters stand before the caret in the source.
  const before = source[sourceIndex].text.slice(0, offset);
  let at = best.place.col;
  let count = 0;
  for (const c of text) {
    if (c !== OBJECT) {
      const found = before.indexOf(c, at);
      if (found < 0) break;
      at = found + 1;
    }
    count += c.length;
  }
  setCaret(view, pos + count);
}
