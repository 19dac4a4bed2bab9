// What agents are told of the skills in one skills folder: the characters of each
// skill's name and description, summed in the order agents list them (by name), against
// the listing budget; past it, the descriptions that would be cut.
import { text } from './page_parts.js';
import { fill, formatCount, t, tn } from '../shared/i18n.js';

const number = formatCount;

// Characters as the user counts them: code points, not UTF-16 units.
function characters(value) {
  let n = 0;
  for (const _ of value) n++; // eslint-disable-line no-unused-vars
  return n;
}

/// The folder's skills as agents list them: [{ name, chars }], by name.
export function listedSkills(entries) {
  return entries
    .filter((e) => typeof e.agentName === 'string')
    .map((e) => ({ name: e.agentName, chars: characters(e.agentName) + characters(text(e.description)) }))
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

/// "Agents list 3 skills from here: 1,234 of 8,000 characters of name and description."
/// Over the budget it names the skills whose descriptions would be cut.
export function budgetText(entries, budget) {
  const listed = listedSkills(entries);
  if (listed.length === 0) return t('No skills listed from here.');
  let sum = 0;
  const cut = [];
  for (const skill of listed) {
    sum += skill.chars;
    if (sum > budget) cut.push(skill.name);
  }
  const head = fill(tn('Agents list {count} skill from here: {sum} of {budget} characters of name and description',
    'Agents list {count} skills from here: {sum} of {budget} characters of name and description', listed.length),
  { count: number(listed.length), sum: number(sum), budget: number(budget) });
  if (cut.length === 0) return head + '.';
  const shown = cut.slice(0, 5).map((n) => '“' + n + '”').join(', ');
  const more = cut.length > 5 ? fill(tn(' and {count} more', ' and {count} more', cut.length - 5), { count: number(cut.length - 5) }) : '';
  return head + fill(tn(' — over the budget: the description of {names} would be cut.',
    ' — over the budget: the descriptions of {names} would be cut.', cut.length), { names: shown + more });
}
