// Large documents. The native part refuses a file larger than either tab handles
// ("“name” is too large to edit here (N MB).") from its size, before reading it. Below
// that, a body past RICH_TAB_LIMIT opens in the Markdown tab, and the rich tab stays
// closed to it: measured with bench/large_file_bench.mjs, the rich tab takes about 800
// MiB of memory per MB of a skill's body, the Markdown tab about 450 MiB per MB of text.
import { editor } from '../state/document_state.js';
import { showMessage } from './message_bar.js';
import { fill, t } from '../../shared/i18n.js';

export const RICH_TAB_LIMIT = 1_000_000; // characters of the body

const megabytes = (chars) => (chars / 1e6).toFixed(1);

// Whether a read's error is the native refusal of a file too large to edit.
export function isTooLarge(error) {
  return /^\u201C.*\u201D is too large to edit here \(\d+ MB\)\.$/s.test(error);
}

/// The native part's refusal of a file too large to edit, in the user's language.
export function tooLargeText(error) {
  const m = /^\u201C(.*)\u201D is too large to edit here \((\d+) MB\)\.$/s.exec(error);
  return m ? fill(t('\u201C{name}\u201D is too large to edit here ({size} MB).'), { name: m[1], size: m[2] }) : error;
}

// Before a body is shown: a large one goes to the Markdown tab, and the user is told.
export function placeLargeBody(name, body) {
  if (body.length <= RICH_TAB_LIMIT) return false;
  if (!editor.isMarkdownMode()) editor.changeMode('markdown', true);
  showMessage(fill(t('\u201C{name}\u201D is large ({size} MB): it opens in the Markdown tab, which stays quick with it.'),
    { name, size: megabytes(body.length) }), 'info');
  return true;
}

// Whether the rich tab may show the document now; says why not.
export function richTabAllowed() {
  const size = editor.getMarkdown().length;
  if (size <= RICH_TAB_LIMIT) return true;
  showMessage(fill(t('The document is too large for the rich tab ({size} MB); it stays in the Markdown tab.'), { size: megabytes(size) }), 'info');
  return false;
}
