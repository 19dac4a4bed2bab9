// The editor page never navigates: every click on a link in the document (the Preview
// tab and the editing views) is handled here. A web address goes to the desktop's
// browser; a relative link to a Markdown file opens that file in this window, resolved
// from the document's folder (after the unsaved-changes question); anything else does
// nothing. In the editable views a link opens with Ctrl+click, as a plain click there
// places the caret.
import { hasBridge, invoke } from '../../shared/bridge_client.js';
import { currentPath } from '../state/document_state.js';
import { openPath } from './document.js';
import { showMessage, errorText } from '../view/message_bar.js';

const WEB_ADDRESS = /^https?:\/\//i;
const MARKDOWN_FILE = /\.(md|markdown)$/i;

// The absolute path that a relative `href` names, seen from the document at
// `documentPath`; null when it names no Markdown file or the document is unbound.
export function linkedMarkdownPath(href, documentPath) {
  if (!documentPath || !href) return null;
  // A scheme, an absolute path, a fragment or a network path is not a sibling file.
  if (/^[a-z][a-z0-9+.-]*:/i.test(href) || /^[/#?\\]/.test(href)) return null;
  let relative = href.replace(/[?#].*$/s, '');
  try {
    relative = decodeURIComponent(relative);
  } catch (_) {
    return null;
  }
  if (!MARKDOWN_FILE.test(relative) || relative.includes('\0')) return null;
  const parts = String(documentPath).split('/').slice(0, -1);
  for (const part of relative.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (parts.length > 1) parts.pop();
    } else {
      parts.push(part);
    }
  }
  return parts.join('/') || null;
}

// What a click on a link with `href` does: { kind: 'web', url }, { kind: 'file', path }
// or { kind: 'none' }.
export function linkAction(href, documentPath) {
  const text = String(href || '').trim();
  if (WEB_ADDRESS.test(text)) return { kind: 'web', url: text };
  const path = linkedMarkdownPath(text, documentPath);
  return path ? { kind: 'file', path } : { kind: 'none' };
}

function inEditableView(target) {
  return !!target.closest('[contenteditable="true"], .toastui-editor-md-container .ProseMirror');
}

export function onLinkClick(event) {
  const anchor = event.target instanceof Element ? event.target.closest('a') : null;
  if (!anchor) return;
  event.preventDefault();
  if (event.type !== 'click' || event.button !== 0) return;
  if (inEditableView(anchor) && !(event.ctrlKey || event.metaKey)) return;
  const action = linkAction(anchor.getAttribute('href'), currentPath);
  if (!hasBridge()) return;
  if (action.kind === 'web') {
    invoke('open_external', { url: action.url }).catch((e) => showMessage(errorText(e)));
  } else if (action.kind === 'file') {
    openPath(action.path);
  }
}

export function wireLinks() {
  // Capture, so that no handler of the editor sees the click first and the engine never
  // follows the link.
  document.addEventListener('click', onLinkClick, true);
  document.addEventListener('auxclick', onLinkClick, true);
}
