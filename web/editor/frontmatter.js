// The skill frontmatter: split off the block of an opened file, shown in the details
// bar (name, description, a note on the other keys), and put back in front of the body
// on save. The editor itself only ever holds the body.
import { hasBridge, invoke } from '../shared/bridge_client.js';
import { editor, loadedBody, loadedMarkdown, setDirty } from './document_state.js';
import { updateTitle } from './editor_view.js';

const FRONTMATTER_RE = /^\uFEFF?---\r?\n([\s\S]*?)\r?\n---\r?\n?/;

// Every block line other than name and description, kept as written, and whether the
// open document's file had a block at all.
export let fmOtherLines = [];
export let hadFrontmatter = false;

const fmBar = document.getElementById('fm-bar');
const fmName = document.getElementById('fm-name');
const fmDesc = document.getElementById('fm-desc');
const fmNote = document.getElementById('fm-note');

// A lone quote character both begins and ends the value, so it unquotes to nothing.
export function fmUnquote(value) {
  const v = value.trim();
  const first = v[0];
  const last = v[v.length - 1];
  if ((first === '"' && last === '"') || (first === "'" && last === "'")) return v.slice(1, -1);
  return v;
}

export function parseFrontmatter(text) {
  const result = { name: '', description: '', otherLines: [], body: text, had: false };
  const m = FRONTMATTER_RE.exec(text);
  if (!m) return result;
  result.had = true;
  result.body = text.slice(m[0].length);
  for (const line of m[1].split(/\r?\n/)) {
    let kv;
    if ((kv = /^name:\s?(.*)$/.exec(line))) {
      result.name = fmUnquote(kv[1]);
    } else if ((kv = /^description:\s?(.*)$/.exec(line))) {
      result.description = fmUnquote(kv[1]);
    } else if (line.trim() !== '') {
      result.otherLines.push(line);
    }
  }
  return result;
}

export function composeContent() {
  const name = fmName.value.trim();
  const desc = fmDesc.value.trim();
  const markdown = editor.getMarkdown();
  const untouched = loadedMarkdown !== null && markdown === loadedMarkdown;
  let body = untouched ? loadedBody : markdown;
  if (!hadFrontmatter && !name && !desc && fmOtherLines.length === 0) return body;
  // The composed block ends with a blank line; a body kept as read already begins
  // with the line break that separated it from the block.
  if (untouched) body = body.replace(/^\r?\n/, '');
  let block = '---\n';
  if (name) block += 'name: ' + name + '\n';
  if (desc) block += 'description: ' + desc + '\n';
  for (const line of fmOtherLines) block += line + '\n';
  block += '---\n\n';
  return block + body;
}

export function updateFmNote() {
  const n = fmOtherLines.length;
  fmNote.textContent =
    n === 0 ? '' : n === 1 ? '+ 1 more key preserved' : '+ ' + n + ' more keys preserved';
}

// Puts a split record (parseFrontmatter) into the bar and keeps its other lines.
export function fmLoad(fm) {
  fmName.value = fm.name;
  fmDesc.value = fm.description;
  fmOtherLines = fm.otherLines;
  hadFrontmatter = fm.had;
  updateFmNote();
}

// Empties the bar and forgets the block, as for a new document.
export function fmClear() {
  fmLoad({ name: '', description: '', otherLines: [], had: false });
}

export function applyFmVisibility(show) {
  fmBar.style.display = show ? '' : 'none';
}

export async function applyInitialFmVisibility() {
  if (!hasBridge()) return;
  try {
    const settings = await invoke('get_settings');
    applyFmVisibility(!(settings && settings.show_frontmatter === false));
  } catch (_) {
    // Without the settings the bar stays shown.
  }
}

export function onFmInput() {
  setDirty(true);
  updateTitle();
}

export function wireFrontmatter() {
  fmName.addEventListener('input', onFmInput);
  fmDesc.addEventListener('input', onFmInput);
}
