// A skill card's installs: for each skills folder whether the skill is there, Install
// and Remove per folder, one click for the folders chosen as the default, the Replace
// question per folder, and the question before a second skill of one name goes in.
import { invoke } from '../shared/bridge_client.js';
import { list } from './card_hooks.js';
import { clashesFor, clashesOf, clashText, entryIn, loadInstalled, realDir } from './installed_skills.js';
import { button, errorText, setStatus, text } from './page_parts.js';
import { agentsLabel, defaultFolders, folderName, folders } from './skill_folders.js';
import { fill, t } from '../shared/i18n.js';


/// The link of the skill's name in `folder`: 'own' when it leads to the skill's own
/// folder, 'other' when another folder holds the name, 'dangling' when it leads
/// nowhere, 'blocked' when something that is not a link stands there, 'none' otherwise.
export function folderState(skill, folder) {
  const entry = entryIn(folder.id, skill.name);
  if (folder.id === 'claude' && skill.installed) return 'own';
  if (!entry) return 'none';
  if (entry.kind === 'skill' && typeof entry.real === 'string' && entry.real === realDir(skill)) return 'own';
  if (entry.kind === 'dangling') return 'dangling';
  if (entry.kind === 'skill' || entry.kind === 'no-skill') return 'other';
  return 'blocked';
}

const inState = (skill, targets, ...states) => targets.filter((f) => states.includes(folderState(skill, f)));

// The card's own actions stand for the default folders together.
export function mainActions(skill, actions) {
  const targets = defaultFolders();
  const skillName = text(skill.name);
  const own = inState(skill, targets, 'own');
  const free = inState(skill, targets, 'none');
  const held = inState(skill, targets, 'other', 'dangling');
  if (own.length && (own.length === targets.length || (!free.length && !held.length))) {
    const badge = button(t('✓ Installed'), 'btn small installed', fill(t('{name} is installed'), { name: skillName }));
    badge.disabled = true;
    const remove = button(t('Remove'), 'btn ghost small', fill(t('Remove {name}'), { name: skillName }));
    remove.addEventListener('click', () => uninstall(skill, own));
    actions.append(badge, remove);
  } else if (free.length) {
    const add = button(t('Install'), 'btn small', fill(t('Install {name}'), { name: skillName }));
    add.addEventListener('click', () => install(skill, add, false, free));
    actions.append(add);
  } else if (held.length) {
    const replace = button(t('Replace'), 'btn small replace', fill(t('Replace {name}'), { name: skillName }));
    replace.addEventListener('click', () => askReplace(skill, actions, held));
    actions.append(replace);
  }
}

const PLACE_TEXT = {
  own: 'installed',
  none: t('not installed'),
  other: t('the name leads to another skill'),
  dangling: t('the name is a link to a missing folder'),
  blocked: t('the name was taken by other means'),
};

// One row per skills folder, when there are several.
export function placesOf(skill) {
  if (folders.length < 2) return null;
  const box = document.createElement('div');
  box.className = 'places';
  box.setAttribute('role', 'group');
  box.setAttribute('aria-label', fill(t('Skills folders of {name}'), { name: text(skill.name) }));
  for (const folder of folders) {
    const state = folderState(skill, folder);
    const row = document.createElement('div');
    row.className = 'place ' + state;
    const where = document.createElement('span');
    where.className = 'where';
    where.textContent = folderName(folder);
    where.title = agentsLabel(folder);
    const said = document.createElement('span');
    said.className = 'state';
    said.textContent = PLACE_TEXT[state];
    row.append(where, said);
    const spoken = (verb) => fill(verb, { name: text(skill.name), folder: folderName(folder) });
    let control = null;
    // After an action here the keyboard goes to what took the action's place.
    if (state === 'own') {
      control = button(t('Remove'), 'link', spoken(t('Remove {name} in {folder}')));
      control.addEventListener('click', () => uninstall(skill, [folder], spoken(t('Install {name} in {folder}'))));
    } else if (state === 'none') {
      control = button(t('Install'), 'link', spoken(t('Install {name} in {folder}')));
      control.addEventListener('click', () => install(skill, control, false, [folder], false, spoken(t('Remove {name} in {folder}'))));
    } else if (state === 'other' || state === 'dangling') {
      control = button(t('Replace'), 'link', spoken(t('Replace {name} in {folder}')));
      control.addEventListener('click', () => askReplace(skill, row, [folder], spoken(t('Remove {name} in {folder}'))));
    }
    if (control) row.append(control);
    box.append(row);
  }
  return box;
}

/// The card's line about other skills of its name that agents see beside it.
export function clashLine(skill) {
  const others = [];
  for (const folder of folders) {
    if (folderState(skill, folder) !== 'own') continue;
    const entry = entryIn(folder.id, skill.name);
    if (entry) others.push(...clashesOf(entry, folder));
  }
  return others.length ? clashText(skill.name, others) : '';
}

// A question in place of `box`'s content; Escape anywhere in it answers Cancel, and the
// keyboard goes back to the control that asked.
let questionSerial = 0;
function ask(skill, box, questionText, yesLabel, onYes) {
  const origin = document.activeElement && box.contains(document.activeElement) ? document.activeElement.getAttribute('aria-label') : null;
  const confirmBox = document.createElement('div');
  confirmBox.className = 'confirm';
  confirmBox.setAttribute('role', 'group');
  const question = document.createElement('span');
  question.id = 'replace-question-' + ++questionSerial;
  question.textContent = questionText;
  confirmBox.setAttribute('aria-labelledby', question.id);
  const yes = button(yesLabel, 'btn small', yesLabel + ' ' + text(skill.name));
  const no = button(t('Cancel'), 'btn ghost small');
  const cancel = () => list.redraw([skill], skill, origin);
  yes.addEventListener('click', () => onYes(yes));
  no.addEventListener('click', cancel);
  confirmBox.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || yes.disabled) return;
    event.preventDefault();
    event.stopPropagation();
    cancel();
  });
  confirmBox.append(question, yes, no);
  box.replaceChildren(confirmBox);
  yes.focus();
}

/// Asks on the card before a link held by another folder is re-pointed.
export function askReplace(skill, box, targets = defaultFolders().filter((f) => ['other', 'dangling'].includes(folderState(skill, f))),
  then = undefined) {
  const single = folders.length === 1;
  const where = targets.map((f) => {
    const entry = entryIn(f.id, skill.name);
    return text(entry && entry.target) + (single ? '' : ' (' + folderName(f) + ')');
  }).join(', ');
  ask(skill, box, fill(t('Point “{name}” here instead of {target}?'), { name: text(skill.name), target: where }), t('Replace'),
    (yes) => install(skill, yes, true, targets, false, then));
}

// A failure in one of several folders says which, unless its text does.
const inFolder = (targets, folder, said) =>
  targets.length > 1 && !said.includes(folderName(folder)) ? folderName(folder) + ': ' + said : said;

/// Installs into `targets` (the default folders that are free when not given). A second
/// skill of the same name where an agent would see both is asked about first.
export async function install(skill, control, replace = false, targets = null, asked = false, then = undefined) {
  const into = targets || defaultFolders().filter((f) => folderState(skill, f) === 'none');
  if (!asked) {
    const others = into.flatMap((f) => clashesFor(skill.name, realDir(skill), f)
      .filter((o) => !(o.folder.id === f.id && entryIn(f.id, skill.name) === o.entry)));
    if (others.length) {
      const box = control.closest('.actions, .place') || control.parentElement;
      ask(skill, box, clashText(skill.name, others) + t('. Install anyway?'), t('Install anyway'),
        (yes) => install(skill, yes, replace, into, true, then));
      return;
    }
  }
  const focused = list.holdsFocus(skill) ? skill : undefined;
  setStatus('');
  list.setNote(skill, '');
  control.disabled = true;
  control.textContent = replace ? t('Replacing…') : t('Installing…');
  control.setAttribute('aria-label', control.textContent.slice(0, -1) + ' ' + text(skill.name) + '…');
  const failures = [];
  for (const folder of into) {
    const args = { dir: skill.dir, name: skill.name };
    if (replace) args.replace = true;
    if (folder.id !== 'claude') args.to = folder.id;
    try {
      await invoke('install_skill', args);
    } catch (e) {
      failures.push(inFolder(into, folder, errorText(e)));
      continue;
    }
    // The name now leads here, and so to no other folder (a folder reached through two
    // roots is one record per way, all installed alike).
    if (folder.id === 'claude') for (const k of list.sameName(skill)) k.installed = k === skill || text(k.dir) === text(skill.dir);
  }
  if (failures.length < into.length) list.installChanged(skill.name);
  if (failures.length) list.setNote(skill, t('Install failed: ') + failures.join(' · '), true, true);
  await loadInstalled();
  list.redraw(list.sameName(skill), focused, failures.length ? undefined : then);
}

/// Removes the skill's link from `targets` (the default folders it is installed in).
export async function uninstall(skill, targets = defaultFolders().filter((f) => folderState(skill, f) === 'own'), then = undefined) {
  const focused = list.holdsFocus(skill) ? skill : undefined;
  setStatus('');
  list.setNote(skill, '');
  const failures = [];
  for (const folder of targets) {
    const args = { name: skill.name };
    if (folder.id !== 'claude') args.to = folder.id;
    try {
      await invoke('uninstall_skill', args);
    } catch (e) {
      failures.push(inFolder(targets, folder, errorText(e)));
      continue;
    }
    if (folder.id === 'claude') for (const k of list.sameName(skill)) k.installed = false;
  }
  if (failures.length) {
    list.setNote(skill, t('Remove failed: ') + failures.join(' · '), true, true);
    list.redraw([skill], focused);
    return;
  }
  list.installChanged(skill.name);
  await loadInstalled();
  list.redraw(list.sameName(skill), focused, then);
}
