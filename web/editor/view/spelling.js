// The editor's side of spelling. The engine checks the text as the user types (the
// native side turns it on); code, in blocks or inline, chart and diagram sources, and
// the targets of links in the Markdown tab are not prose, so their elements carry
// spellcheck="false". A plugin of the editor's, for both tabs: each tab keeps a set of
// decorations, and an edit redoes only the top-level blocks it touched. A right click
// takes the caret along, so that the engine's menu offers suggestions for that word.
// Text in a script other than the dictionary's, and the words the user added to the
// dictionary or ignored (spelling_words.js), are left out the same way.
import { uncheckedRuns } from './spelling_scripts.js';
import { knownWordRuns } from './spelling_words.js';

const NOT_CHECKED = { spellcheck: 'false' };

// Rich tab: code blocks and chart/diagram blocks as nodes, inline code as a mark; a
// link's target is an attribute there, not text. Markdown tab: the syntax marks of code
// blocks, inline code and the URL part of a link.
function richExcluded(node) {
  if (node.type.name === 'codeBlock' || node.type.name === 'customBlock') return 'node';
  if (node.isText && node.marks.some((m) => m.type.name === 'code')) return 'inline';
  return null;
}

function markdownExcluded(node) {
  if (!node.isText) return null;
  const excluded = node.marks.some((m) => m.type.name === 'code' || m.type.name === 'codeBlock'
    || (m.type.name === 'link' && m.attrs.url));
  return excluded ? 'inline' : null;
}

function exclusionsIn(doc, from, to, Decoration, excluded) {
  const found = [];
  doc.nodesBetween(from, to, (node, pos) => {
    const kind = excluded(node);
    if (kind === 'node') {
      found.push(Decoration.node(pos, pos + node.nodeSize, NOT_CHECKED));
      return false;
    }
    if (kind === 'inline') found.push(Decoration.inline(pos, pos + node.nodeSize, NOT_CHECKED));
    else if (node.isText) {
      for (const [start, end] of [...uncheckedRuns(node.text), ...knownWordRuns(node.text)]) {
        found.push(Decoration.inline(pos + start, pos + end, NOT_CHECKED));
      }
    }
    return true;
  });
  return found;
}

// The range of the new document that a transaction's steps touched, widened to whole
// top-level blocks; null when nothing was touched. Mark steps count too: the Markdown
// tab marks its syntax with them, thousands of steps in one transaction when a large
// document is set, so the range is carried forward step by step (linear in the steps).
function touchedBlocks(tr) {
  const { doc } = tr;
  let from = Infinity;
  let to = -Infinity;
  for (const step of tr.steps) {
    const map = step.getMap();
    if (from <= to) {
      from = map.map(from, -1);
      to = map.map(to, 1);
    }
    let moved = false;
    map.forEach((oldStart, oldEnd, newStart, newEnd) => {
      moved = true;
      from = Math.min(from, newStart);
      to = Math.max(to, newEnd);
    });
    if (moved) continue;
    // A step that moves nothing (marks, attributes) touches its own range in place.
    const start = step.from !== undefined ? step.from : step.pos;
    if (start === undefined) return { from: 0, to: doc.content.size };
    from = Math.min(from, start);
    to = Math.max(to, step.to !== undefined ? step.to : start);
  }
  if (from > to) return null;
  const size = doc.content.size;
  const $from = doc.resolve(Math.max(0, Math.min(from, size)));
  const $to = doc.resolve(Math.max(0, Math.min(to, size)));
  return {
    from: $from.depth ? $from.before(1) : $from.pos,
    to: $to.depth ? $to.after(1) : $to.pos,
  };
}

// The engine offers its suggestions (and Learn and Ignore) for the word at the caret,
// but a right click leaves the editor's caret where it was: the caret goes to the
// clicked point first, unless the click falls in a selection, which it keeps.
function caretToRightClick(TextSelection) {
  return (view, event) => {
    if (event.button !== 2) return false;
    const hit = view.posAtCoords({ left: event.clientX, top: event.clientY });
    if (!hit) return false;
    const { from, to, empty } = view.state.selection;
    if (!empty && hit.pos >= from && hit.pos <= to) return false;
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, hit.pos)));
    return false;
  };
}

function exclusionPlugin(context, excluded) {
  const { Plugin, TextSelection } = context.pmState;
  const { Decoration, DecorationSet } = context.pmView;
  return () => new Plugin({
    state: {
      init: (_, state) => DecorationSet.create(state.doc,
        exclusionsIn(state.doc, 0, state.doc.content.size, Decoration, excluded)),
      apply(tr, set) {
        // The accepted words changed: the whole text is looked at again.
        if (tr.getMeta('spelling-words')) {
          return DecorationSet.create(tr.doc, exclusionsIn(tr.doc, 0, tr.doc.content.size, Decoration, excluded));
        }
        if (!tr.docChanged) return set;
        const mapped = set.map(tr.mapping, tr.doc);
        const touched = touchedBlocks(tr);
        if (!touched) return mapped;
        // Only what lies wholly within the touched blocks is redone; a neighbour that
        // merely ends where they start keeps its decoration.
        const stale = mapped.find(touched.from, touched.to)
          .filter((d) => d.from >= touched.from && d.to <= touched.to);
        return mapped.remove(stale)
          .add(tr.doc, exclusionsIn(tr.doc, touched.from, touched.to, Decoration, excluded));
      },
    },
    props: {
      decorations(state) {
        return this.getState(state);
      },
      handleDOMEvents: { mousedown: caretToRightClick(TextSelection) },
    },
  });
}

/// The editor plugin that keeps code and link targets out of the spell check.
export function spellingExclusions(context) {
  return {
    wysiwygPlugins: [exclusionPlugin(context, richExcluded)],
    markdownPlugins: [exclusionPlugin(context, markdownExcluded)],
  };
}
