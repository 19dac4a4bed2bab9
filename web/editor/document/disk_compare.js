// Compare, in the changed-on-disk bar: the document as it stands in PenRook beside
// the version that another program wrote, side by side or as a unified diff, before
// the user chooses Reload or Keep Mine (which stay in the bar). Read-only; the text
// on disk is read afresh each time the comparison opens, and nothing of it reaches
// the document.
import { hasBridge, invoke } from '../../shared/bridge_client.js';
import { currentPath } from '../state/document_state.js';
import { composeContent } from '../frontmatter/frontmatter.js';
import { errorText } from '../view/message_bar.js';
import { diffLines, hunks, linesOf } from './line_diff.js';
import { fill, t } from '../../shared/i18n.js';

const CONTEXT_LINES = 3;
let mode = 'split';
let shown = null;  // { mine, disk } while the comparison is open

function el(id) {
  return document.getElementById(id);
}

function cell(text, className) {
  const td = document.createElement('td');
  if (className) td.className = className;
  td.textContent = text === null || text === undefined ? '' : String(text);
  return td;
}

function row(className, ...cells) {
  const tr = document.createElement('tr');
  if (className) tr.className = className;
  tr.append(...cells);
  return tr;
}

function hunkHeader(rows, columns) {
  const first = rows[0];
  const a = rows.find((r) => r.a !== null);
  const b = rows.find((r) => r.b !== null);
  const td = cell(fill(t('Line {mine} of yours, line {disk} on disk'), { mine: a ? a.a : first.b, disk: b ? b.b : first.a }));
  td.colSpan = columns;
  return row('dd-hunk', td);
}

function unifiedRows(rows, body) {
  for (const r of rows) {
    const sign = r.kind === 'del' ? '\u2212' : r.kind === 'add' ? '+' : '';
    const kind = r.kind === 'same' ? '' : `dd-${r.kind}`;
    body.append(row(kind, cell(r.a, 'dd-num'), cell(r.b, 'dd-num'), cell(sign, 'dd-sign'), cell(r.text)));
  }
}

// Side by side: unchanged lines face each other; a run of removed lines faces the run
// of added lines that follows it, line for line.
function splitRows(rows, body) {
  for (let i = 0; i < rows.length;) {
    if (rows[i].kind === 'same') {
      const r = rows[i++];
      body.append(row('', cell(r.a, 'dd-num'), cell(r.text), cell(r.b, 'dd-num'), cell(r.text)));
      continue;
    }
    const dels = [];
    const adds = [];
    while (i < rows.length && rows[i].kind === 'del') dels.push(rows[i++]);
    while (i < rows.length && rows[i].kind === 'add') adds.push(rows[i++]);
    for (let k = 0; k < Math.max(dels.length, adds.length); k++) {
      const d = dels[k];
      const a = adds[k];
      const left = [cell(d ? d.a : '', 'dd-num'), cell(d ? d.text : '', d ? 'dd-del' : '')];
      const right = [cell(a ? a.b : '', 'dd-num'), cell(a ? a.text : '', a ? 'dd-add' : '')];
      body.append(row('', ...left, ...right));
    }
  }
}

function render() {
  const target = el('disk-diff-body');
  if (!shown) return;
  for (const [id, on] of [['disk-diff-split', mode === 'split'], ['disk-diff-unified', mode === 'unified']]) {
    el(id).setAttribute('aria-pressed', String(on));
  }
  if (shown.error) {
    target.replaceChildren(Object.assign(document.createElement('div'),
      { className: 'dd-same-note', textContent: shown.error }));
    return;
  }
  const groups = hunks(diffLines(linesOf(shown.mine), linesOf(shown.disk)), CONTEXT_LINES);
  if (!groups.length) {
    target.replaceChildren(Object.assign(document.createElement('div'),
      { className: 'dd-same-note', textContent: t('The two versions are the same.') }));
    return;
  }
  const table = document.createElement('table');
  table.className = mode === 'split' ? 'dd-split' : 'dd-unified';
  const body = document.createElement('tbody');
  for (const group of groups) {
    body.append(hunkHeader(group.rows, 4));
    if (mode === 'split') splitRows(group.rows, body);
    else unifiedRows(group.rows, body);
  }
  table.append(body);
  target.replaceChildren(table);
}

export function compareShown() {
  return shown !== null;
}

export async function showCompare() {
  const path = currentPath;
  if (!hasBridge() || !path) return;
  // Yours as Save would write it at the moment of the click.
  const composing = composeContent();
  let disk;
  let error = null;
  try {
    disk = await invoke('read_file', { path });
  } catch (e) {
    error = fill(t('The version on disk could not be read: {error}'), { error: errorText(e) });
  }
  let mine = '';
  try {
    mine = await composing;
  } catch (e) {
    error = errorText(e);
  }
  if (path !== currentPath) return;
  shown = { mine, disk: typeof disk === 'string' ? disk : '', error };
  el('disk-diff').hidden = false;
  el('disk-compare').setAttribute('aria-expanded', 'true');
  render();
}

export function hideCompare() {
  shown = null;
  const panel = el('disk-diff');
  if (panel) panel.hidden = true;
  const button = el('disk-compare');
  if (button) button.setAttribute('aria-expanded', 'false');
}

export function wireDiskCompare() {
  el('disk-compare').addEventListener('click', () => (shown ? hideCompare() : showCompare()));
  el('disk-diff-close').addEventListener('click', hideCompare);
  for (const [id, value] of [['disk-diff-split', 'split'], ['disk-diff-unified', 'unified']]) {
    el(id).addEventListener('click', () => {
      mode = value;
      render();
    });
  }
}
