// What a skill costs once installed: its name and description are read into every
// conversation of the agent that uses it. Tokens are estimated offline as characters
// divided by four, so every figure says "about".
import { text } from './page_parts.js';
import { tn, fill, formatCount } from '../shared/i18n.js';

const figures = new WeakMap(); // record -> { chars, tokens }

const number = formatCount;

// Characters as the user counts them: code points, not UTF-16 units.
function characters(value) {
  let n = 0;
  for (const _ of value) n++; // eslint-disable-line no-unused-vars
  return n;
}

/// The description's length in characters and the estimated tokens of name and description.
export function skillCost(skill) {
  let figure = figures.get(skill);
  if (!figure) {
    const chars = characters(text(skill.description));
    figure = { chars, tokens: Math.ceil((characters(text(skill.name)) + chars) / 4) };
    figures.set(skill, figure);
  }
  return figure;
}

/// The card's line: "312 characters · about 84 tokens".
export function costText(skill) {
  const { chars, tokens } = skillCost(skill);
  return fill(tn('{count} character', '{count} characters', chars), { count: number(chars) }) +
    fill(tn(' · about {count} token', ' · about {count} tokens', tokens), { count: number(tokens) });
}

// A sum shown as an estimate: to the ten below 1,000, to the hundred above.
function rounded(n) {
  if (n < 100) return n;
  if (n < 1000) return Math.round(n / 10) * 10;
  return Math.round(n / 100) * 100;
}

/// The line above the list, or '' when no listed skill is installed. A name is one link
/// in the skills folder, so records of the same name count once.
export function installedCostText(skills) {
  const names = new Map();
  for (const skill of skills) {
    if (skill.installed && !names.has(text(skill.name))) names.set(text(skill.name), skill);
  }
  if (names.size === 0) return '';
  let tokens = 0;
  for (const skill of names.values()) tokens += skillCost(skill).tokens;
  return fill(tn('Installed skills: {count} · about {tokens} tokens of name and description in every conversation',
    'Installed skills: {count} · about {tokens} tokens of name and description in every conversation', names.size),
  { count: number(names.size), tokens: number(rounded(tokens)) });
}

/// The records, highest cost first; equal costs keep their order.
export function byCost(skills) {
  return skills.slice().sort((a, b) => skillCost(b).tokens - skillCost(a).tokens);
}
