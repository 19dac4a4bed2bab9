// The checks of a skill against the Agent Skills format, as the native skill checks
// make them: the same rules, in the same order, with the texts of the one table that
// both sides read (web/shared/skill_rules.json). Characters are counted as Unicode
// code points. This module touches no page element.
import RULES from '../shared/skill_rules.json' with { type: 'json' };
import { findPair, parseFrontmatter, readYaml } from './frontmatter_text.js';

const YAML = window.YAML;

const MAX_NAME = 64;
const MAX_DESCRIPTION = 1024;
const MAX_COMPATIBILITY = 500;
const MAX_BODY_LINES = 500;

export const SKILL_RULES = RULES;

export function codePoints(text) {
  let n = 0;
  for (const _ of text) n += 1;
  return n;
}

const withThousands = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');

// A rule's problem with each "{key}" of its text replaced by its value.
export function skillProblem(rule, values = {}) {
  const r = RULES[rule];
  const text = r.text.replace(/\{(\w+)\}/g, (m, key) => (key in values ? String(values[key]) : m));
  return { rule, severity: r.severity, field: r.field, text };
}

// ---- Links ------------------------------------------------------------------------------

// The path below the skill folder that a relative target names; null when it climbs out.
function resolveBelow(target) {
  const parts = [];
  for (const part of target.split('/')) {
    if (part === '..') {
      if (!parts.length) return null;
      parts.pop();
    } else if (part && part !== '.') {
      parts.push(part);
    }
  }
  return parts.join('/');
}

function relativeLink(written) {
  let t = written;
  if (t.length >= 2 && t[0] === '<' && t[t.length - 1] === '>') t = t.slice(1, -1);
  if (!t || t[0] === '#' || t[0] === '/' || /^[A-Za-z][A-Za-z0-9+.-]*:/.test(t)) return null;
  t = t.split(/[#?]/)[0];
  if (!t) return null;
  let decoded = t;
  try {
    decoded = decodeURIComponent(t);
  } catch (_) {
    // A stray "%" stays as written.
  }
  const path = resolveBelow(decoded);
  if (path === '') return null;
  return { target: written, path };
}

const fenceOf = (line) => {
  const m = /^ {0,3}(```|~~~)/.exec(line);
  return m ? m[1][0] : '';
};

function withoutCodeSpans(line) {
  let out = '';
  for (let i = 0; i < line.length; i += 1) {
    if (line[i] === '`') {
      const close = line.indexOf('`', i + 1);
      if (close >= 0) {
        i = close;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

function destinations(line) {
  const out = [];
  const ref = /^ {0,3}\[[^\]]+\]:[ \t]*([^ \t]+)/.exec(line);
  if (ref) out.push(ref[1]);
  for (let at = line.indexOf(']('); at >= 0; at = line.indexOf('](', at + 2)) {
    let s = at + 2;
    while (s < line.length && (line[s] === ' ' || line[s] === '\t')) s += 1;
    let e = s;
    if (line[s] === '<') {
      e = line.indexOf('>', s);
      if (e < 0) continue;
      e += 1;
    } else {
      while (e < line.length && line[e] !== ' ' && line[e] !== '\t' && line[e] !== ')') e += 1;
    }
    if (e > s) out.push(line.slice(s, e));
  }
  return out;
}

// The distinct relative links and images of a Markdown body, outside code: each as
// written (`target`) and as a path below the skill folder (`path`, null when it climbs
// out of it).
export function skillLinks(body) {
  const links = [];
  const seen = new Set();
  let fence = '';
  for (const raw of body.split('\n')) {
    const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    const f = fenceOf(line);
    if (f) {
      if (!fence) fence = f;
      else if (fence === f) fence = '';
      continue;
    }
    if (fence) continue;
    for (const written of destinations(withoutCodeSpans(line))) {
      const link = relativeLink(written);
      if (link && !seen.has(link.target)) {
        seen.add(link.target);
        links.push(link);
      }
    }
  }
  return links;
}

// ---- The checks -------------------------------------------------------------------------

// The problems of a name; `folder` (when not null) is the folder it must equal.
export function nameProblems(name, folder = null) {
  const out = [];
  checkName(name, folder, out);
  return out;
}

// The problems of a description.
export function descriptionProblems(description) {
  if (!description.trim()) return [skillProblem('description-missing')];
  const n = codePoints(description);
  return n > MAX_DESCRIPTION ? [skillProblem('description-too-long', { count: withThousands(n) })] : [];
}

function checkName(name, folder, out) {
  if (!name.trim()) {
    out.push(skillProblem('name-missing'));
    return;
  }
  const length = codePoints(name);
  if (length > MAX_NAME) out.push(skillProblem('name-too-long', { count: withThousands(length) }));
  if (!/^[a-z0-9-]*$/.test(name)) out.push(skillProblem('name-characters'));
  if (name.startsWith('-') || name.endsWith('-')) out.push(skillProblem('name-hyphen-edge'));
  if (name.includes('--')) out.push(skillProblem('name-double-hyphen'));
  if (folder != null && name !== folder) out.push(skillProblem('name-folder', { folder }));
}

// The compatibility text and the shape of the metadata of a block that is valid YAML.
function otherKeys(fm) {
  if (fm.yaml !== true) return { compatibility: null, metadataOk: true };
  const { pairs } = readYaml(fm.content);
  const compat = findPair(pairs, 'compatibility');
  const meta = findPair(pairs, 'metadata');
  let metadataOk = true;
  if (meta) {
    const v = meta.value;
    const empty = v == null || (YAML.isScalar(v) && v.value === '' && v.type === 'PLAIN');
    metadataOk = empty || (YAML.isMap(v) && v.items.every((p) => YAML.isScalar(p.key) && YAML.isScalar(p.value)));
  }
  return {
    compatibility: compat && YAML.isScalar(compat.value) ? String(compat.value.value) : null,
    metadataOk,
  };
}

function countLines(body) {
  if (!body) return 0;
  let breaks = 0;
  for (let i = body.indexOf('\n'); i >= 0; i = body.indexOf('\n', i + 1)) breaks += 1;
  return breaks + (body.endsWith('\n') ? 0 : 1);
}

// The problems of a skill in parts: `fm` the block as read (parseFrontmatter), `name`
// and `description` as they stand now, `body` the Markdown, `folder` the name of the
// folder of a SKILL.md (null: no folder rule) and `missing` the set of link paths that
// are not in the folder (null: links not checked).
export function lintSkillParts({ fm, name, description, body, folder = null, missing = null }) {
  const out = [];
  const hasBlock = fm.had || !!name.trim() || !!description.trim();
  if (!hasBlock) {
    out.push(skillProblem('no-frontmatter'));
  } else {
    if (fm.error) out.push(skillProblem('invalid-yaml', { line: fm.error.line, detail: fm.error.message }));
    checkName(name, folder, out);
    out.push(...descriptionProblems(description));
    const other = otherKeys(fm);
    if (other.compatibility !== null && codePoints(other.compatibility) > MAX_COMPATIBILITY) {
      out.push(skillProblem('compatibility-too-long', { count: withThousands(codePoints(other.compatibility)) }));
    }
    if (!other.metadataOk) out.push(skillProblem('metadata-not-map'));
  }
  if (missing) {
    for (const link of skillLinks(body)) {
      if (link.path === null || missing.has(link.path)) out.push(skillProblem('broken-link', { target: link.target }));
    }
  }
  const lines = countLines(body);
  if (lines > MAX_BODY_LINES) out.push(skillProblem('body-too-long', { count: withThousands(lines) }));
  return out;
}

// The problems of a whole SKILL.md text, as the native lint_skill finds them.
export function lintSkillText(text, { folder = null, missing = null } = {}) {
  const fm = parseFrontmatter(text);
  return lintSkillParts({ fm, name: fm.name, description: fm.description, body: fm.body, folder, missing });
}
