// The editor's own Markdown of a run of nodes, and the nodes it reads from a text: what
// source keeping writes for what it cannot keep, and how it checks what it writes.
import { parseMarkdown as parse } from './node_table.js';
import { childrenOf, keyOf, withLineBreak } from './tree_keys.js';

export function nodesOfMarkdown(keeping, text) {
  return childrenOf(keeping.toWysiwygModel(parse(text)));
}

// The nodes of two texts parsed apart and put one after the other: what their join
// must read as, so that neither runs into the other.
export function nodesSideBySide(keeping, first, second) {
  const root = parse(first);
  const tail = parse(second);
  const moving = [];
  for (let node = tail.firstChild; node; node = node.next) moving.push(node);
  moving.forEach((node) => {
    node.unlink();
    root.appendChild(node);
  });
  return childrenOf(keeping.toWysiwygModel(root)).map(keyOf);
}

// The editor's Markdown of a run of nodes, kept with the run's first node (in
// `keeping.runTexts`): nodes never change in place, so a run edited earlier is not
// written again at every later edit.
export function runText(keeping, nodes, eol) {
  const known = keeping.runTexts.get(nodes[0]);
  if (known && known.eol === eol && known.nodes.length === nodes.length
      && known.nodes.every((node, i) => node === nodes[i])) return known.text;
  const schema = keeping.schema();
  const text = withLineBreak(keeping.ed.convertor.toMarkdownText(schema.topNodeType.create(null, nodes)), eol)
    .replace(/\s+$/u, '');
  keeping.runTexts.set(nodes[0], { nodes, eol, text });
  return text;
}
