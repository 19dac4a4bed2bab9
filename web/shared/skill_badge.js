// The small badge of a skill card on the settings page: how many problems the skill
// checks found (red when one is an error, amber when all are warnings), with their
// messages as the tooltip. No problems, no badge.
import { t, tn, fill } from './i18n.js';
export function problemsBadge(problems) {
  if (!Array.isArray(problems) || problems.length === 0) return null;
  const texts = problems.map((p) => `${p.severity === 'error' ? t('Error') : t('Warning')}: ${p.text}`);
  const badge = document.createElement('span');
  const hasError = problems.some((p) => p.severity === 'error');
  badge.className = `skill-problems ${hasError ? 'has-errors' : 'has-warnings'}`;
  badge.textContent = `\u26A0 ${problems.length}`;
  badge.title = texts.join('\n');
  // A span may not carry a name of its own; as an image it is read by its label.
  badge.setAttribute('role', 'img');
  badge.setAttribute('aria-label',
    `${fill(tn('{count} problem', '{count} problems', problems.length), { count: problems.length })}: ${texts.join(' ')}`);
  return badge;
}
