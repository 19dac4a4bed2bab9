// Maps the source's top-level blocks to the nodes of the tree built from it: each block
// is turned into nodes on its own, and the blocks' nodes together must be the loaded
// tree's, or the source cannot be kept block by block.
import { parseMarkdown as parse } from './node_table.js';
import {
  childrenOf, keyOf, lineBreakOf, lineStarts, sameKeys,
} from './tree_keys.js';

// The source's top-level blocks as byte ranges, each with the keys of the nodes the
// editor makes of it. Blocks that make no node are joined to their neighbour, so their
// text is kept along with it. Null when the blocks do not add up to the loaded tree.
// A generator, so that the work can be spread over idle turns after an open: it
// yields after every block. `keeping` holds the source, the loaded tree and the
// editor's converter; the loaded tree's keys are filled in on it.
export function* mapSourceSteps(keeping) {
  const { source, loadedDoc } = keeping;
  const root = parse(source);
  const starts = lineStarts(source);
  const offset = ([line, col]) => Math.min(source.length, starts[line - 1] + col);
  const mdBlocks = [];
  for (let node = root.firstChild; node; node = node.next) mdBlocks.push(node);
  mdBlocks.forEach((node) => node.unlink());
  const emptyParagraph = keyOf(keeping.schema().nodes.paragraph.create());

  const blocks = [];
  for (let i = 0; i < mdBlocks.length; i++) {
    const node = mdBlocks[i];
    const [begin, end] = node.sourcepos;
    let stop = offset([end[0], Math.max(end[1], 0)]);
    while (stop > 0 && /[ \t\r\n]/.test(source[stop - 1])) stop--;
    const start = starts[begin[0] - 1];
    root.appendChild(node);
    let keys = childrenOf(keeping.toWysiwygModel(root)).map(keyOf);
    node.unlink();
    // A block's nodes depend on its neighbours in two ways: a paragraph after a
    // paragraph gets an empty one in front, and a custom block gets an empty paragraph
    // after it only at the end of the document. (The whole mapping is checked against
    // the loaded tree below, so a rule missing here costs the keeping, never text.)
    if (node.type === 'customBlock' && i + 1 < mdBlocks.length && keys[keys.length - 1] === emptyParagraph) {
      keys = keys.slice(0, -1);
    }
    if (node.type === 'paragraph' && i > 0 && mdBlocks[i - 1].type === 'paragraph') {
      keys = [emptyParagraph, ...keys];
    }
    const last = blocks[blocks.length - 1];
    if (keys.length === 0 && last) {
      last.end = Math.max(last.end, stop);
    } else if (last && last.keys.length === 0) {
      last.end = Math.max(stop, last.end);
      last.keys = keys;
    } else {
      blocks.push({ start, end: Math.max(stop, start), keys });
    }
    yield;
  }
  if (!keeping.loadedKeys) {
    const keys = [];
    for (let i = 0; i < loadedDoc.childCount; i++) {
      keys.push(keyOf(loadedDoc.child(i)));
      if (i % 64 === 63) yield;
    }
    keeping.loadedKeys = keys;
  }
  if (!sameKeys(blocks.flatMap((b) => b.keys), keeping.loadedKeys)) return null;
  let first = 0;
  for (const block of blocks) {
    block.first = first;
    first += block.keys.length;
  }
  return { blocks, eol: lineBreakOf(source) };
}
