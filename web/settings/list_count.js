// Which records the skill list shows, and the count line above it. `list` is the
// list's state (skill_list.js).
import { text } from './page_parts.js';
import { byCost, installedCostText } from './skill_cost.js';
import { fill, formatCount as number, t, tn } from '../shared/i18n.js';

function matchesFilter(skill, needle) {
  if (needle === '') return true;
  if (skill.__hay === undefined) {
    skill.__hay = (text(skill.name) + '\n' + text(skill.description) + '\n' + text(skill.dir)).toLowerCase();
  }
  return skill.__hay.includes(needle);
}

// The records the list shows: those that pass the filter; with "Installed only", the
// installed ones, by cost when that order is chosen.
export function filteredSkills(list) {
  const { el, skills } = list;
  const needle = el.filter.value.trim().toLowerCase();
  const onlyInstalled = el.installedOnly.checked;
  const passing = skills.filter((k) => matchesFilter(k, needle) && (!onlyInstalled || k.installed));
  return onlyInstalled && el.sort.value === 'cost' ? byCost(passing) : passing;
}

function countText(list) {
  const { skills, shown, depthLimited } = list;
  const installed = skills.reduce((n, k) => n + (k.installed ? 1 : 0), 0);
  const total = fill(tn('{count} skill', '{count} skills', skills.length), { count: number(skills.length) });
  const part = shown.length === skills.length ? total
    : fill(t('{shown} of {total}'), { shown: number(shown.length), total });
  const deep = depthLimited
    ? fill(tn(' · folders more than {count} level down were not searched', ' · folders more than {count} levels down were not searched',
      depthLimited), { count: depthLimited }) : '';
  return part + ' · ' + fill(tn('{count} installed', '{count} installed', installed), { count: number(installed) }) + deep;
}

export function renderCount(list) {
  const { el, skills } = list;
  if (list.scanning && !list.quietRecords) {
    el.count.textContent = fill(tn('Scanning… {count} skill so far', 'Scanning… {count} skills so far', skills.length), { count: number(skills.length) });
  } else {
    el.count.textContent = skills.length === 0 ? '' : countText(list);
  }
  el.cost.textContent = installedCostText(skills);
}
