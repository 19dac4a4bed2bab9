// The document's Markdown for what reads it while the user types (the word count, the
// skill checks, the remote-content bar): the body exactly as Save would write it, so
// that their figures are the saved file's, without having the editor write the whole
// document out after every key.
//
// In the Markdown tab that is the tab's text. In the rich tab, a document nobody edited
// is its source as opened; after an edit, source keeping writes every unchanged block as
// its source and only the blocks the edit replaced by the editor. Where source keeping
// would hand the save to the editor's own whole-document Markdown (far too slow to do at
// every pause), each top-level node is written on its own and kept with the node, which
// the editor never changes in place, and the nodes are joined by blank lines.
import { bodyGap, editor, loadedBody } from './document_state.js';
import { keptBodyText, lineBreakOf, unchangedSource } from './source_keeping.js';

// The body as a save writes it from the editor's Markdown `markdown`: in the line
// breaks the file was read with, after the blank lines that followed its frontmatter.
export function bodyAsSaved(markdown) {
  let text = markdown;
  if (loadedBody && lineBreakOf(loadedBody) === '\r\n' && !text.includes('\r')) {
    text = text.replace(/\n/g, '\r\n');
  }
  return text.startsWith(bodyGap) ? text : bodyGap + text;
}

const nodeTexts = new WeakMap();

export function nodeMarkdown(node) {
  let text = nodeTexts.get(node);
  if (text === undefined) {
    const doc = node.type.schema.topNodeType.create(null, [node]);
    text = editor.convertor.toMarkdownText(doc);
    nodeTexts.set(node, text);
  }
  return text;
}

// The text, or null when `deadline` (a performance.now() time) passed first; the nodes
// written so far stay kept for the next call.
export function documentText(deadline = Infinity) {
  if (editor.isMarkdownMode()) return bodyAsSaved(editor.getMarkdown());
  const source = unchangedSource();
  if (source !== null) return source;
  const kept = keptBodyText(deadline);
  if (kept === undefined) return null;
  if (kept !== null) return bodyAsSaved(kept);
  const doc = editor.wwEditor.getModel();
  const parts = [];
  for (let i = 0; i < doc.childCount; i++) {
    if (performance.now() > deadline) return null;
    parts.push(nodeMarkdown(doc.child(i)));
  }
  return parts.join('\n\n');
}

const SLICE_MS = 8;
const schedulers = new Set();

// Whether a reader still waits for the keys to pause or for its text.
export function textWorkPending() {
  return [...schedulers].some((schedule) => schedule.pending());
}

// A scheduler that calls `use(text)` once the document has been still for `delayMs`:
// each call puts the moment off, and the text is worked out in slices short enough not
// to hold up the next key.
export function afterTyping(use, delayMs) {
  let timer = 0;
  const step = () => {
    const text = documentText(performance.now() + SLICE_MS);
    if (text === null) {
      timer = setTimeout(step, 0);
      return;
    }
    timer = 0;
    use(text);
  };
  const schedule = () => {
    clearTimeout(timer);
    timer = setTimeout(step, delayMs);
  };
  schedule.cancel = () => {
    clearTimeout(timer);
    timer = 0;
  };
  schedule.pending = () => timer !== 0;
  schedulers.add(schedule);
  return schedule;
}
