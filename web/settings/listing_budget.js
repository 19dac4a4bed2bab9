// What agents are told of the skills in one skills folder: the characters of each
// skill's name and description, summed in the order agents list them (by name), against
// the listing budget; past it, the descriptions that would be cut.
import { text } from './page_parts.js';

const number = (n) => n.toLocaleString('en-US');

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
  if (listed.length === 0) return 'No skills listed from here.';
  let sum = 0;
  const cut = [];
  for (const skill of listed) {
    sum += skill.chars;
    if (sum > budget) cut.push(skill.name);
  }
  const head = 'Agents list ' + number(listed.length) + (listed.length === 1 ? ' skill' : ' skills') +
    ' from here: ' + number(sum) + ' of ' + number(budget) + ' characters of name and description';
  if (cut.length === 0) return head + '.';
  const shown = cut.slice(0, 5).map((n) => '“' + n + '”').join(', ');
  const more = cut.length > 5 ? ' and ' + number(cut.length - 5) + ' more' : '';
  return head + ' — over the budget: the ' + (cut.length === 1 ? 'description' : 'descriptions') + ' of ' +
    shown + more + (cut.length === 1 ? ' would be cut.' : ' would be cut.');
}
