// File → Export Skill as ZIP…: packs the folder of the open SKILL.md into a ZIP
// archive (the native side leaves out .git, node_modules and editor litter, and never
// follows a link out of the folder, nor packs a hard link to a file outside it, and says
// so). The archive holds the files as saved: with unsaved changes the user chooses to
// save first, to export the saved version, or to stop. When the checks of the folder on
// disk report errors the user is told first and may stop. A written archive is named in
// the message bar.
import { dialogSave, hasBridge, invoke } from '../../shared/bridge_client.js';
import { currentPath, dirty } from '../state/document_state.js';
import { askQuestion } from '../view/question.js';
import { showMessage } from '../view/message_bar.js';
import { quotedName, skillFolderOf } from '../view/document_name.js';
import { doSave } from '../document/document.js';
import { t, tn, fill, countText, translatePage } from '../../shared/i18n.js';

let dialog = null;

function build() {
  dialog = document.createElement('div');
  dialog.id = 'zx-dialog';
  dialog.className = 'pr-modal';
  dialog.hidden = true;
  dialog.innerHTML = `
    <div class="pr-modal-box" role="alertdialog" aria-modal="true" aria-labelledby="zx-title">
      <h2 id="zx-title">Export Skill as ZIP</h2>
      <p id="zx-message"></p>
      <ul id="zx-problems" class="sc-list"></ul>
      <div class="pr-modal-actions">
        <button type="button" id="zx-cancel" class="ghost">Cancel</button>
        <button type="button" id="zx-go">Export Anyway</button>
      </div>
    </div>`;
  translatePage(dialog);
  document.body.append(dialog);
}

// Shows the dialog and resolves with true when the user goes on. With `canGo` false
// it only informs, and its one button closes it.
function ask(message, problems, canGo) {
  if (!dialog) build();
  document.getElementById('zx-message').textContent = message;
  document.getElementById('zx-problems').replaceChildren(...problems.map((p) => {
    const item = document.createElement('li');
    item.className = `sc-problem sc-${p.severity}`;
    item.dataset.rule = p.rule;
    item.textContent = p.text;
    return item;
  }));
  const go = document.getElementById('zx-go');
  const cancel = document.getElementById('zx-cancel');
  go.hidden = !canGo;
  cancel.textContent = canGo ? t('Cancel') : t('Close');
  dialog.hidden = false;
  (canGo ? go : cancel).focus();
  return new Promise((resolve) => {
    const done = (answer) => {
      dialog.hidden = true;
      go.onclick = null;
      cancel.onclick = null;
      dialog.onkeydown = null;
      resolve(answer);
    };
    go.onclick = () => done(true);
    cancel.onclick = () => done(false);
    dialog.onkeydown = (e) => {
      if (e.key === 'Escape') done(false);
    };
  });
}

// With unsaved changes: whether to go on, after saving them when the user asks to.
async function settleUnsaved() {
  if (!dirty) return true;
  const answer = await askQuestion({
    text: fill(t('{name} has unsaved changes. The archive holds the files as saved.'), { name: quotedName(currentPath) }),
    buttons: [
      { id: 'zx-unsaved-cancel', label: t('Cancel'), answer: 'cancel' },
      { id: 'zx-unsaved-saved', label: t('Export Saved Version'), answer: 'saved' },
      { id: 'zx-unsaved-save', label: t('Save and Export'), answer: 'save', primary: true, focus: true },
    ],
    cancel: 'cancel',
  });
  if (answer === 'saved') return true;
  if (answer !== 'save') return false;
  return (await doSave()) === true;
}

export async function doExportSkillZip() {
  const dir = skillFolderOf(currentPath);
  if (!hasBridge() || !dir) return;
  if (!(await settleUnsaved())) return;
  let problems = [];
  try {
    problems = await invoke('lint_skill', { dir });
  } catch (e) {
    problems = [];
  }
  const errors = (Array.isArray(problems) ? problems : []).filter((p) => p.severity === 'error');
  const notes = [];
  if (errors.length) {
    notes.push(errors.length === 1 ? t('The checks report an error in this skill.')
      : fill(tn('The checks report {count} error in this skill.', 'The checks report {count} errors in this skill.', errors.length), { count: countText(errors.length) }));
  }
  if (notes.length && !(await ask(notes.join(' '), errors, true))) return;

  const folderName = dir.slice(dir.lastIndexOf('/') + 1);
  const parent = dir.slice(0, dir.lastIndexOf('/')) || '/';
  let path;
  try {
    path = await dialogSave({
      defaultPath: `${parent.replace(/\/$/, '')}/${folderName}.zip`,
      filters: [{ name: 'ZIP archive', extensions: ['zip'] }],
    });
  } catch (_) {
    return;
  }
  if (!path) return;
  let summary;
  try {
    summary = await invoke('export_skill_zip', { dir, path });
  } catch (e) {
    await ask(fill(t('The archive could not be written: {error}'), { error: e }), [], false);
    return;
  }
  // Files that are hard links to files outside the folder are never packed: say which.
  const leftOut = summary && Array.isArray(summary.left_out) ? summary.left_out : [];
  if (leftOut.length) {
    await ask(fill(tn('The archive was written without one file that is a hard link to a file outside the skill folder:',
      'The archive was written without {count} files that are hard links to a file outside the skill folder:', leftOut.length),
    { count: countText(leftOut.length) }), leftOut.map((name) => ({ severity: 'warning', rule: 'left-out', text: name })), false);
  }
  showMessage(fill(t('Exported {name}'), { name: path.slice(path.lastIndexOf('/') + 1) }), 'info');
}
