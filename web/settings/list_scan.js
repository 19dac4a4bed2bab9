// The scan behind the skill list: records as they come. The native part sends a
// streamed scan's records as "skill-scan" events, each batch in the order of its walk,
// and answers the call once the scan has ended. The page keeps its list sorted as the
// one-answer scan sorts (by the lower-case name, by code point; equal names in the
// order found), so the finished list is that answer. A bridge that answers with the
// whole list at once is taken at its word. `list` is the list's state (skill_list.js).
import { invoke, listen } from '../shared/bridge_client.js';
import { loadInstalled } from './installed_skills.js';
import { errorText, isRecord, placeholder, setStatus, text } from './page_parts.js';
import { byName, mergeSorted } from './skill_order.js';
import { settings } from './source_folders.js';
import { renderCount } from './list_count.js';
import { renderSkills, showArrivals } from './list_view.js';
import { t } from '../shared/i18n.js';

function onScanBatch(list, message) {
  const payload = message && message.payload;
  if (!list.scanning || !isRecord(payload) || payload.stream !== list.scanning || !Array.isArray(payload.skills)) return;
  const batch = payload.skills.filter(isRecord).sort(byName);
  if (list.quietRecords) {
    list.quietRecords = mergeSorted(list.quietRecords, batch);
    return;
  }
  list.skills = mergeSorted(list.skills, batch);
  // One repaint per frame however many batches arrive in it.
  if (!list.arrivalsPending) {
    list.arrivalsPending = true;
    requestAnimationFrame(() => {
      list.arrivalsPending = false;
      showArrivals(list);
    });
  }
}

function listenToScans(list) {
  if (!list.listening) list.listening = listen('skill-scan', (message) => onScanBatch(list, message));
  return list.listening;
}

// Makes a new scan the list's: its records carry `token`. A scan that runs meanwhile is
// cancelled by the native part when this one starts, and its late records no longer
// match; a stop or a later scan makes this one's stale the same way.
function takeScan(list) {
  list.scanning = 'scan-' + ++list.scanSerial;
  return list.scanning;
}

const scanFolders = (token) => invoke('scan_skills', { roots: settings.sources.slice(), stream: token });

/// Stops the running scan and says why: the records that came stay, no more come.
export function stopScan(list, reason) {
  if (!list.scanning) return;
  list.scanning = null;
  list.quietRecords = null;
  invoke('cancel_skill_scan', {}).catch(() => {});
  if (reason) setStatus(reason);
  if (list.listShown) showArrivals(list);
  else renderSkills(list);
}

export async function search(list) {
  setStatus('');
  if (settings.sources.length === 0) {
    setStatus(t('Add at least one source folder first.'));
    return;
  }
  const token = takeScan(list);
  list.quietRecords = null;
  list.depthLimited = 0;
  list.skills = [];
  list.searched = true;
  list.notes.clear();
  list.el.skills.replaceChildren(placeholder(t('Searching…')));
  list.listShown = false;
  renderCount(list);
  // Cards show the state of their name's link from the first one on.
  await Promise.all([loadInstalled(), listenToScans(list)]);
  if (list.scanning !== token) return;
  let answer;
  try {
    answer = await scanFolders(token);
  } catch (e) {
    if (list.scanning !== token) return;
    setStatus(t('Scan failed: ') + errorText(e));
    answer = [];
  }
  if (list.scanning !== token) return; // stopped, or replaced by a later search
  list.scanning = null;
  list.depthLimited = isRecord(answer) && answer.depth_limited === true ? Number(answer.depth_limit) || 0 : 0;
  if (Array.isArray(answer)) {
    list.skills = answer.filter(isRecord);
    renderSkills(list);
  } else if (list.listShown) {
    showArrivals(list); // the cards built during the scan stay, an install in progress too
  } else {
    renderSkills(list);
  }
}

const recordKey = (skill) => text(skill.dir) + '\u0000' + text(skill.name);

// Catalogues the folders again without taking the list away meanwhile: the cards stay
// as they are until the whole new answer is in, then the list is redrawn from it where
// the user was, each card keeping what it said. Before any list is shown, or while a
// Search runs, it is a plain Search.
export async function refreshSkills(list) {
  if (settings.sources.length === 0) return;
  if (!list.searched || list.scanning) {
    await search(list);
    return;
  }
  const token = takeScan(list);
  list.quietRecords = [];
  let answer;
  try {
    await listenToScans(list);
    answer = await scanFolders(token);
  } catch (e) {
    answer = null; // the list shown stays; the next change or Search tries again
  }
  if (list.scanning !== token) return;
  list.scanning = null;
  const fresh = Array.isArray(answer) ? answer.filter(isRecord) : answer ? list.quietRecords : null;
  list.quietRecords = null;
  if (!fresh) return;
  const { notes } = list;
  const said = new Map();
  for (const [k, note] of notes) said.set(recordKey(k), note);
  notes.clear();
  for (const k of fresh) if (said.has(recordKey(k))) notes.set(k, said.get(recordKey(k)));
  list.skills = fresh;
  await loadInstalled();
  const scroller = document.scrollingElement;
  const top = scroller ? scroller.scrollTop : 0;
  renderSkills(list);
  if (scroller) scroller.scrollTop = top;
}
