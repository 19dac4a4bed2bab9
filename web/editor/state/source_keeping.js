// Keeps the Markdown source of every top-level block the user did not change.
//
// The rich (WYSIWYG) editor turns Markdown into a document tree and, when asked for
// Markdown, writes the whole tree out again in its own style: list markers, emphasis
// markers, escapes, table padding and hard breaks change everywhere, so one edited
// word would rewrite the whole file. Here the tree's Markdown is put together block by
// block instead: every top-level block that still holds what was loaded from the
// source is written as its source text, and only changed, inserted or moved blocks are
// written by the editor.
//
// The source is the Markdown the tree was last built from (an opened file's body, a
// whole-document replacement, or the Markdown tab's text when switching back to the
// rich tab). Its top-level blocks are mapped to the tree's top-level nodes by turning
// each block into nodes on its own; the current nodes are then matched against the
// loaded ones (common prefix and suffix, then a longest common subsequence), and each
// join between a kept block and editor-written text is parsed again to make sure the
// pieces read back as the same nodes. A run of changed nodes that stands where source
// blocks stood is written with the lines of those blocks that the edit left alone
// (line_keeping.js) where that reads as the editor's text of the run, else by the
// editor. Where the joins cannot be made to read right, the editor's own
// whole-document Markdown is used.
import { matchKeys } from './key_matching.js';
import { keepLines } from './line_keeping.js';
import { parseMarkdown as parse } from './node_table.js';

const LINE_BREAK = /\r\n|\n|\r/g;

let ed = null;
let toMarkdownText = null;
let toWysiwygModel = null;
// The source the rich tree was built from, and what was worked out from it lazily.
let source = '';
let loadedDoc = null;
let loadedKeys = null;
let mapping;
// The source given for the next rebuild of the tree (a programmatic replacement);
// null when the tree is rebuilt from the Markdown tab's text.
let pendingSource = null;

const nodeKeys = new WeakMap();

// The identity of a node's content: its type, attributes, marks and text.
function keyOf(node) {
  let key = nodeKeys.get(node);
  if (key === undefined) {
    key = JSON.stringify(node.toJSON());
    nodeKeys.set(node, key);
  }
  return key;
}

function childrenOf(doc) {
  const nodes = [];
  doc.forEach((node) => nodes.push(node));
  return nodes;
}

// The line break the text mostly uses, for text the editor writes into it.
export function lineBreakOf(text) {
  const crlf = (text.match(/\r\n/g) || []).length;
  const lf = (text.match(/\n/g) || []).length - crlf;
  return crlf > lf ? '\r\n' : '\n';
}

function withLineBreak(text, eol) {
  return eol === '\n' ? text : text.replace(/\r?\n/g, eol);
}

function nodesOfMarkdown(text) {
  return childrenOf(toWysiwygModel(parse(text)));
}

// The nodes of two texts parsed apart and put one after the other: what their join
// must read as, so that neither runs into the other.
function nodesSideBySide(first, second) {
  const root = parse(first);
  const tail = parse(second);
  const moving = [];
  for (let node = tail.firstChild; node; node = node.next) moving.push(node);
  moving.forEach((node) => {
    node.unlink();
    root.appendChild(node);
  });
  return childrenOf(toWysiwygModel(root)).map(keyOf);
}

function lineStarts(text) {
  const starts = [0];
  LINE_BREAK.lastIndex = 0;
  for (let m = LINE_BREAK.exec(text); m; m = LINE_BREAK.exec(text)) {
    starts.push(m.index + m[0].length);
  }
  return starts;
}

// The source's top-level blocks as byte ranges, each with the keys of the nodes the
// editor makes of it. Blocks that make no node are joined to their neighbour, so their
// text is kept along with it. Null when the blocks do not add up to the loaded tree.
// A generator, so that the work can be spread over idle turns after an open: it
// yields after every block.
function* mapSourceSteps() {
  const root = parse(source);
  const starts = lineStarts(source);
  const offset = ([line, col]) => Math.min(source.length, starts[line - 1] + col);
  const mdBlocks = [];
  for (let node = root.firstChild; node; node = node.next) mdBlocks.push(node);
  mdBlocks.forEach((node) => node.unlink());
  const emptyParagraph = keyOf(ed.wwEditor.view.state.schema.nodes.paragraph.create());

  const blocks = [];
  for (let i = 0; i < mdBlocks.length; i++) {
    const node = mdBlocks[i];
    const [begin, end] = node.sourcepos;
    let stop = offset([end[0], Math.max(end[1], 0)]);
    while (stop > 0 && /[ \t\r\n]/.test(source[stop - 1])) stop--;
    const start = starts[begin[0] - 1];
    root.appendChild(node);
    let keys = childrenOf(toWysiwygModel(root)).map(keyOf);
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
  if (!loadedKeys) {
    const keys = [];
    for (let i = 0; i < loadedDoc.childCount; i++) {
      keys.push(keyOf(loadedDoc.child(i)));
      if (i % 64 === 63) yield;
    }
    loadedKeys = keys;
  }
  const flat = blocks.flatMap((b) => b.keys);
  if (flat.length !== loadedKeys.length || flat.some((k, i) => k !== loadedKeys[i])) return null;
  let first = 0;
  for (const block of blocks) {
    block.first = first;
    first += block.keys.length;
  }
  return { blocks, eol: lineBreakOf(source) };
}

// Works out the mapping of the current source, until `deadline` (a performance.now()
// time); true once it is there.
let mappingSteps = null;

function ensureMapping(deadline = Infinity) {
  if (mapping !== undefined) return true;
  if (!mappingSteps) mappingSteps = mapSourceSteps();
  for (;;) {
    const { done, value } = mappingSteps.next();
    if (done) {
      mapping = value;
      mappingSteps = null;
      return true;
    }
    if (performance.now() > deadline) return false;
  }
}

// After an open the mapping is worked out in short slices while the user reads, so
// that the first save does not have to.
const PREPARE_SLICE_MS = 8;
let prepareTimer = 0;

function prepareSoon() {
  if (prepareTimer) return;
  prepareTimer = setTimeout(function prepare() {
    prepareTimer = 0;
    if (!ensureMapping(performance.now() + PREPARE_SLICE_MS)) prepareTimer = setTimeout(prepare, 0);
  }, 0);
}

export function preparationPending() {
  return prepareTimer !== 0;
}

function startSource(markdown, doc) {
  source = markdown;
  joinVerdicts = new Map();
  loadedDoc = doc;
  loadedKeys = null;
  mapping = undefined;
  mappingSteps = null;
  prepareSoon();
}

// The current nodes as a sequence of pieces: `{ block }` for a loaded block written as
// its source, `{ nodes }` for a run of nodes the editor writes.
function piecesFor(nodes, keys) {
  const { blocks } = mapping;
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

function gapAfter(b) {
  const { blocks } = mapping;
  return b + 1 < blocks.length ? source.slice(blocks[b].end, blocks[b + 1].start) : '';
}

// The editor's Markdown of a run of nodes, kept with the run's first node: nodes never
// change in place, so a run edited earlier is not written again at every later edit.
const runTexts = new WeakMap();

function runText(nodes, schema, eol) {
  const known = runTexts.get(nodes[0]);
  if (known && known.eol === eol && known.nodes.length === nodes.length
      && known.nodes.every((node, i) => node === nodes[i])) return known.text;
  const text = withLineBreak(ed.convertor.toMarkdownText(schema.topNodeType.create(null, nodes)), eol)
    .replace(/\s+$/u, '');
  runTexts.set(nodes[0], { nodes, eol, text });
  return text;
}

// Joins found to read right or wrong, by the pieces on both sides and the gap: a join
// is checked once, not at every later save. Emptied with each new source.
let joinVerdicts = new Map();
const nodeIds = new WeakMap();
let nextNodeId = 1;

function pieceId(piece) {
  if (piece.block !== undefined) return `b${piece.block}`;
  const ids = piece.nodes.map((node) => {
    if (!nodeIds.has(node)) nodeIds.set(node, nextNodeId++);
    return nodeIds.get(node);
  });
  return `${piece.text !== undefined ? `k${piece.first}-${piece.last}:` : 'e'}${ids.join(',')}`;
}

// Writes the pieces out, each join checked: the texts on both sides of a join that
// the source did not have must read as they do apart.
function writePieces(pieces) {
  const { blocks, eol } = mapping;
  const schema = ed.wwEditor.view.state.schema;
  const texts = pieces.map((piece) => (piece.block !== undefined
    ? source.slice(blocks[piece.block].start, blocks[piece.block].end)
    : piece.text ?? runText(piece.nodes, schema, eol)));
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
      out += gapAfter(last);
      continue;
    }
    let sep;
    if (last !== undefined) sep = gapAfter(last);
    else if (first !== undefined && first > 0) sep = gapAfter(first - 1);
    else sep = blank;
    // Between the source's own neighbours the source's gap is tried first.
    const inOrder = last !== undefined && first === last + 1;
    const seps = hasBlankLine(sep) ? [sep] : [...(inOrder ? [sep] : []), sep.replace(/[ \t]+$/, '') + blank];
    let expected = null;
    const joins = (gap) => {
      const id = `${pieceId(pieces[p])}|${JSON.stringify(gap)}|${pieceId(pieces[p + 1])}`;
      if (joinVerdicts.has(id)) return joinVerdicts.get(id);
      expected ??= nodesSideBySide(texts[p], texts[p + 1]);
      const got = nodesOfMarkdown(texts[p] + gap + texts[p + 1]).map(keyOf);
      const right = got.length === expected.length && got.every((k, i) => k === expected[i]);
      if (joinVerdicts.size > 10000) joinVerdicts = new Map();
      joinVerdicts.set(id, right);
      return right;
    };
    sep = seps.find(joins);
    if (sep === undefined) return null;
    out += sep;
  }
  if (blocks.length) out += source.slice(blocks[blocks.length - 1].end);
  return out;
}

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
function keptRunText(nodes, from, to) {
  const { blocks, eol } = mapping;
  const schema = ed.wwEditor.view.state.schema;
  const emptyParagraph = keyOf(schema.nodes.paragraph.create());
  const loaded = [];
  for (let n = blocks[from].first; n < blocks[to].first + blocks[to].keys.length; n++) loaded.push(loadedDoc.child(n));
  const keys = nodes.map(keyOf);
  const skip = leadingEmpty(keys, emptyParagraph);
  const loadedSkip = leadingEmpty(blocks[from].keys, emptyParagraph);
  if (skip !== loadedSkip || skip === nodes.length || loadedSkip === loaded.length) return null;
  const region = source.slice(blocks[from].start, blocks[to].end);
  const edited = runText(nodes.slice(skip), schema, eol);
  const text = keepLines(region, runText(loaded.slice(skip), schema, eol), edited, eol).replace(/\s+$/u, '');
  // It must read as the run's nodes, or else as the editor's own text of the run reads
  // (a node the editor made, such as a new table row, may differ from the one its text
  // reads as; the editor's text may not read as its nodes, such as a pipe in code).
  const got = nodesOfMarkdown(text).map(keyOf);
  const same = (want) => got.length === want.length && got.every((k, i) => k === want[i]);
  return same(keys.slice(skip)) || same(nodesOfMarkdown(edited).map(keyOf)) ? text : null;
}

// The kept text of a run, with the run's first node: a run edited earlier is not
// worked out again at every later save.
const insideTexts = new WeakMap();

function cachedRunText(nodes, from, to) {
  const known = insideTexts.get(nodes[0]);
  if (known && known.mapping === mapping && known.from === from && known.to === to
    && known.nodes.length === nodes.length && known.nodes.every((node, i) => node === nodes[i])) return known.text;
  let text = null;
  try {
    text = keptRunText(nodes, from, to);
  } catch (_) {
    // A stretch that cannot be matched line by line is written by the editor.
  }
  insideTexts.set(nodes[0], { mapping, from, to, nodes, text });
  return text;
}

// Runs of nodes that stand where unkept blocks stood, between kept ones, are written
// with those blocks' untouched lines where that reads right.
function keepInsideRuns(pieces) {
  const { blocks } = mapping;
  const used = new Set(pieces.filter((piece) => piece.block !== undefined).map((piece) => piece.block));
  pieces.forEach((piece, p) => {
    if (!piece.nodes) return;
    const from = p > 0 ? pieces[p - 1].block + 1 : 0;
    const to = p + 1 < pieces.length ? pieces[p + 1].block - 1 : blocks.length - 1;
    if (!(from <= to)) return;
    for (let b = from; b <= to; b++) if (used.has(b)) return;
    const text = cachedRunText(piece.nodes, from, to);
    if (text !== null) Object.assign(piece, { text, first: from, last: to });
  });
  return pieces;
}

// The Markdown of the rich tree with every unchanged block as in its source, and the
// untouched lines of changed ones.
function keptMarkdown(doc) {
  if (unchangedSource(doc) !== null) return source;
  ensureMapping();
  const nodes = childrenOf(doc);
  const keys = nodes.map(keyOf);
  if (keys.length === loadedKeys.length && keys.every((k, i) => k === loadedKeys[i])) return source;
  if (!mapping) return null;
  const kept = writePieces(keepInsideRuns(piecesFor(nodes, keys)));
  return kept !== null ? kept : writePieces(piecesFor(nodes, keys));
}

// The rich tree's Markdown as a save writes it, for readers that follow typing:
// undefined while the blocks' mapping is still being worked out at `deadline` (ask
// again), null when the save would need the editor's own whole-document Markdown.
// Trees never change in place, so each tree's text is worked out once for all readers.
const keptTexts = new WeakMap();

export function keptBodyText(deadline = Infinity) {
  const doc = ed.wwEditor.getModel();
  if (!loadedDoc) return null;
  if (unchangedSource(doc) !== null) return source;
  if (keptTexts.has(doc)) return keptTexts.get(doc);
  if (!ensureMapping(deadline)) return undefined;
  const text = keptMarkdown(doc);
  keptTexts.set(doc, text);
  return text;
}

// Wraps the editor's two converters: building the rich tree from Markdown records its
// source; writing the rich tree out as Markdown keeps that source where it can.
export function installSourceKeeping(editor) {
  ed = editor;
  const { convertor } = editor;
  toMarkdownText = convertor.toMarkdownText.bind(convertor);
  toWysiwygModel = convertor.toWysiwygModel.bind(convertor);
  convertor.toWysiwygModel = (mdNode) => {
    const doc = toWysiwygModel(mdNode);
    if (mdNode === editor.toastMark.getRootNode()) {
      startSource(pendingSource !== null ? pendingSource : editor.mdEditor.getMarkdown(), doc);
      pendingSource = null;
    }
    return doc;
  };
  convertor.toMarkdownText = (node) => {
    if (loadedDoc && node === editor.wwEditor.getModel()) {
      const kept = keptMarkdown(node);
      if (kept !== null) return kept;
    }
    return toMarkdownText(node);
  };
}

// True (once) when the Markdown tab still held an earlier document's text when the
// user switched to it: its undo history belongs to that document.
let markdownTabStale = false;

// The source, while the rich tree still holds exactly the nodes built from it; null
// once it was edited (or before anything was loaded).
export function unchangedSource(doc = ed.wwEditor.getModel()) {
  if (!loadedDoc || doc.childCount !== loadedDoc.childCount) return null;
  for (let i = 0; i < doc.childCount; i++) {
    if (doc.child(i) !== loadedDoc.child(i)) return null;
  }
  return source;
}

// Replaces the whole document with `markdown`. In the rich tab the tree is built
// straight from the text: the Markdown tab, which the editor would fill (and parse
// and highlight) first, is filled from the tree when the user switches to it.
export function setDocumentMarkdown(markdown) {
  if (ed.isMarkdownMode()) {
    pendingSource = markdown;
    markdownTabStale = false;
    ed.setMarkdown(markdown, false);
    return;
  }
  const doc = toWysiwygModel(parse(markdown));
  startSource(markdown, doc);
  markdownTabStale = true;
  ed.wwEditor.setModel(doc, false);
}

export function takeMarkdownTabStale() {
  const stale = markdownTabStale;
  markdownTabStale = false;
  return stale;
}

// The editor's whole-document Markdown as the editor itself writes it, for
// comparison (benchmarks).
export function editorMarkdown() {
  return ed.isMarkdownMode() ? ed.getMarkdown() : toMarkdownText(ed.wwEditor.getModel());
}

// The Markdown that keeps only whole unchanged blocks (an edited block written all by
// the editor), for comparison (benchmarks).
export function wholeBlocksMarkdown() {
  const doc = ed.wwEditor.getModel();
  if (unchangedSource(doc) !== null) return source;
  ensureMapping();
  if (!mapping) return toMarkdownText(doc);
  const nodes = childrenOf(doc);
  return writePieces(piecesFor(nodes, nodes.map(keyOf))) ?? toMarkdownText(doc);
}
