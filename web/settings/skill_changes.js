// Skills made or written elsewhere in PenRook (New Skill, a saved SKILL.md) show in the
// list without a Search, when they lie in one of the source folders.
import { listen } from '../shared/bridge_client.js';
import { isRecord } from './page_parts.js';
import { settings } from './source_folders.js';

function onSkillsChanged(message, refreshSkills) {
  const payload = message && message.payload;
  const path = isRecord(payload) && typeof payload.path === 'string' ? payload.path : null;
  const inside = (root) => path.startsWith(root.endsWith('/') ? root : root + '/');
  if (path && !settings.sources.some(inside)) return;
  refreshSkills();
}

// `refreshSkills` catalogues the source folders again.
export function listenForSkillChanges(refreshSkills) {
  return listen('skills-changed', (message) => onSkillsChanged(message, refreshSkills));
}
