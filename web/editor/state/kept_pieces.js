// The current tree as pieces, kept source blocks and runs the editor writes, and the
// pieces written out with every join between them checked to read right.
import { matchKeys } from './key_matching.js';
import { nodesOfMarkdown, nodesSideBySide, runText } from './run_text.js';
import { keyOf, sameKeys } from './tree_keys.js';

// The current nodes as a sequence of pieces: `{ block }` for a loaded block written as
// its source, `{ nodes }` for a run of nodes the editor writes.
export function piecesFor(keeping, nodes, keys) {
  const { mapping: { blocks }, loadedKeys } = keeping;
  const loadedAt = new Int32Array(keys.length).fill(-1);
  for (const [i, j] of matchKeys(keys, loadedKeys)) loadedAt[i] = j;
  const blockOfNode = new Int32Array(loadedKeys.length);
  blocks.forEach((block, b) => block.keys.forEach((_, k) => { blockOfNode[block.first + k] = b; }));

  // A block is kept in place when all its nodes matched, one after another.
  const keptAt = new Map();
  for (let i = 0; i < keys.length; i++) {
    const j = loadedAt[i];
    if (j < 0) continue;
    const b = blockOfNode[j];
    const block = blocks[b];
    if (j !== block.first || keptAt.has(b)) continue;
    let whole = true;
    for (let k = 1; k < block.keys.length; k++) {
      if (loadedAt[i + k] !== j + k) whole = false;
    }
    if (whole) keptAt.set(b, i);
  }
  // Blocks that were not kept in place may have moved: look them up by content.
  const moved = new Map();
  blocks.forEach((block, b) => {
    if (keptAt.has(b)) return;
    const list = moved.get(block.keys[0]) || [];
    list.push(b);
    moved.set(block.keys[0], list);
  });

  const pieces = [];
  const startOf = new Map([...keptAt].map(([b, i]) => [i, b]));
  for (let i = 0; i < nodes.length;) {
    let b = startOf.get(i);
    if (b === undefined) {
      const candidates = moved.get(keys[i]) || [];
      const at = candidates.findIndex((c) => blocks[c].keys.every((k, n) => keys[i + n] === k));
      if (at >= 0) [b] = candidates.splice(at, 1);
    }
    if (b !== undefined) {
      pieces.push({ block: b });
      i += blocks[b].keys.length;
      continue;
    }
    const last = pieces[pieces.length - 1];
    if (last && last.nodes) last.nodes.push(nodes[i]);
    else pieces.push({ nodes: [nodes[i]] });
    i++;
  }
  return pieces;
}

function hasBlankLine(text) {
  return /\r?\n[ \t]*\r?\n|\r[ \t]*\r/.test(text);
}

function gapAfter(keeping, b) {
  const { mapping: { blocks }, source } = keeping;
  return b + 1 < blocks.length ? source.slice(blocks[b].end, blocks[b + 1].start) : '';
}

// A piece's identity for the join verdicts: its block, or the nodes of its run (each
// numbered once per editor) and, for a run written with kept lines, the blocks it stands for.
function pieceId(keeping, piece) {
  if (piece.block !== undefined) return `b${piece.block}`;
  const { nodeIds } = keeping;
  const ids = piece.nodes.map((node) => {
    if (!nodeIds.has(node)) nodeIds.set(node, keeping.nextNodeId++);
    return nodeIds.get(node);
  });
  return `${piece.text !== undefined ? `k${piece.first}-${piece.last}:` : 'e'}${ids.join(',')}`;
}

// Whether the two texts joined by `gap` read as they do apart. Joins found to read
// right or wrong are remembered by the pieces on both sides and the gap, so a join is
// checked once, not at every later save; the verdicts are emptied with each new source.
function joinsRight(keeping, pieces, texts, p, gap, apart) {
  const id = `${pieceId(keeping, pieces[p])}|${JSON.stringify(gap)}|${pieceId(keeping, pieces[p + 1])}`;
  if (keeping.joinVerdicts.has(id)) return keeping.joinVerdicts.get(id);
  const want = apart();
  const right = sameKeys(nodesOfMarkdown(keeping, texts[p] + gap + texts[p + 1]).map(keyOf), want);
  if (keeping.joinVerdicts.size > 10000) keeping.joinVerdicts = new Map();
  keeping.joinVerdicts.set(id, right);
  return right;
}

// Writes the pieces out, each join checked: the texts on both sides of a join that
// the source did not have must read as they do apart.
export function writePieces(keeping, pieces) {
  const { mapping: { blocks, eol }, source } = keeping;
  const texts = pieces.map((piece) => (piece.block !== undefined
    ? source.slice(blocks[piece.block].start, blocks[piece.block].end)
    : piece.text ?? runText(keeping, piece.nodes, eol)));
  const blank = eol + eol;

  let out = blocks.length ? source.slice(0, blocks[0].start) : '';
  for (let p = 0; p < pieces.length; p++) {
    out += texts[p];
    if (p + 1 === pieces.length) break;
    // The source blocks a piece stands for: a kept block, or the stretch of blocks
    // that a run written with their kept lines replaces.
    const last = pieces[p].block ?? pieces[p].last;
    const first = pieces[p + 1].block ?? pieces[p + 1].first;
    if (last !== undefined && first === last + 1 && pieces[p].text === undefined && pieces[p + 1].text === undefined) {
      out += gapAfter(keeping, last);
      continue;
    }
    let sep;
    if (last !== undefined) sep = gapAfter(keeping, last);
    else if (first !== undefined && first > 0) sep = gapAfter(keeping, first - 1);
    else sep = blank;
    // Between the source's own neighbours the source's gap is tried first.
    const inOrder = last !== undefined && first === last + 1;
    const seps = hasBlankLine(sep) ? [sep] : [...(inOrder ? [sep] : []), sep.replace(/[ \t]+$/, '') + blank];
    let expected = null;
    const apart = () => (expected ??= nodesSideBySide(keeping, texts[p], texts[p + 1]));
    sep = seps.find((gap) => joinsRight(keeping, pieces, texts, p, gap, apart));
    if (sep === undefined) return null;
    out += sep;
  }
  if (blocks.length) out += source.slice(blocks[blocks.length - 1].end);
  return out;
}
