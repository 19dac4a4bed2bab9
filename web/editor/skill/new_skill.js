// File → New Skill…: a dialog that asks for the name (checked as it is typed), the
// description and the folder to put the skill in (the skill source folders first, any
// other through the folder dialog), then creates <folder>/<name>/SKILL.md and opens
// it. The native side never overwrites: an existing folder is reported in the dialog.
import { dialogOpen, hasBridge, invoke } from '../../shared/bridge_client.js';
import { openPath } from '../document/document.js';
import { currentPath } from '../state/document_state.js';
import { skillFolderName } from '../view/document_name.js';
import { t, translatePage } from '../../shared/i18n.js';

// The value of the choice that opens the folder dialog; folders are absolute paths.
const OTHER = '\u0001other';

// The page's New Skill dialog: its elements once built, the folder chosen last and the
// check of the typed name that is current; made once by the page.
export function createNewSkillDialog() {
  let dialog = null;
  let els = {};
  let lastParent = '';

  function build() {
    dialog = document.createElement('div');
    dialog.id = 'ns-dialog';
    dialog.className = 'pr-modal';
    dialog.hidden = true;
    dialog.innerHTML = `
      <form class="pr-modal-box" role="dialog" aria-modal="true" aria-labelledby="ns-title" novalidate>
        <h2 id="ns-title">New Skill</h2>
        <label for="ns-name">Name</label>
        <input id="ns-name" type="text" placeholder="skill-name" autocomplete="off" spellcheck="false">
        <ul id="ns-name-problems" class="sc-list" role="status"></ul>
        <label for="ns-desc">Description</label>
        <textarea id="ns-desc" rows="3" placeholder="What the skill does and when Claude should use it"></textarea>
        <ul id="ns-desc-problems" class="sc-list" role="status"></ul>
        <label for="ns-parent">Folder</label>
        <select id="ns-parent"></select>
        <div id="ns-target" class="pr-modal-note"></div>
        <div id="ns-error" class="pr-modal-error" role="alert"></div>
        <div class="pr-modal-actions">
          <button type="button" id="ns-cancel" class="ghost">Cancel</button>
          <button type="submit" id="ns-create">Create</button>
        </div>
      </form>`;
    translatePage(dialog);
    document.body.append(dialog);
    for (const id of ['ns-name', 'ns-desc', 'ns-parent', 'ns-target', 'ns-error', 'ns-cancel', 'ns-create',
      'ns-name-problems', 'ns-desc-problems']) {
      els[id] = document.getElementById(id);
    }
    els['ns-name'].addEventListener('input', refresh);
    els['ns-desc'].addEventListener('input', refresh);
    els['ns-parent'].addEventListener('change', onParentChange);
    els['ns-cancel'].addEventListener('click', closeNewSkill);
    dialog.querySelector('form').addEventListener('submit', (e) => {
      e.preventDefault();
      createNewSkill();
    });
    dialog.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') closeNewSkill();
    });
  }

  function showProblems(list, problems) {
    list.replaceChildren(...problems.map((p) => {
      const item = document.createElement('li');
      item.className = `sc-problem sc-${p.severity}`;
      item.dataset.rule = p.rule;
      item.textContent = p.text;
      return item;
    }));
  }

  function parentValue() {
    const v = els['ns-parent'].value;
    return v === OTHER ? '' : v;
  }

  // The problems of a new skill's name and description, by the core's checks of the
  // SKILL.md that Create would write (its folder is named after the name).
  async function newSkillProblems(name, description) {
    if (!name && !description) return [];
    const values = {};
    if (name) values.name = name;
    if (description.trim()) values.description = description;
    const problems = await invoke('lint_skill_text', { text: '', ...values });
    return problems.filter((p) => (p.field === 'name' && name) || (p.field === 'description' && description));
  }

  // Each check is numbered; only the answer to the newest one is shown.
  let checking = 0;

  // Checks the fields, says where the skill will go, and enables Create only when the
  // name and description pass and a folder is chosen.
  async function refresh() {
    const name = els['ns-name'].value.trim();
    const description = els['ns-desc'].value;
    const parent = parentValue();
    els['ns-error'].textContent = '';
    els['ns-target'].textContent = parent && name ? `Creates ${parent.replace(/\/$/, '')}/${name}/SKILL.md` : '';
    const ready = !!name && !!description.trim() && !!parent;
    // Create waits for the checks' answer.
    els['ns-create'].disabled = true;
    const asked = ++checking;
    let problems = [];
    try {
      problems = await newSkillProblems(name, description);
    } catch (_) {
      // Without the checks nothing is shown; creating still checks the name.
    }
    if (asked !== checking) return;
    showProblems(els['ns-name-problems'], problems.filter((p) => p.field === 'name'));
    showProblems(els['ns-desc-problems'], problems.filter((p) => p.field === 'description'));
    els['ns-create'].disabled = !ready || problems.some((p) => p.severity === 'error');
  }

  function addParentOption(path, label = path) {
    const select = els['ns-parent'];
    let option = [...select.options].find((o) => o.value === path);
    if (!option) {
      option = new Option(label, path);
      select.insertBefore(option, select.lastElementChild);
    }
    select.value = path;
  }

  // Where the folder dialog starts: the folder chosen before, else the first folder
  // offered (a source folder), else beside the open skill, never inside it (which would
  // put a skill inside a skill). Without any, the dialog starts where it would.
  function pickerStart() {
    if (previousParent) return previousParent;
    const offered = [...els['ns-parent'].options].map((o) => o.value).find((v) => v && v !== OTHER);
    if (offered) return offered;
    if (!skillFolderName(currentPath)) return '';
    const skillDir = currentPath.slice(0, Math.max(currentPath.lastIndexOf('/'), currentPath.lastIndexOf('\\')));
    const cut = Math.max(skillDir.lastIndexOf('/'), skillDir.lastIndexOf('\\'));
    return cut > 0 ? skillDir.slice(0, cut) : '/';
  }

  let previousParent = '';

  async function onParentChange() {
    const select = els['ns-parent'];
    if (select.value !== OTHER) {
      previousParent = select.value;
      refresh();
      return;
    }
    let chosen = null;
    try {
      const start = pickerStart();
      chosen = await dialogOpen({
        directory: true, multiple: false, title: t('Choose a Folder for the Skill'), ...(start ? { defaultPath: start } : {}),
      });
    } catch (_) {
      chosen = null;
    }
    const path = chosen && (typeof chosen === 'string' ? chosen : chosen.path);
    if (path) {
      addParentOption(path);
      previousParent = path;
    } else {
      select.value = previousParent;
    }
    refresh();
  }

  // The source folders of the settings first, then the folder chosen last time, then
  // the way to pick any other.
  async function fillParents() {
    const select = els['ns-parent'];
    select.replaceChildren(new Option(t('Other folder\u2026'), OTHER));
    let sources = [];
    try {
      const settings = await invoke('get_settings');
      if (settings && Array.isArray(settings.sources)) sources = settings.sources;
    } catch (_) {
      // Without the settings only another folder can be chosen.
    }
    for (const source of sources) addParentOption(source);
    if (lastParent) addParentOption(lastParent);
    if (!sources.length && !lastParent) {
      // Nothing to offer yet: a placeholder, so that choosing "Other folder…" is a change.
      const none = new Option(t('Choose a folder\u2026'), '');
      none.disabled = true;
      select.prepend(none);
    }
    select.value = lastParent || sources[0] || '';
    previousParent = parentValue();
  }

  async function doNewSkill() {
    if (!hasBridge()) return;
    if (!dialog) build();
    els['ns-name'].value = '';
    els['ns-desc'].value = '';
    await fillParents();
    dialog.hidden = false;
    refresh();
    els['ns-name'].focus();
  }

  function closeNewSkill() {
    if (dialog) dialog.hidden = true;
  }

  // Creates the skill; on success the dialog closes and the new SKILL.md opens, on
  // failure (such as an existing folder) the dialog stays with the error shown.
  async function createNewSkill() {
    await refresh();
    if (els['ns-create'].disabled) return;
    const parent = parentValue();
    const name = els['ns-name'].value.trim();
    const description = els['ns-desc'].value.trim();
    els['ns-create'].disabled = true;
    let path;
    try {
      path = await invoke('create_skill', { parent, name, description });
    } catch (e) {
      els['ns-error'].textContent = String(e);
      els['ns-create'].disabled = false;
      return;
    }
    lastParent = parent;
    closeNewSkill();
    await openPath(path);
  }

  return {
    doNewSkill, closeNewSkill, createNewSkill,
  };
}
