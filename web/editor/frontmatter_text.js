// The text form of a skill's frontmatter: where the block ends and what its name and
// description are.
//
// The block is read as YAML with the failsafe schema, so that every scalar is a string
// (a plain `yes` is "yes"), as the native skill catalogue reads it. A block that is not
// valid YAML is read by the line rule that hand-written skills have always been read
// with. Writing a changed value back lives in frontmatter_write.js.
// This module touches no page element.

const YAML = window.YAML;

const FRONTMATTER_RE = /^\uFEFF?---\r?\n([\s\S]*?)\r?\n---\r?\n?/;
export const BAR_KEYS = ['name', 'description'];
export const LINE_RULES = { name: /^name:\s?(.*)$/, description: /^description:\s?(.*)$/ };


// A lone quote character both begins and ends the value, so it unquotes to nothing.
export function fmUnquote(value) {
  const v = value.trim();
  const first = v[0];
  const last = v[v.length - 1];
  if ((first === '"' && last === '"') || (first === "'" && last === "'")) return v.slice(1, -1);
  return v;
}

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
    return { error: { line: lineAt(content, top.range[0]), message: 'The top level is not a mapping of keys' } };
  }
  const pairs = top ? top.items : [];
  for (const key of BAR_KEYS) {
    const pair = findPair(pairs, key);
    if (pair && YAML.isAlias(pair.value)) {
      return { error: { line: lineAt(content, pair.value.range[0]), message: `The ${key} is an alias` } };
    }
  }
  return { doc, pairs };
}

// The line rule: a line that starts with "name:" or "description:" at the first column
// gives that value (the later line wins); every other non-blank line is kept as it is.
function readLines(content) {
  const found = { name: '', description: '', otherLines: [] };
  for (const line of content.split(/\r?\n/)) {
    let kv;
    if ((kv = LINE_RULES.name.exec(line))) found.name = fmUnquote(kv[1]);
    else if ((kv = LINE_RULES.description.exec(line))) found.description = fmUnquote(kv[1]);
    else if (line.trim() !== '') found.otherLines.push(line);
  }
  return found;
}

// Splits a document into its frontmatter and body. The record keeps the block exactly
// as read (`block`, with the content at `contentAt`) for writing it back, and says how
// it was read: `yaml` true (valid YAML), false (read by the line rule; `error` holds the
// file line and the parser's message) or null (no block).
export function parseFrontmatter(text) {
  const m = FRONTMATTER_RE.exec(text);
  if (!m) {
    return { had: false, yaml: null, error: null, name: '', description: '', otherKeys: [], body: text,
      block: '', content: '', contentAt: 0, eol: '\n' };
  }
  const block = m[0];
  const content = m[1];
  const contentAt = block.indexOf('\n') + 1;
  const fm = { had: true, body: text.slice(block.length), block, content, contentAt,
    eol: block[contentAt - 2] === '\r' ? '\r\n' : '\n' };
  const lines = readLines(content);
  const read = readYaml(content);
  if (read.error) {
    // The content begins on the file's second line.
    return { ...fm, yaml: false, error: { line: read.error.line + 1, message: read.error.message },
      name: lines.name, description: lines.description, otherKeys: lines.otherLines };
  }
  const value = (key) => {
    const pair = findPair(read.pairs, key);
    if (!pair || pair.value == null) return '';
    // A list or mapping is no text for the bar; the line rule says what the line holds.
    return YAML.isScalar(pair.value) ? String(pair.value.value) : lines[key];
  };
  return { ...fm, yaml: true, error: null, name: value('name'), description: value('description'),
    otherKeys: read.pairs.map(keyName).filter((k) => !BAR_KEYS.includes(k)) };
}
