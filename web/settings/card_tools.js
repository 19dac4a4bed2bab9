// A card's ways out: the skill's SKILL.md in the editor window, its folder in the
// desktop's file manager. A failure shows on the card.
import { invoke } from '../shared/bridge_client.js';
import { list } from './card_hooks.js';
import { errorText } from './page_parts.js';
import { t } from '../shared/i18n.js';

export async function openSkill(skill) {
  try {
    await invoke('open_skill', { dir: skill.dir });
  } catch (e) {
    list.setNote(skill, t('Open failed: ') + errorText(e), true);
    list.redraw([skill]);
  }
}

export async function showInFiles(skill) {
  try {
    await invoke('show_in_files', { dir: skill.dir });
  } catch (e) {
    list.setNote(skill, t('Show in Files failed: ') + errorText(e), true);
    list.redraw([skill]);
  }
}
