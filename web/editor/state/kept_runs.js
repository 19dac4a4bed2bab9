// Runs of changed nodes that stand where source blocks stood, written with the lines of
// those blocks that the edit left alone (line_keeping.js) where that reads as the
// editor's own text of the run.
import { keepLines } from './line_keeping.js';
import { nodesOfMarkdown, runText } from './run_text.js';
import { keyOf, sameKeys } from './tree_keys.js';

// Leading empty paragraphs of a run of nodes: the editor's mark of a blank line
// between two paragraphs, which the join in front of the run gives back.
function leadingEmpty(keys, emptyParagraph) {
  let n = 0;
  while (n < keys.length && keys[n] === emptyParagraph) n++;
  return n;
}

// A run of nodes that replaces the blocks `from`..`to` and nothing else, written with
// the lines of those blocks that the edit left alone; null where the result would not
// read as the editor's own text of the run (which is what the save would write
// otherwise).
function keptRunText(keeping, nodes, from, to) {
  const { mapping: { blocks, eol }, loadedDoc, source } = keeping;
  const emptyParagraph = keyOf(keeping.schema().nodes.paragraph.create());
  const loaded = [];
  for (let n = blocks[from].first; n < blocks[to].first + blocks[to].keys.length; n++) loaded.push(loadedDoc.child(n));
  const keys = nodes.map(keyOf);
  const skip = leadingEmpty(keys, emptyParagraph);
  const loadedSkip = leadingEmpty(blocks[from].keys, emptyParagraph);
  if (skip !== loadedSkip || skip === nodes.length || loadedSkip === loaded.length) return null;
  const region = source.slice(blocks[from].start, blocks[to].end);
  const edited = runText(keeping, nodes.slice(skip), eol);
  const text = keepLines(region, runText(keeping, loaded.slice(skip), eol), edited, eol).replace(/\s+$/u, '');
  // It must read as the run's nodes, or else as the editor's own text of the run reads
  // (a node the editor made, such as a new table row, may differ from the one its text
  // reads as; the editor's text may not read as its nodes, such as a pipe in code).
  const got = nodesOfMarkdown(keeping, text).map(keyOf);
  return sameKeys(got, keys.slice(skip)) || sameKeys(got, nodesOfMarkdown(keeping, edited).map(keyOf)) ? text : null;
}

// The kept text of a run, with the run's first node (in `keeping.insideTexts`): a run
// edited earlier is not worked out again at every later save.
function cachedRunText(keeping, nodes, from, to) {
  const { insideTexts, mapping } = keeping;
  const known = insideTexts.get(nodes[0]);
  if (known && known.mapping === mapping && known.from === from && known.to === to
    && known.nodes.length === nodes.length && known.nodes.every((node, i) => node === nodes[i])) return known.text;
  let text = null;
  try {
    text = keptRunText(keeping, nodes, from, to);
  } catch (_) {
    // A stretch that cannot be matched line by line is written by the editor.
  }
  insideTexts.set(nodes[0], { mapping, from, to, nodes, text });
  return text;
}

// Runs of nodes that stand where unkept blocks stood, between kept ones, are written
// with those blocks' untouched lines where that reads right.
export function keepInsideRuns(keeping, pieces) {
  const { blocks } = keeping.mapping;
  const used = new Set(pieces.filter((piece) => piece.block !== undefined).map((piece) => piece.block));
  pieces.forEach((piece, p) => {
    if (!piece.nodes) return;
    const from = p > 0 ? pieces[p - 1].block + 1 : 0;
    const to = p + 1 < pieces.length ? pieces[p + 1].block - 1 : blocks.length - 1;
    if (!(from <= to)) return;
    for (let b = from; b <= to; b++) if (used.has(b)) return;
    const text = cachedRunText(keeping, piece.nodes, from, to);
    if (text !== null) Object.assign(piece, { text, first: from, last: to });
  });
  return pieces;
}
