// Writing a changed name or description back into a skill's frontmatter block. A
// rewrite replaces only the bytes of the value that changed and checks by parsing the
// result that the new value reads back exactly and nothing else moved.
import { indentQuotedLines, readLineRule, scanEntries, startsEntry } from './frontmatter_lines.js';
import {
  BAR_KEYS, columnAt, findPair, parseYaml, readYaml,
} from './frontmatter_text.js';

const YAML = window.YAML;

// Characters that no value is written with as they stand: control characters, the
// line and paragraph separators, NEL and the byte-order mark.
const UNPRINTABLE = /[\x00-\x08\x0b-\x1f\x7f-\x9f\u2028\u2029\ufeff]/;
// First characters that make YAML read a plain value as something else.
const INDICATOR_START = /^[-?:,[\]{}#&*!|>'"%@`]/;
// Words that YAML 1.1 readers take for booleans.
const YAML11_BOOL = /^(?:y|Y|yes|Yes|YES|n|N|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF)$/;
const WRAP_WIDTH = 80;

// ---- How a value is written ----------------------------------------------------------

// A plain value only where every common YAML reader (failsafe, core and YAML 1.1
// schemas) reads it back as exactly this text.
export function fmIsPlainSafe(value) {
  if (!value || value !== value.trim() || /[\t\n\r]/.test(value) || UNPRINTABLE.test(value)) return false;
  if (INDICATOR_START.test(value) || value.includes(': ') || value.includes(' #') || value.endsWith(':')) return false;
  if (YAML11_BOOL.test(value)) return false;
  for (const schema of ['failsafe', 'core', 'yaml-1.1']) {
    const doc = parseYaml(value, schema);
    const node = doc.contents;
    if (doc.errors.length || doc.warnings.length || !YAML.isScalar(node) || node.type !== 'PLAIN'
      || node.value !== value) return false;
  }
  return true;
}

const ESCAPES = {
  '"': '\\"', '\\': '\\\\', '\0': '\\0', '\x07': '\\a', '\b': '\\b', '\t': '\\t', '\n': '\\n',
  '\x0b': '\\v', '\f': '\\f', '\r': '\\r', '\x1b': '\\e', '\x85': '\\N', '\u2028': '\\L', '\u2029': '\\P',
};

// A double-quoted value on one line; it holds any text.
export function fmDoubleQuoted(value) {
  let out = '"';
  for (const ch of value) {
    if (ESCAPES[ch]) out += ESCAPES[ch];
    else if (UNPRINTABLE.test(ch) || /^[\ud800-\udfff]$/.test(ch)) {
      out += '\\u' + ch.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0');
    } else out += ch;
  }
  return out + '"';
}

function singleQuoted(value) {
  if (/[\n\r]/.test(value) || UNPRINTABLE.test(value)) return null;
  return "'" + value.replace(/'/g, "''") + "'";
}

// Breaks one long line at single spaces between words into lines of at most `width`
// characters where it can; a folded block joins them back with single spaces.
function wrapWords(text, width) {
  const lines = [];
  let start = 0;
  let lastBreak = -1;
  for (let i = 1; i < text.length - 1; i++) {
    if (text[i] !== ' ' || /\s/.test(text[i - 1]) || /\s/.test(text[i + 1])) continue;
    if (i - start > width && lastBreak > start) {
      lines.push(text.slice(start, lastBreak));
      start = lastBreak + 1;
    }
    lastBreak = i;
  }
  if (text.length - start > width && lastBreak > start) {
    lines.push(text.slice(start, lastBreak));
    start = lastBreak + 1;
  }
  lines.push(text.slice(start));
  return lines;
}

// Like wrapWords, but the lines of a folded block as it was (`old`) stay as they were
// while the text still begins with them, so that an edit near its end rewrites only
// the last lines; the last old line is wrapped again with what follows it.
function wrapKeeping(text, width, old) {
  const kept = [];
  let rest = text;
  for (const line of old.slice(0, -1)) {
    if (!line || /\s$/.test(line) || !rest.startsWith(line + ' ') || /^\s/.test(rest.slice(line.length + 1))) break;
    kept.push(line);
    rest = rest.slice(line.length + 1);
  }
  return [...kept, ...wrapWords(rest, width)];
}

// A literal (`|`) or folded (`>`) block scalar for `value`: its header and its lines,
// indented by `indent` spaces under a key at column `keyColumn`. Chomping keeps the
// value's trailing line breaks; an indentation indicator is given when the first line
// begins with a space. Null when the style cannot hold the value.
function blockScalar(kind, value, indent, keyColumn, eol, width = WRAP_WIDTH, old = []) {
  const text = value.replace(/\n+$/, '');
  const trailing = value.length - text.length;
  if (!text || value.includes('\r') || UNPRINTABLE.test(value)) return null;
  let lines;
  if (kind === '>') {
    if (text.includes('\n') || text !== text.trim()) return null;
    lines = wrapKeeping(text, Math.max(width - indent, 20), old);
  } else {
    lines = text.split('\n');
  }
  // A first line that begins with a space would be taken for deeper indentation.
  let indicator = '';
  if (lines.find((l) => l !== '').startsWith(' ')) {
    const relative = indent - keyColumn;
    if (relative < 1 || relative > 9) return null;
    indicator = String(relative);
  }
  const chomp = trailing === 0 ? '-' : trailing === 1 ? '' : '+';
  const pad = ' '.repeat(indent);
  const body = lines.map((l) => (l === '' ? '' : pad + l));
  for (let i = 1; i < trailing; i++) body.push('');
  return { header: kind + indicator + chomp, body: body.join(eol) };
}

// ---- Rewriting a valid YAML block -----------------------------------------------------

function dataOf(doc) {
  try {
    return doc.contents ? doc.toJS() : {};
  } catch (_) {
    return null;
  }
}

// JSON with the keys of every mapping sorted, so that two readings compare as data.
function canonical(data) {
  return JSON.stringify(data, (_, v) => (v && typeof v === 'object' && !Array.isArray(v)
    ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, v[k]])) : v));
}

// End of the line that holds `offset`: the index of its line break, or the text's end.
function lineEnd(text, offset) {
  const at = text.indexOf('\n', offset);
  return at < 0 ? text.length : at;
}

// The texts of `content` with the existing pair's value replaced, best style first.
function replacements(content, pair, value, eol) {
  const node = pair.value;
  if (!node || !node.range) return [];
  const keyColumn = columnAt(content, pair.key.range[0]);
  const style = YAML.isScalar(node) ? node.type : node.flow ? 'FLOW_COLLECTION' : 'BLOCK_COLLECTION';
  const blockScalarNode = style === 'BLOCK_LITERAL' || style === 'BLOCK_FOLDED';
  // A block collection starts on a later line: its region begins after the colon.
  const at = style === 'BLOCK_COLLECTION' ? content.indexOf(':', pair.key.range[1]) + 1 : node.range[0];
  const end = node.range[1];
  const lead = /\s/.test(content[at - 1] ?? ' ') ? '' : ' ';

  // Where a new inline or block value goes, and what it keeps around it: a block's
  // region runs to the end of its last line, and a block scalar's header may carry a
  // comment. A flow value written as a block takes the rest of its line (a comment)
  // onto the block's header; anything else there leaves it inline.
  let inline;
  let block;
  if (blockScalarNode || style === 'BLOCK_COLLECTION') {
    const header = content.slice(at, lineEnd(content, at)).replace(/\r$/, '');
    const comment = blockScalarNode ? (/[ \t]+#.*$/.exec(header) || [''])[0] : '';
    const tail = content[end - 1] === '\n' ? eol : '';
    inline = { from: at, to: end, after: comment + tail };
    block = { from: at, to: end, comment, tail };
  } else {
    inline = { from: at, to: end, after: '' };
    const restEnd = lineEnd(content, end);
    const rest = content.slice(end, restEnd).replace(/\r$/, '');
    const ends = restEnd < content.length;
    block = /^\s*(#.*)?$/.test(rest)
      ? { from: at, to: ends ? restEnd + 1 : restEnd, comment: rest.trimEnd(), tail: ends ? eol : '' }
      : null;
  }

  // A block scalar keeps its indentation; a folded one wraps at its longest line.
  let indent = keyColumn + 2;
  let width = WRAP_WIDTH;
  let oldLines = [];
  if (blockScalarNode) {
    const headerEnd = lineEnd(content, at);
    const digit = /^[|>][-+]?(\d)/.exec(content.slice(at, headerEnd));
    const lines = content.slice(headerEnd + 1, end).split(/\r?\n/).filter((l) => l.trim() !== '');
    const found = lines.length ? /^ */.exec(lines[0])[0].length : 0;
    if (digit) indent = keyColumn + Number(digit[1]);
    else if (found > keyColumn) indent = found;
    width = Math.max(WRAP_WIDTH, ...lines.map((l) => l.trim().length + indent));
    if (style === 'BLOCK_FOLDED') oldLines = lines.map((l) => l.replace(/\r$/, ''))
      .every((l) => l.startsWith(' '.repeat(indent)) && l[indent] !== ' ') ? lines.map((l) => l.trim()) : [];
  }

  const multiLine = value.includes('\n');
  const kinds = {
    PLAIN: ['plain', multiLine && '|', 'double'],
    QUOTE_DOUBLE: ['double'],
    QUOTE_SINGLE: ['single', multiLine && '|', 'double'],
    BLOCK_LITERAL: ['|', 'double'],
    BLOCK_FOLDED: ['>', multiLine && '|', 'double'],
    FLOW_COLLECTION: ['plain', multiLine && '|', 'double'],
    BLOCK_COLLECTION: ['plain', multiLine && '|', 'double'],
  }[style] || ['double'];

  const splice = ({ from, to }, text) => content.slice(0, from) + text + content.slice(to);
  const out = [];
  for (const kind of kinds.filter(Boolean)) {
    if (kind === '|' || kind === '>') {
      const scalar = block && blockScalar(kind, value, indent, keyColumn, eol, width, kind === '>' ? oldLines : []);
      if (scalar) out.push(splice(block, lead + scalar.header + block.comment + eol + scalar.body + block.tail));
      continue;
    }
    const text = kind === 'plain' ? (fmIsPlainSafe(value) ? value : null)
      : kind === 'single' ? singleQuoted(value) : fmDoubleQuoted(value);
    if (text !== null) out.push(splice(inline, lead + text + inline.after));
  }
  return out;
}

// The texts of a new `key: value` pair at column `column`, best style first.
function pairTexts(key, value, column, eol) {
  const pad = ' '.repeat(column);
  const out = [];
  if (fmIsPlainSafe(value)) out.push(`${pad}${key}: ${value}`);
  if (value.includes('\n')) {
    const block = blockScalar('|', value, column + 2, column, eol);
    if (block) out.push(`${pad}${key}: ${block.header}${eol}${block.body}`);
  }
  out.push(`${pad}${key}: ${fmDoubleQuoted(value)}`);
  return out;
}

// The texts of `content` with a pair for the missing key added as a line of its own:
// the name before the first line, the description right after the name's value or
// else at the end.
function insertions(content, pairs, top, key, value, eol) {
  if (top && top.flow) return [];
  const column = pairs.length ? columnAt(content, pairs[0].key.range[0]) : 0;
  const namePair = key === 'description' ? findPair(pairs, 'name') : null;
  return pairTexts(key, value, column, eol).map((line) => {
    if (content === '') return line;
    if (key === 'name') return line + eol + content;
    if (!namePair) return content + eol + line;
    const after = namePair.value && namePair.value.range ? namePair.value.range[1] : namePair.key.range[1];
    if (content[after - 1] === '\n') return content.slice(0, after) + line + eol + content.slice(after);
    const end = lineEnd(content, after);
    if (end === content.length) return content + eol + line;
    return content.slice(0, end + 1) + line + eol + content.slice(end + 1);
  });
}

// The YAML library writes the whole block anew: the last resort when no edit in place
// reads back right (say, a top level written as a flow mapping).
function rewrittenByLibrary(doc, key, value, eol) {
  if (!doc.contents) doc.contents = doc.createNode({});
  const node = doc.createNode(value);
  node.type = 'QUOTE_DOUBLE';
  doc.set(key, node);
  return doc.toString({ lineWidth: 0 }).replace(/\n$/, '').replace(/\n/g, eol);
}

// `content` (valid YAML) with the top-level `key` set to `value`: its value replaced
// in place, or a line added when the key is missing. An empty value for a missing key
// adds nothing.
export function fmSetYamlValue(content, key, value, eol) {
  const { doc, pairs } = readYaml(content);
  const pair = findPair(pairs, key);
  if (!pair && value === '') return content;
  const before = dataOf(doc);
  const want = before && canonical({ ...before, [key]: value });
  const readsBack = (text) => {
    const read = readYaml(text);
    if (read.error) return false;
    if (want) return canonical(dataOf(read.doc)) === want;
    const got = findPair(read.pairs, key);
    return !!got && YAML.isScalar(got.value) && got.value.value === value;
  };
  const candidates = pair ? replacements(content, pair, value, eol) : insertions(content, pairs, doc.contents, key, value, eol);
  return candidates.find(readsBack) ?? rewrittenByLibrary(doc, key, value, eol);
}

// ---- Rewriting a block that is not valid YAML ------------------------------------------

// A value that the line rule and every YAML reader read back as it stands: plain where
// that is safe and the line after it would not continue it, else in quotes.
function lineValue(value, continued) {
  if (!continued && fmIsPlainSafe(value)) return value;
  if (!/["\\\n\r]/.test(value) && !UNPRINTABLE.test(value)) return '"' + value + '"';
  return fmDoubleQuoted(value);
}

// `content` with the whole value that the line rule reads `key` from (every line of
// it) replaced by one line, or a line added when there is none; no other line moves.
export function fmSetLineValue(content, key, value, eol) {
  const read = readLineRule(content);
  const { lines } = read;
  const entry = read.entry[key];
  const endOf = (l) => lines[l].start + lines[l].text.length;
  // Would the first line with text after line `l` carry on a plain value there?
  const continued = (l) => {
    const next = lines.slice(l + 1).find((line) => line.text.trim() !== '');
    return !!next && (/^[ \t]/.test(next.text) || !(startsEntry(next.text) || next.text[0] === '#'));
  };
  if (entry) {
    const line = `${key}: ${lineValue(value, continued(entry.last))}`;
    return content.slice(0, lines[entry.first].start) + line + content.slice(endOf(entry.last));
  }
  if (value === '') return content;
  if (content === '') return `${key}: ${lineValue(value, false)}`;
  if (key === 'name') return `${key}: ${lineValue(value, continued(-1))}` + eol + content;
  const name = read.entry.name;
  const at = name ? name.last : lines.length - 1;
  const line = `${key}: ${lineValue(value, continued(at))}`;
  return content.slice(0, endOf(at)) + eol + line + content.slice(endOf(at));
}

// ---- Whole blocks ----------------------------------------------------------------------

// The block as read, with the values given in `values` ({ name, description }, only the
// keys whose text changed) written into it; every other byte stays as read.
export function fmRewriteBlock(fm, values) {
  let content = fm.content;
  for (const key of BAR_KEYS) {
    if (!(key in values)) continue;
    content = fm.yaml
      ? fmSetYamlValue(content, key, values[key], fm.eol)
      : fmSetLineValue(content, key, values[key], fm.eol);
  }
  if (content === fm.content) return fm.block;
  return fm.block.slice(0, fm.contentAt) + content + fm.block.slice(fm.contentAt + fm.content.length);
}

// A new block with the non-empty values in front of `body`, in the body's line breaks;
// a byte-order mark that began the body begins the document again.
export function fmNewBlock(values, body) {
  const bom = body.startsWith('\uFEFF') ? '\uFEFF' : '';
  const rest = body.slice(bom.length);
  const eol = rest.includes('\r\n') ? '\r\n' : '\n';
  let content = '';
  for (const key of BAR_KEYS) if (values[key]) content = fmSetYamlValue(content, key, values[key], eol);
  return bom + '---' + eol + content + eol + '---' + eol + rest;
}

// ---- Repair ------------------------------------------------------------------------------

// Plain values that YAML reads as something else or refuses: a colon and space inside,
// or an alias, anchor, tag or reserved sign in front.
const PLAIN_REFUSED = /^[*&!%@`]|: /;

// The content of a block that is not valid YAML rewritten as valid YAML that holds
// `values` ({ name, description }) and every other key as read: quoted values that go
// on at the first column are indented; for a block that lenient readers refuse too,
// tab indentation becomes spaces, an earlier name or description entry gives way to
// the later one, the name and description are written whole in a safe style, and a
// plain value of another key that YAML refuses is double-quoted. Every other line
// keeps its bytes. Null when that gives no valid block with these values.
export function fmRepairContent(fm, values) {
  let content = fm.content;
  if (!fm.lenient) {
    content = content.replace(/^\t+/gm, (tabs) => '  '.repeat(tabs.length));
    const { lines, entries } = scanEntries(content);
    const drop = new Set();
    const lastOf = {};
    for (const entry of entries) if (entry.bar) lastOf[entry.key] = entry;
    const quote = new Map();
    for (const entry of entries) {
      if (entry.bar && lastOf[entry.key] !== entry) {
        for (let l = entry.first; l <= entry.last; l++) drop.add(l);
      } else if (!entry.bar && entry.style === 'plain' && entry.first === entry.last && entry.value !== ''
        && PLAIN_REFUSED.test(entry.value)) {
        quote.set(entry.first, entry);
      }
    }
    let text = '';
    lines.forEach((line, l) => {
      if (drop.has(l)) return;
      const end = l + 1 < lines.length ? lines[l + 1].start : content.length;
      const entry = quote.get(l);
      text += entry
        ? `${entry.key}: ${fmDoubleQuoted(entry.value)}` + content.slice(line.start + line.text.length, end)
        : content.slice(line.start, end);
    });
    content = drop.has(lines.length - 1) ? text.replace(/\r?\n$/, '') : text;
  }
  // The name and description are written anew only where they need it.
  const holds = (text) => {
    const read = readYaml(text);
    return !read.error && BAR_KEYS.every((key) => {
      const pair = findPair(read.pairs, key);
      return (pair && YAML.isScalar(pair.value) ? String(pair.value.value) : '') === values[key];
    });
  };
  const rewrite = (keys) => indentQuotedLines(keys.reduce((text, key) => fmSetLineValue(text, key, values[key], fm.eol),
    content)).text;
  for (const keys of [[], ['name'], ['description'], BAR_KEYS]) {
    const text = rewrite(keys);
    if (holds(text)) return text;
  }
  return null;
}
