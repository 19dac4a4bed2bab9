// The skill checks as the user types: each problem of the open skill as a short line
// under its field of the details bar (the name's under the name, the description's
// under the description, the rest below both), errors in red and warnings in amber.
// The checks never stop an edit or a save. A document that is neither a SKILL.md nor
// carries a frontmatter block or a typed name or description is no skill, and shows none.
import { hasBridge, invoke } from '../../shared/bridge_client.js';
import { currentPath, dirty, editor } from '../state/document_state.js';
import { afterTyping, documentText } from '../state/document_text.js';
import { fmRead } from '../frontmatter/frontmatter.js';
import { skillLinks } from '../frontmatter/skill_links.js';
import { lintSkillParts } from '../frontmatter/skill_lint.js';
import { t } from '../../shared/i18n.js';

const DELAY_MS = 120;

const fmBar = document.getElementById('fm-bar');
const fmName = document.getElementById('fm-name');
const fmDesc = document.getElementById('fm-desc');

// The rows of messages, below the fields; built once.
const row = document.createElement('div');
row.id = 'sc-messages';
row.className = 'sc-messages';
const lists = {};
const LIST_NAMES = { name: t('Name checks'), description: t('Description checks'), other: t('Frontmatter checks') };
for (const part of ['name', 'description', 'other']) {
  const list = document.createElement('ul');
  list.id = `sc-${part}`;
  list.className = 'sc-list';
  list.setAttribute('role', 'status');
  list.setAttribute('aria-label', LIST_NAMES[part]);
  lists[part] = list;
  row.append(list);
}
// A screen reader reads a field's problems with the field.
fmName.setAttribute('aria-describedby', 'sc-name');
fmDesc.setAttribute('aria-describedby', 'sc-description');

// The problems last shown, for scripts that drive the page.
export let skillProblems = [];

// The native side's word on the files that the links name: the query last sent, the
// last answer (kept on screen while a newer question is out, so nothing flickers),
// and whether the next run asks again even for the same links (after open and save
// the files on disk may have changed).
let asked = '';
let answer = null;
let askAgain = false;

// The folder of the document and that folder's own name when the document is a
// SKILL.md; both null for a document that is not bound to a file.
function placeOf(path) {
  if (!path) return { dir: null, folder: null };
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  const dir = cut > 0 ? path.slice(0, cut) : cut === 0 ? '/' : null;
  const isSkill = path.slice(cut + 1).toLowerCase() === 'skill.md';
  const folderName = dir && dir !== '/' ? dir.slice(Math.max(dir.lastIndexOf('/'), dir.lastIndexOf('\\')) + 1) : null;
  return { dir, folder: isSkill ? folderName : null, isSkill };
}

// Asks the native side which of the links' files are missing, once per change of the
// folder or of the set of paths; the checks run again with the answer.
function askMissing(dir, paths) {
  const query = JSON.stringify([dir, paths]);
  if (query === asked && !askAgain) return;
  asked = query;
  askAgain = false;
  // Without links there is nothing to ask.
  if (!paths.length) {
    answer = { dir, missing: new Set() };
    return;
  }
  invoke('missing_skill_files', { dir, paths })
    .then((missing) => {
      if (query !== asked) return;
      answer = { dir, missing: new Set(Array.isArray(missing) ? missing : []) };
      scheduleSkillChecks();
    })
    .catch(() => {
      // Without an answer the links stay as last checked.
    });
}

// The problems of the open document as it stands: the bar's fields, the block as read
// and the editor's body.
export function currentSkillProblems(body = editor ? documentText() : '') {
  const name = fmName.value.trim();
  const description = fmDesc.value;
  const place = placeOf(currentPath);
  if (!place.isSkill && !fmRead.had && !name && !description.trim()) return [];
  let missing = null;
  if (place.dir && hasBridge()) {
    const paths = skillLinks(body).filter((l) => l.path !== null).map((l) => l.path);
    askMissing(place.dir, paths);
    if (answer && answer.dir === place.dir) missing = answer.missing;
  }
  return lintSkillParts({ fm: fmRead, name, description, body, folder: place.folder, missing });
}

/// The frontmatter's problems of a block read on its own (parseFrontmatter), with the
/// name and description it holds, as the checks name them for the open document.
export function frontmatterProblems(fm) {
  const { folder } = placeOf(currentPath);
  return lintSkillParts({ fm, name: fm.name.trim(), description: fm.description, body: '', folder })
    .filter((p) => p.field !== 'body');
}

function show(problems) {
  for (const list of Object.values(lists)) list.replaceChildren();
  for (const p of problems) {
    // The bar's own warning line already names a block that is not valid YAML.
    if (p.rule === 'invalid-yaml') continue;
    const item = document.createElement('li');
    item.className = `sc-problem sc-${p.severity}`;
    item.dataset.rule = p.rule;
    item.textContent = p.text;
    item.title = p.text;
    (lists[p.field] || lists.other).append(item);
  }
  for (const [field, input] of [['name', fmName], ['description', fmDesc]]) {
    const bad = problems.some((p) => p.field === field && p.severity === 'error');
    input.classList.toggle('sc-invalid', bad);
    if (bad) input.setAttribute('aria-invalid', 'true');
    else input.removeAttribute('aria-invalid');
  }
  row.hidden = !problems.some((p) => p.rule !== 'invalid-yaml');
  alignUnderFields();
}

// Each list starts under its field: the name's under the name field, the
// description's under the description field.
function alignUnderFields() {
  if (row.hidden || !fmBar.offsetWidth) return;
  const left = row.getBoundingClientRect().left;
  const nameBox = fmName.getBoundingClientRect();
  const descBox = fmDesc.getBoundingClientRect();
  lists.name.style.marginLeft = `${Math.max(0, nameBox.left - left)}px`;
  lists.name.style.width = `${nameBox.width}px`;
  lists.description.style.marginLeft = `${Math.max(0, descBox.left - nameBox.right)}px`;
}

function checkBody(body) {
  skillProblems = currentSkillProblems(body);
  show(skillProblems);
  return skillProblems;
}

// Typing runs the checks a moment after the last key, so a long document is not
// checked on every keystroke, and its text is read without holding up the next key.
const checkAfterTyping = afterTyping(checkBody, DELAY_MS);

export function runSkillChecks() {
  checkAfterTyping.cancel();
  return checkBody(editor ? documentText() : '');
}

export function scheduleSkillChecks() {
  checkAfterTyping();
}

// The files in the document's folder changed: the links are asked about again.
export function recheckLinks() {
  askAgain = true;
  scheduleSkillChecks();
}

export function wireSkillChecks() {
  fmBar.append(row);
  row.hidden = true;
  fmName.addEventListener('input', scheduleSkillChecks);
  fmDesc.addEventListener('input', scheduleSkillChecks);
  editor.on('change', scheduleSkillChecks);
  // Open, New, Save and Save As all end by setting the title: the document or its
  // place changed, so its checks may have too.
  const title = document.querySelector('title');
  const onTitle = () => {
    // A clean document was just opened, saved or made new: the folder may hold
    // other files than when its links were last asked about.
    if (!dirty) askAgain = true;
    scheduleSkillChecks();
  };
  if (title) new MutationObserver(onTitle).observe(title, { childList: true, characterData: true, subtree: true });
  window.addEventListener('resize', alignUnderFields);
  scheduleSkillChecks();
}
