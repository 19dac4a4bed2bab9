// The settings window: skill source folders, the skill catalogue, and installing skills
// into the skills folders (~/.claude/skills, ~/.agents/skills, project folders).
// Everything goes through the page bridge; without it the page still loads, with an
// empty folder list.
import { invoke } from './shared/bridge_client.js';
import { followTheme } from './shared/theme.js';
import { closeOnEscape } from './shared/escape_closes.js';
import { hideTitlesOnClick } from './shared/title_tooltips.js';
import { openSkill, showInFiles } from './settings/card_tools.js';
import { askReplace, install, uninstall } from './settings/folder_installs.js';
import { entriesOf, loadInstalled, removeEntry, renderInstalled } from './settings/installed_skills.js';
import { budgetText } from './settings/listing_budget.js';
import { cardState } from './settings/skill_card.js';
import {
  addSkillFolder, folders, listingBudget, loadFolders, removeFolder as removeSkillFolder, setBudget, setFolderNotes,
  whenFoldersChange,
} from './settings/skill_folders.js';
import { button, errorText, isRecord, placeholder, setStatus, text } from './settings/page_parts.js';
import { listenForSkillChanges } from './settings/skill_changes.js';
import { byCost, costText, installedCostText, skillCost } from './settings/skill_cost.js';
import { createSkillList } from './settings/skill_list.js';
import {
  addFolder, load, removeFolder, renderSources, save, settings, sourcesChanged, whenSourcesChange, withSourceList,
} from './settings/source_folders.js';

// The window's one skill list.
const {
  filteredSkills, installChanged, refilter, refreshSkills, renderCount, renderSkills, search,
  sourcesMoved, stopScan,
} = createSkillList();

// The page's functions on `window`, for scripts that drive the page from outside.
Object.assign(window, {
  invoke, errorText, isRecord, withSourceList, setStatus, placeholder, button, load, save,
  renderSources, removeFolder, addFolder, sourcesChanged, search, text, renderSkills, install,
  uninstall, installChanged, cardState, filteredSkills, renderCount, loadInstalled,
  renderInstalled, openSkill, showInFiles, askReplace, removeEntry, stopScan, skillCost, costText,
  installedCostText, byCost, refreshSkills, loadFolders, addSkillFolder, removeSkillFolder, budgetText,
  skillFolders: () => folders,
});

// Each skills folder says what its agents are told of the skills in it.
setFolderNotes((folder) => budgetText(entriesOf(folder.id), listingBudget));

followTheme();
closeOnEscape('settings');
hideTitlesOnClick();
document.getElementById('add-folder').addEventListener('click', addFolder);
document.getElementById('search').addEventListener('click', search);
document.getElementById('filter').addEventListener('input', refilter);
document.getElementById('installed-only').addEventListener('change', refilter);
document.getElementById('sort').addEventListener('change', refilter);
document.getElementById('add-skill-folder').addEventListener('click', addSkillFolder);
document.getElementById('listing-budget').addEventListener('change', setBudget);
// A folder added, removed or chosen as a default changes every card's places.
whenFoldersChange(async () => {
  await loadInstalled();
  refilter();
});
// A scan of the folders that were listed is no answer for the folders that are: the
// list is made again for the new set.
whenSourcesChange(sourcesMoved);
listenForSkillChanges(refreshSkills);
// The folders are known, so the window lists their skills as it opens.
Promise.all([load(), loadFolders()]).then(() => {
  if (settings.sources.length > 0) search();
  else loadInstalled();
});
