// The document's Markdown for what reads it while the user types (the word count, the
// skill checks, the remote-content bar), without having the editor write the whole
// document out after every key.
//
// In the Markdown tab that is the tab's text. In the rich tab, a document nobody edited
// is its source as opened; after an edit each top-level node is written on its own and
// kept with the node, which the editor never changes in place, so only the nodes an edit
// replaced are written again. The nodes are joined by blank lines, as the editor joins
// them; a save still writes the document through source keeping.
import { editor } from './document_state.js';
import { unchangedSource } from './source_keeping.js';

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
  if (editor.isMarkdownMode()) return editor.getMarkdown();
  const source = unchangedSource();
  if (source !== null) return source;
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
