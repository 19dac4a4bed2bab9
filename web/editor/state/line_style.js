// The style of the lines around a new or changed line of a block, given to it: a list
// item's marker, numbering and indentation, a block quote's signs, a table row's pipes
// and cell padding, and for a changed line the source's own bytes around the edit.
// Lines come in pairs: `editor`, a line as the editor writes it, and `source`, the line
// of the file that it stands for.

// A line's lead: block quote signs, indentation and a list item's marker.
const LEAD = /^((?:[ \t]*>[ \t]?)*)([ \t]*)((?:[*+-]|(\d{1,9})[.)])(?:[ \t]+|$))?/;

export function leadOf(line) {
  const m = LEAD.exec(line);
  const quotes = (m[1].match(/>/g) || []).length;
  const kind = !m[3] ? '' : m[4] === undefined ? 'bullet' : 'ordered';
  return {
    text: m[0], quote: m[1], indent: m[2], marker: m[3] || '', number: m[4], quotes, kind,
    // Lines with the same key stand at the same place in the nesting.
    key: `${quotes}|${m[2].replace(/\t/g, '    ').length}|${kind}`,
  };
}

// What is left of a line to compare across styles: its letters and digits past the
// lead, or for a line of signs only (a table's separator row, a rule) their shape.
export function signature(line) {
  const rest = line.slice(leadOf(line).text.length);
  const letters = rest.replace(/[^\p{L}\p{N}]+/gu, '');
  if (letters) return letters;
  const shape = line.replace(/\s+/g, '').replace(/(.)\1+/g, '$1');
  return shape ? `#${shape}` : '';
}

// ---- Table rows ------------------------------------------------------------------------

const ROW = /^[ \t]*\|/;
const SEPARATOR_CELL = /^[ \t]*:?-+:?[ \t]*$/;

// A row's cells as written, between its unescaped pipes, and the text around them.
function cellsOf(line) {
  const indent = /^[ \t]*/.exec(line)[0];
  let body = line.slice(indent.length);
  const lead = body.startsWith('|');
  if (lead) body = body.slice(1);
  const trail = /(?<!\\)\|[ \t]*$/.exec(body);
  const end = trail ? trail[0] : '';
  if (trail) body = body.slice(0, body.length - end.length);
  return { indent, lead, end, cells: body.split(/(?<!\\)\|/) };
}

function rowOf({ indent, lead, end }, cells) {
  return indent + (lead ? '|' : '') + cells.join('|') + end;
}

const isSeparator = (line) => cellsOf(line).cells.every((c) => SEPARATOR_CELL.test(c));

// `text` as a cell padded as `like` is: the same spaces in front, and the same width
// where the text fits (a table aligned in columns stays aligned).
function padCell(text, like) {
  if (like === undefined) return ` ${text} `;
  const front = /^ */.exec(like)[0].length;
  const back = like.length - like.trimEnd().length;
  const cell = ' '.repeat(front) + text;
  const space = ' '.repeat(Math.min(back, 1));
  return cell.length + space.length <= like.length ? cell.padEnd(like.length) : cell + space;
}

// A new row in the padding of the source row `like`.
function styleRow(editor, like) {
  const shape = cellsOf(like);
  const cells = cellsOf(editor).cells.map((c, k) => padCell(c.trim(), shape.cells[k]));
  return rowOf(shape, cells);
}

// A changed row: the cells the edit left alone keep their bytes, and so do the cells
// of a separator row whose alignment stayed (the editor sizes them to the text); a
// changed cell keeps the source's bytes outside the edit, padded as it was.
function changeRow(source, before, after) {
  const s = cellsOf(source);
  const b = cellsOf(before).cells;
  const a = cellsOf(after).cells;
  if (s.cells.length !== b.length || a.length !== b.length) return styleRow(after, source);
  const separators = isSeparator(before) && isSeparator(after);
  const norm = (x) => (separators ? x.trim().replace(/-+/g, '-') : x.trim());
  const same = (x, y) => norm(x) === norm(y);
  return rowOf(s, a.map((c, k) => {
    if (same(c, b[k])) return s.cells[k];
    const text = spliceEdit(s.cells[k].trim(), b[k].trim(), c.trim()) ?? c.trim();
    return padCell(text, s.cells[k]);
  }));
}

// ---- Lines -----------------------------------------------------------------------------

function commonPrefix(a, b) {
  let n = 0;
  while (n < a.length && n < b.length && a[n] === b[n]) n++;
  return n;
}

function commonSuffix(a, b, limit) {
  let n = 0;
  while (n < limit && a[a.length - 1 - n] === b[b.length - 1 - n]) n++;
  return n;
}

// The marker of a new item after (or before) the source item `like`: its bullet, or
// the next number unless the list numbers every item alike.
function markerLike({ like, previous, next, after, inList }) {
  if (like.kind !== 'ordered') return like.marker;
  // The first item of a new list is numbered 1.
  if (!inList) return like.marker.replace(/^\d+/, '1');
  const same = [previous, next].some((other) => other && other.number === like.number);
  const number = after && !same ? String(Number(like.number) + 1) : like.number;
  return like.marker.replace(/^\d+/, number);
}

/// `editor`, a line the editor wrote that the source does not have, in the style of
/// the source lines around it. `near(key)` gives the source leads of the kept lines
/// nearest to it at the same place in the nesting ({ like, previous, next, after,
/// inList: whether `like` is in the same list }), and
/// `parent` the lead of the nearest kept line above it that is less deep; `row` the
/// nearest kept table row.
export function styleNewLine(editor, { near, parent, row }) {
  if (ROW.test(editor)) return row && !isSeparator(editor) ? styleRow(editor, row) : editor;
  const lead = leadOf(editor);
  const rest = editor.slice(lead.text.length);
  if (!lead.text) return editor;
  const found = near(lead.key);
  if (found) {
    const marker = lead.kind ? markerLike(found) : '';
    return found.like.quote + found.like.indent + marker + rest;
  }
  if (!parent) return editor;
  // A first nested item or line: indented to its parent's text, with the parent's kind
  // of marker.
  const column = ' '.repeat((parent.indent + parent.marker).replace(/\t/g, '    ').length);
  let marker = '';
  if (lead.kind === 'bullet') marker = (parent.kind === 'bullet' ? parent.marker.trim() : '-') + ' ';
  else if (lead.kind === 'ordered') marker = lead.marker.trim() + ' ';
  return parent.quote + column + marker + rest;
}

/// The source line `source`, which the editor wrote as `before`, after an edit that
/// made it `after`: the source's bytes outside the edited stretch stay.
export function changeLine(source, before, after, context) {
  if (ROW.test(before) && ROW.test(after)) return changeRow(source, before, after);
  const s = leadOf(source);
  const b = leadOf(before);
  const a = leadOf(after);
  if (a.text !== b.text) return styleNewLine(after, context);
  const body = spliceEdit(source.slice(s.text.length), before.slice(b.text.length), after.slice(a.text.length));
  return s.text + (body ?? after.slice(a.text.length));
}

// The source text `sBody`, which the editor wrote as `bBody`, with the edit that made
// that `aBody`: the source's bytes outside the edited stretch stay (its escapes,
// emphasis markers, trailing spaces). Null where the source does not read as the
// editor's text on either side of the edit.
function spliceEdit(sBody, bBody, aBody) {
  const p = commonPrefix(bBody, aBody);
  const q = commonSuffix(bBody, aBody, Math.min(bBody.length, aBody.length) - p);
  const removed = bBody.slice(p, bBody.length - q);
  const added = aBody.slice(p, aBody.length - q);
  // The source reads as the editor's line up to the edit.
  if (sBody.startsWith(bBody.slice(0, p) + removed)) return sBody.slice(0, p) + added + sBody.slice(p + removed.length);
  // Or from the edit to its end (trailing spaces aside).
  const trimmed = sBody.replace(/[ \t]+$/, '');
  const tail = removed + bBody.slice(bBody.length - q);
  if (trimmed.endsWith(tail)) {
    return trimmed.slice(0, trimmed.length - tail.length) + added + trimmed.slice(trimmed.length - q)
      + sBody.slice(trimmed.length);
  }
  return null;
}
