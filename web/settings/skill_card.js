// One skill's card: name, description, cost, folder, the state of its name in the
// skills folders, its tools and its actions.
import { problemsBadge } from '../shared/skill_badge.js';
import { clashLine, folderState, mainActions, placesOf } from './folder_installs.js';
import { installedEntry } from './installed_skills.js';
import { button, showPath, text } from './page_parts.js';
import { costText } from './skill_cost.js';
import { fill, t } from '../shared/i18n.js';

/// The state of the record's name in ~/.claude/skills (see folderState).
export const cardState = (skill) => folderState(skill, { id: 'claude' });

function line(className, content) {
  const div = document.createElement('div');
  div.className = className;
  div.textContent = content;
  return div;
}

/// The card of a record; `note` is what the card says of the last action on it.
export function cardFor(skill, note, { openSkill, showInFiles }) {
  const card = document.createElement('div');
  card.className = 'skill';
  card.setAttribute('role', 'listitem');
  const skillName = text(skill.name);

  const info = document.createElement('div');
  info.className = 'info';
  const dir = document.createElement('div');
  dir.className = 'dir';
  showPath(dir, skill.dir);
  const tools = document.createElement('div');
  tools.className = 'tools';
  const openButton = button(t('Open'), 'link', fill(t('Open {name}'), { name: skillName }));
  openButton.addEventListener('click', () => openSkill(skill));
  const showButton = button(t('Show in Files'), 'link', fill(t('Show in Files: {name}'), { name: skillName }));
  showButton.addEventListener('click', () => showInFiles(skill));
  tools.append(openButton, showButton);
  info.append(line('name', skillName), line('desc', text(skill.description) || '(no description)'),
    line('size', costText(skill)), dir);

  // What holds the name in Claude Code's folder, in words; with several folders a row
  // per folder says the rest.
  const state = cardState(skill);
  const entry = installedEntry(skill.name);
  if (state === 'other' || state === 'dangling' || state === 'blocked') {
    info.append(line('held',
      state === 'other' ? fill(t('The name “{name}” is installed from {target}'), { name: skillName, target: text(entry.target) })
        : state === 'dangling' ? fill(t('The link “{name}” leads to a missing folder: {target}'), { name: skillName, target: text(entry.target) })
          : fill(t('“{name}” in ~/.claude/skills was installed by other means.'), { name: skillName })));
  }
  const clash = clashLine(skill);
  if (clash) info.append(line('clash', clash));
  const places = placesOf(skill);
  if (places) info.append(places);
  info.append(tools);
  if (note) {
    const msg = line('msg' + (note.error ? ' error' : ''), note.text);
    msg.setAttribute('role', note.error ? 'alert' : 'status');
    info.append(msg);
  }

  const actions = document.createElement('div');
  actions.className = 'actions';
  mainActions(skill, actions);
  const problems = problemsBadge(skill.problems);
  if (problems) actions.prepend(problems);
  card.append(info, actions);
  return card;
}
