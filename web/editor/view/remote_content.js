// Remote images and data stay blocked until the user asks for them, per document: the
// engine's content filter (set by the native part) refuses every load from outside the
// app's pages, and this room shows the slim bar "Remote images and data blocked — Load"
// when the document names such content. Load lifts the filter for the open document;
// opening another document, or New, puts it back. The check here only decides whether
// to offer the bar; the blocking never depends on it. When the filter could not be set
// up, the page was served under a policy that lets nothing in; Load then says why.
import { currentPath, editor } from '../state/document_state.js';
import { afterTyping, documentText } from '../state/document_text.js';
import { errorText, showMessage } from './message_bar.js';
import { t, fill } from '../../shared/i18n.js';

// An address that leaves the app: http(s), or a network path (//host/...).
const REMOTE = /(?:^|[\s("'=:,])(?:https?:)?\/\/[^\s"')<>]+/i;
// Where a document can make the engine load something by itself.
const LOADING_PLACES = [
  /!\[[^\]]*\]\(\s*<?\s*(?:https?:)?\/\//i,          // Markdown image
  /\b(?:src|srcset|poster|data|background)\s*=\s*["']?\s*(?:https?:)?\/\//i,  // HTML attribute
  /url\(\s*["']?\s*(?:https?:)?\/\//i,               // CSS url()
  /@import\s+["']?\s*(?:https?:)?\/\//i,             // CSS import
  /^\s*url\s*:\s*(?:https?:)?\/\//im,                // chart data
  /^\s*\[[^\]]+\]:\s*<?\s*(?:https?:)?\/\//im,       // reference-style image definitions
];

let allowed = false;
let boundPath;  // the document the allowance was given for

function ops() {
  return window.penrook && window.penrook.window;
}

// Whether the Markdown text names content that the engine would load from outside.
export function namesRemoteContent(markdown) {
  const text = String(markdown || '');
  return REMOTE.test(text) && LOADING_PLACES.some((re) => re.test(text));
}

function showBar(show) {
  const bar = document.getElementById('remote-bar');
  if (bar) bar.hidden = !show;
}

function showBarFor(text) {
  showBar(!allowed && namesRemoteContent(text));
}

// Edits are looked at once the keys pause.
const refreshAfterTyping = afterTyping(showBarFor, 300);

export function refreshRemoteBar() {
  if (currentPath !== boundPath) {
    // Another document: its remote content is blocked again.
    boundPath = currentPath;
    if (allowed) blockRemoteContent();
  }
  refreshAfterTyping.cancel();
  showBarFor(editor ? documentText() : '');
}

// Whether the open document's remote content has been let in.
export function remoteContentAllowed() {
  return allowed;
}

export function blockRemoteContent() {
  allowed = false;
  const o = ops();
  if (o && typeof o.allowRemoteContent === 'function')
    Promise.resolve(o.allowRemoteContent(false)).catch(() => {});
}

// Load: lifts the block for this document and loads its images again.
export async function loadRemoteContent() {
  const o = ops();
  if (!o || typeof o.allowRemoteContent !== 'function') return;
  try {
    await o.allowRemoteContent(true);
  } catch (e) {
    // The block stays (the native part could not set up the filter that Load lifts).
    showMessage(fill(t('Could not load remote content: {error}'), { error: errorText(e) }));
    return;
  }
  allowed = true;
  showBar(false);
  for (const img of document.querySelectorAll('#editor img')) {
    const src = img.getAttribute('src');
    if (src) img.setAttribute('src', src);
  }
  // Backgrounds and chart data load when the view renders them next (an edit, the
  // Preview tab).
}

export function wireRemoteContent() {
  boundPath = currentPath;
  const button = document.getElementById('remote-load');
  if (button) button.addEventListener('click', loadRemoteContent);
  if (editor) editor.on('change', refreshAfterTyping);
  // An open or New changes the title (the document's name); the bar follows it.
  new MutationObserver(refreshRemoteBar).observe(document.head, {
    childList: true, characterData: true, subtree: true,
  });
  refreshRemoteBar();
}
