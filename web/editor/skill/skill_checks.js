// The skill checks as the user types: each problem of the open skill as a short line
// under its field of the details bar (the name's under the name, the description's
// under the description, the rest below both), errors in red and warnings in amber.
// The checks never stop an edit or a save. A document that is neither a SKILL.md nor
// carries a frontmatter block or a typed name or description is no skill, and shows none.
import { hasBridge, invoke } from '../../shared/bridge_client.js';
import { currentPath, editor } from '../state/document_state.js';
import { afterTyping, documentText } from '../state/document_text.js';
import { fmCheckQuestion } from '../frontmatter/frontmatter.js';
import { skillFolderOf } from '../view/document_name.js';
import { t } from '../../shared/i18n.js';

const DELAY_MS = 120;

const fmBar = document.getElementById('fm-bar');
const fmName = document.getElementById('fm-name');
const fmDesc = document.getElementById('fm-desc');

// The rows of messages, below the fields; built once.
const row = document.createElement('div');
row.id = 'sc-messages';
row.className = 'sc-messages';
// One live region for the three lists, so that each stays a list of its items.
row.setAttribute('role', 'status');
const lists = {};
const LIST_NAMES = { name: t('Name checks'), description: t('Description checks'), other: t('Frontmatter checks') };
for (const part of ['name', 'description', 'other']) {
  const list = document.createElement('ul');
  list.id = `sc-${part}`;
  list.className = 'sc-list';
  list.setAttribute('aria-label', LIST_NAMES[part]);
  lists[part] = list;
  row.append(list);
}
// A screen reader reads a field's problems with the field.
fmName.setAttribute('aria-describedby', 'sc-name');
fmDesc.setAttribute('aria-describedby', 'sc-description');

// The problems last shown, for scripts that drive the page.
export let skillProblems = [];

// The question for the core about the open document as it stands (the bar's fields,
// the block as read and the editor's body), or null when it is no skill.
function question(body) {
  const folder = skillFolderOf(currentPath);
  const asked = fmCheckQuestion(body);
  if (!asked || (!folder && !asked.skill)) return null;
  return { text: asked.text, folder, ...asked.values };
}

// Each check is numbered; an answer to any but the newest question is dropped, so a
// slow answer never shows the problems of text that has changed since.
let asking = 0;

/// The problems of the open document, by the core's checks (lint_skill_text).
export async function currentSkillProblems(body = editor ? documentText() : '') {
  const args = question(body);
  if (!args || !hasBridge()) return [];
  return invoke('lint_skill_text', args);
}

/// The frontmatter's problems of a block on its own (its whole text, markers
/// included), as the checks name them for the open document.
export async function frontmatterProblems(block) {
  const problems = await invoke('lint_skill_text', { text: block, folder: skillFolderOf(currentPath) });
  return problems.filter((p) => p.field !== 'body');
}

/// One problem as an item of a problem list.
export function problemItem(p) {
  const item = document.createElement('li');
  item.className = `sc-problem sc-${p.severity}`;
  item.dataset.rule = p.rule;
  item.textContent = p.text;
  item.title = p.text;
  return item;
}

function show(problems) {
  for (const list of Object.values(lists)) list.replaceChildren();
  for (const p of problems) {
    // The bar's own warning line already names a block that is not valid YAML.
    if (p.rule === 'invalid-yaml') continue;
    (lists[p.field] || lists.other).append(problemItem(p));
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

async function checkBody(body) {
  const asked = ++asking;
  let problems;
  try {
    problems = await currentSkillProblems(body);
  } catch (_) {
    // Without an answer the checks stay as last shown.
    return skillProblems;
  }
  if (asked !== asking) return skillProblems;
  skillProblems = Array.isArray(problems) ? problems : [];
  show(skillProblems);
  return skillProblems;
}

// Typing runs the checks a moment after the last key, so a long document is not
// checked on every keystroke (one question to the core per pause), and its text is
// read without holding up the next key.
const checkAfterTyping = afterTyping(checkBody, DELAY_MS);

/// Checks the document now: the promise of the problems shown once the answer came.
export function runSkillChecks() {
  checkAfterTyping.cancel();
  return checkBody(editor ? documentText() : '');
}

export function scheduleSkillChecks() {
  checkAfterTyping();
}

// The files in the document's folder changed: the checks run again, and the core looks
// the links up anew.
export function recheckLinks() {
  scheduleSkillChecks();
}

export function wireSkillChecks() {
  fmBar.append(row);
  row.hidden = true;
  fmName.addEventListener('input', scheduleSkillChecks);
  fmDesc.addEventListener('input', scheduleSkillChecks);
  editor.on('change', scheduleSkillChecks);
  // Open, New, Save and Save As all end by setting the title: the document or its
  // place changed, so its checks may have too (the core looks at the folder anew).
  const title = document.querySelector('title');
  if (title) new MutationObserver(scheduleSkillChecks).observe(title, { childList: true, characterData: true, subtree: true });
  window.addEventListener('resize', alignUnderFields);
  scheduleSkillChecks();
}
