// The checks of a skill against the Agent Skills format, as the native skill checks
// make them: the same rules, in the same order, with the texts of the one table that
// both sides read (web/shared/skill_rules.json). Characters are counted as Unicode
// code points. This module touches no page element.
import RULES from '../../shared/skill_rules.json' with { type: 'json' };
import { findPair, parseFrontmatter, readYaml } from './frontmatter_text.js';
import { indentQuotedLines } from './frontmatter_lines.js';
import { skillLinks } from './skill_links.js';
import { t } from '../../shared/i18n.js';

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
  // A YAML detail is the program's own words where they are in the catalogue.
  const text = t(r.text).replace(/\{(\w+)\}/g, (m, key) => (key in values ? (key === 'detail' ? t(String(values[key])) : String(values[key])) : m));
  return { rule, severity: r.severity, field: r.field, text };
}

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

// The compatibility text and the shape of the metadata of a block that is valid YAML,
// or that lenient readers accept (read as they read it).
function otherKeys(fm) {
  if (fm.yaml !== true && !fm.lenient) return { compatibility: null, metadataOk: true };
  const { pairs } = readYaml(fm.lenient ? indentQuotedLines(fm.content).text : fm.content);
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
