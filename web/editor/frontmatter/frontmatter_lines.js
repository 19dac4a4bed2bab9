// The line rule, for frontmatter blocks that strict YAML rejects: each top-level
// `key:` line at the first column starts an entry, and its value is read whole.
//
// - A value that opens a quote runs to its closing quote, across lines, and is
//   folded and unescaped as YAML reads it.
// - A block scalar indicator (`|`, `>`, with chomping and indentation indicators)
//   takes the indented and blank lines below it.
// - Any other (plain) value takes the following lines that are indented, or that
//   start no `key:` and no comment at the first column.
//
// The native catalogue reads blocks with the same rule (frontmatter_lines.cpp); the
// shared fixture table keeps the two readings equal. This module touches no page
// element and needs no YAML library.
import { N_ } from '../../shared/i18n.js';

export const LINE_RULES = { name: /^name:\s?(.*)$/, description: /^description:\s?(.*)$/ };
const TOP_KEY = /^([^ \t#-][^:]*):(?=[ \t]|$)/;
const BLOCK_HEADER = /^[|>](?:[1-9][-+]?|[-+][1-9]?)?(?:[ \t]+#.*)?[ \t]*$/;
const AFTER_QUOTE = /^(?:[ \t]+#.*)?[ \t]*$/;
// The detail that a block read only by lenient readers is warned with.
export const UNINDENTED_QUOTE = N_('a quoted value goes on at the first column, which strict YAML readers reject');

// A lone quote character both begins and ends the value, so it unquotes to nothing.
export function fmUnquote(value) {
  const v = value.trim();
  const first = v[0];
  const last = v[v.length - 1];
  if ((first === '"' && last === '"') || (first === "'" && last === "'")) return v.slice(1, -1);
  return v;
}

const isBlank = (line) => /^[ \t]*$/.test(line);
const isIndented = (line) => line[0] === ' ' || line[0] === '\t';
const trimTabs = (s) => s.replace(/^[ \t]+|[ \t]+$/g, '');

// The lines of a block's content, each with its break removed and with the offset
// where it starts.
export function splitLines(content) {
  const lines = [];
  let at = 0;
  for (const m of content.matchAll(/\r?\n/g)) {
    lines.push({ text: content.slice(at, m.index), start: at });
    at = m.index + m[0].length;
  }
  lines.push({ text: content.slice(at), start: at });
  return lines;
}

// The key that `text` starts an entry for, with the rest of the line after the
// colon; null when it starts none.
function keyLine(text) {
  for (const key of ['name', 'description']) {
    const m = LINE_RULES[key].exec(text);
    if (m) return { key, bar: true, rest: text.slice(key.length + 1) };
  }
  const m = TOP_KEY.exec(text);
  return m ? { key: m[1], bar: false, rest: text.slice(m[0].length) } : null;
}

const DOUBLE_ESCAPES = {
  0: '\0', a: '\x07', b: '\b', t: '\t', '\t': '\t', n: '\n', v: '\x0b', f: '\f', r: '\r', e: '\x1b',
  ' ': ' ', '"': '"', '/': '/', '\\': '\\', N: '\x85', _: '\xa0', L: '\u2028', P: '\u2029',
};
const HEX_ESCAPES = { x: 2, u: 4, U: 8 };

/// Whether a line starts a top-level entry.
export const startsEntry = (text) => keyLine(text) !== null;

// A quoted scalar's text between its quotes, folded and unescaped: a line break
// between two lines becomes a space, each empty line between them a line break, and
// the white space around a break is dropped.
export function decodeQuoted(raw, quote) {
  let out = '';
  let keep = 0; // the length of `out` without the unescaped white space that ends it
  let i = 0;
  const breakAt = (j) => (raw[j] === '\n' ? 1 : raw[j] === '\r' && raw[j + 1] === '\n' ? 2 : 0);
  const skipPrefix = (j) => {
    while (raw[j] === ' ' || raw[j] === '\t') j++;
    return j;
  };
  while (i < raw.length) {
    const c = raw[i];
    const br = breakAt(i);
    if (br) {
      out = out.slice(0, keep);
      let j = skipPrefix(i + br);
      let empty = 0;
      for (let b = breakAt(j); b; b = breakAt(j)) {
        empty += 1;
        j = skipPrefix(j + b);
      }
      out += empty ? '\n'.repeat(empty) : ' ';
      keep = out.length;
      i = j;
    } else if (quote === "'" && c === "'" && raw[i + 1] === "'") {
      out += "'";
      keep = out.length;
      i += 2;
    } else if (quote === '"' && c === '\\') {
      const next = raw[i + 1];
      const escBreak = breakAt(i + 1);
      if (escBreak) {
        // An escaped line break joins the lines without a space.
        keep = out.length;
        i = skipPrefix(i + 1 + escBreak);
      } else if (next in HEX_ESCAPES) {
        const digits = raw.slice(i + 2, i + 2 + HEX_ESCAPES[next]);
        const code = /^[0-9a-fA-F]+$/.test(digits) && digits.length === HEX_ESCAPES[next] ? parseInt(digits, 16) : -1;
        if (code >= 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff)) {
          out += String.fromCodePoint(code);
          i += 2 + digits.length;
        } else {
          out += c;
          i += 1;
        }
        keep = out.length;
      } else if (next !== undefined && next in DOUBLE_ESCAPES) {
        out += DOUBLE_ESCAPES[next];
        keep = out.length;
        i += 2;
      } else {
        out += c;
        keep = out.length;
        i += 1;
      }
    } else {
      out += c;
      if (c !== ' ' && c !== '\t') keep = out.length;
      i += 1;
    }
  }
  return out;
}

// Where the quoted value that opens at column `col` of line `from` closes: its line
// and column, or null when it never closes in the block.
function closingQuote(lines, from, col) {
  const quote = lines[from].text[col];
  let start = col + 1;
  for (let l = from; l < lines.length; l++, start = 0) {
    const text = lines[l].text;
    for (let i = start; i < text.length; i++) {
      if (quote === '"' && text[i] === '\\') i += 1;
      else if (quote === "'" && text[i] === "'" && text[i + 1] === "'") i += 1;
      else if (text[i] === quote) return { line: l, col: i };
    }
  }
  return null;
}

// A block scalar's lines below its header at line `at`: the last line it takes and
// its value.
function blockScalar(lines, at, header) {
  const kind = header[0];
  const digit = /[1-9]/.exec(header.replace(/#.*$/, ''));
  const chomp = /^[|>][1-9]?-/.test(header) ? '-' : /^[|>][1-9]?\+/.test(header) ? '+' : '';
  let indent = digit ? Number(digit[0]) : 0;
  let last = at;
  const body = [];
  for (let l = at + 1; l < lines.length; l++) {
    const text = lines[l].text;
    if (isBlank(text)) {
      body.push(text);
      continue;
    }
    const spaces = /^ */.exec(text)[0].length;
    if (!indent) indent = spaces;
    if (!indent || spaces < indent) break;
    body.push(text);
    last = l;
  }
  // The lines up to the last one with text; the blank lines after it count only for
  // keep chomping.
  const content = body.slice(0, last - at).map((t) => (isBlank(t) && t.length <= indent ? '' : t.slice(indent)));
  const trailing = body.length - content.length;
  let text = '';
  if (kind === '|') {
    text = content.join('\n');
  } else {
    let prev = null; // the last non-empty line: was it more indented?
    let empty = 0;
    for (const line of content) {
      if (line === '') {
        empty += 1;
        continue;
      }
      const more = isIndented(line);
      if (prev === null) text += '\n'.repeat(empty);
      else if (prev || more) text += '\n'.repeat(empty + 1);
      else text += empty ? '\n'.repeat(empty) : ' ';
      text += line;
      prev = more;
      empty = 0;
    }
  }
  if (!content.length) return { last, value: '' };
  if (chomp !== '-') text += '\n';
  if (chomp === '+') text += '\n'.repeat(trailing);
  return { last, value: text };
}

// The entries of a block's content: for each `key:` line at the first column, the
// lines its value takes (`first` to `last`), how the value is written and its text.
// `otherLines` are the indexes of non-blank lines outside every name and
// description entry.
export function scanEntries(content) {
  const lines = splitLines(content);
  const entries = [];
  for (let i = 0; i < lines.length;) {
    const found = keyLine(lines[i].text);
    if (!found) {
      i += 1;
      continue;
    }
    const entry = { key: found.key, bar: found.bar, first: i, last: i, style: 'plain', value: '', rest: found.rest };
    const lead = /^[ \t]*/.exec(found.rest)[0].length;
    const v = found.rest.slice(lead);
    const col = lines[i].text.length - found.rest.length + lead;
    let close = null;
    if (v[0] === '"' || v[0] === "'") {
      close = closingQuote(lines, i, col);
      if (close && !AFTER_QUOTE.test(lines[close.line].text.slice(close.col + 1))) close = null;
      if (!close && !closingQuote(lines, i, col)) entry.style = 'unclosed';
    }
    if (close) {
      entry.style = 'quoted';
      entry.last = close.line;
      const from = lines[i].start + col + 1;
      entry.value = decodeQuoted(content.slice(from, lines[close.line].start + close.col), v[0]);
    } else if (entry.style === 'plain' && BLOCK_HEADER.test(v)) {
      entry.style = 'block';
      const block = blockScalar(lines, i, v);
      entry.last = block.last;
      entry.value = block.value;
    } else {
      if (entry.style === 'plain') {
        for (let l = i + 1; l < lines.length; l++) {
          const text = lines[l].text;
          if (isBlank(text)) continue;
          if (!isIndented(text) && (startsEntry(text) || text[0] === '#')) break;
          entry.last = l;
        }
      }
      if (entry.last === i) {
        entry.value = fmUnquote(found.rest);
      } else {
        // Folded as YAML folds a plain value.
        let text = trimTabs(found.rest);
        let empty = 0;
        for (let l = i + 1; l <= entry.last; l++) {
          const line = trimTabs(lines[l].text);
          if (line === '') {
            empty += 1;
            continue;
          }
          text += (text === '' ? '' : empty ? '\n'.repeat(empty) : ' ') + line;
          empty = 0;
        }
        entry.value = text;
      }
    }
    entries.push(entry);
    i = entry.last + 1;
  }
  return { lines, entries };
}

// The line rule's reading of a block's content: the name and description (a later
// entry replaces an earlier one), their entries, and every other non-blank line.
export function readLineRule(content) {
  const { lines, entries } = scanEntries(content);
  const found = { name: '', description: '', entry: {}, otherLines: [], lines };
  const inBar = new Set();
  for (const entry of entries) {
    if (!entry.bar) continue;
    found[entry.key] = entry.value;
    found.entry[entry.key] = entry;
    for (let l = entry.first; l <= entry.last; l++) inBar.add(l);
  }
  lines.forEach((line, l) => {
    if (!inBar.has(l) && line.text.trim() !== '') found.otherLines.push(line.text);
  });
  return found;
}

// The content with every line of a quoted top-level value that lies at the first
// column indented by two spaces, which leaves each value as it reads; `line` is the
// first such line (from 1), or 0 when none needed it.
export function indentQuotedLines(content) {
  const { lines, entries } = scanEntries(content);
  const fix = new Set();
  for (const entry of entries) {
    if (entry.style !== 'quoted') continue;
    for (let l = entry.first + 1; l <= entry.last; l++) {
      if (!isBlank(lines[l].text) && lines[l].text[0] !== ' ') fix.add(l);
    }
  }
  if (!fix.size) return { text: content, line: 0 };
  let text = '';
  lines.forEach((line, l) => {
    const end = l + 1 < lines.length ? lines[l + 1].start : content.length;
    text += (fix.has(l) ? '  ' : '') + content.slice(line.start, end);
  });
  return { text, line: Math.min(...fix) + 1 };
}
