// The text form of a skill's frontmatter: where the block ends and what its name and
// description are.
//
// The block is read as YAML with the failsafe schema, so that every scalar is a string
// (a plain `yes` is "yes"), as the native skill catalogue reads it. A block that strict
// YAML rejects only because a quoted value continues on lines at the first column is
// read as lenient readers (libyaml, PyYAML) read it; any other block that is not valid
// YAML is read by the line rule of frontmatter_lines.js. Writing a changed value back
// lives in frontmatter_write.js. This module touches no page element.
import { LINE_RULES, UNINDENTED_QUOTE, fmUnquote, indentQuotedLines, readLineRule } from './frontmatter_lines.js';
import LIMITS from '../../shared/frontmatter_limits.json' with { type: 'json' };
import { fill, t } from '../../shared/i18n.js';

export { LINE_RULES, fmUnquote };

const YAML = window.YAML;

const FRONTMATTER_RE = /^\uFEFF?---\r?\n([\s\S]*?)\r?\n---\r?\n?/;
export const BAR_KEYS = ['name', 'description'];

// ---- Reading --------------------------------------------------------------------------

export function parseYaml(text, schema = 'failsafe') {
  return YAML.parseDocument(text, { schema, uniqueKeys: true });
}

// Line number, from 1, of the character at `offset`.
function lineAt(text, offset) {
  let line = 1;
  for (let i = text.indexOf('\n'); i >= 0 && i < offset; i = text.indexOf('\n', i + 1)) line += 1;
  return line;
}

export function columnAt(text, offset) {
  return offset - (text.lastIndexOf('\n', offset - 1) + 1);
}

export function findPair(pairs, key) {
  return pairs.find((p) => YAML.isScalar(p.key) && p.key.value === key);
}

function keyName(pair) {
  return YAML.isScalar(pair.key) ? String(pair.key.value) : String(pair.key);
}

// The block content read as YAML: its top-level pairs, or the first reason it cannot
// stand as a skill's frontmatter, with its line within the content.
export function readYaml(content) {
  // Past the size bound that the native reader keeps too, the block is not read at all:
  // the YAML library's time grows faster than the block (a block of 100,000 keys took
  // minutes), and the verdict stays the native one, on the line where the bound falls.
  // The bound counts UTF-8 bytes, at most three for each UTF-16 unit.
  const bytes = new TextEncoder().encode(content.length * 3 > LIMITS.bytes ? content : '');
  if (bytes.length > LIMITS.bytes) {
    const inside = new TextDecoder().decode(bytes.subarray(0, LIMITS.bytes));
    return { error: { line: inside.split('\n').length, message: 'too large' } };
  }
  const doc = parseYaml(content);
  if (doc.errors.length) {
    const error = doc.errors[0];
    return {
      error: {
        line: error.linePos ? error.linePos[0].line : lineAt(content, error.pos[0]),
        message: error.message.replace(/ at line \d+, column \d+:[\s\S]*$/, ''),
      },
    };
  }
  const top = doc.contents;
  if (top !== null && !YAML.isMap(top)) {
    return { error: { line: lineAt(content, top.range[0]), message: t('The top level is not a mapping of keys') } };
  }
  const pairs = top ? top.items : [];
  for (const key of BAR_KEYS) {
    const pair = findPair(pairs, key);
    if (pair && YAML.isAlias(pair.value)) {
      return { error: { line: lineAt(content, pair.value.range[0]), message: fill(t('The {key} is an alias'), { key }) } };
    }
  }
  return { doc, pairs };
}

// Splits a document into its frontmatter and body. The record keeps the block exactly
// as read (`block`, with the content at `contentAt`) for writing it back, and says how
// it was read: `yaml` true (valid YAML), false (not valid YAML; `error` holds the file
// line and the reason) or null (no block). A block that is not valid YAML is
// `lenient` when lenient readers accept it: its values are theirs.
export function parseFrontmatter(text) {
  const m = FRONTMATTER_RE.exec(text);
  if (!m) {
    return { had: false, yaml: null, lenient: false, error: null, name: '', description: '', otherKeys: [],
      body: text, block: '', content: '', contentAt: 0, eol: '\n' };
  }
  const block = m[0];
  const content = m[1];
  const contentAt = block.indexOf('\n') + 1;
  const fm = { had: true, body: text.slice(block.length), block, content, contentAt,
    eol: block[contentAt - 2] === '\r' ? '\r\n' : '\n' };
  const lines = readLineRule(content);
  let read = readYaml(content);
  let yaml = true;
  let lenient = false;
  let error = null;
  if (read.error) {
    // The content begins on the file's second line.
    error = { line: read.error.line + 1, message: read.error.message };
    const indented = indentQuotedLines(content);
    const retry = indented.line ? readYaml(indented.text) : null;
    if (!retry || retry.error) {
      return { ...fm, yaml: false, lenient: false, error, name: lines.name, description: lines.description,
        otherKeys: lines.otherLines };
    }
    read = retry;
    yaml = false;
    lenient = true;
    error = { line: indented.line + 1, message: UNINDENTED_QUOTE };
  }
  const value = (key) => {
    const pair = findPair(read.pairs, key);
    if (!pair || pair.value == null) return '';
    // A list or mapping is no text for the bar: its key line's own text stands in.
    if (YAML.isScalar(pair.value)) return String(pair.value.value);
    return lines.entry[key] ? fmUnquote(lines.entry[key].rest) : '';
  };
  return { ...fm, yaml, lenient, error, name: value('name'), description: value('description'),
    otherKeys: read.pairs.map(keyName).filter((k) => !BAR_KEYS.includes(k)) };
}
