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
// rich tab). Its top-level blocks are mapped to the tree's top-level nodes
// (source_blocks.js); the current nodes are then matched against the loaded ones and
// written as pieces, each join between a kept block and editor-written text parsed
// again to make sure the pieces read back as the same nodes (kept_pieces.js). A run of
// changed nodes that stands where source blocks stood is written with the lines of
// those blocks that the edit left alone where that reads as the editor's text of the
// run (kept_runs.js). Where the joins cannot be made to read right, the editor's own
// whole-document Markdown is used.
//
// Each editor has its own keeping, made when the page wires the editor; the functions
// exported at the end serve the page's one editor.
import { editor } from './document_state.js';
import { keepInsideRuns } from './kept_runs.js';
import { piecesFor, writePieces } from './kept_pieces.js';
import { parseMarkdown as parse } from './node_table.js';
import { mapSourceSteps } from './source_blocks.js';
import { childrenOf, keyOf, sameKeys } from './tree_keys.js';

export { lineBreakOf } from './tree_keys.js';

// After an open the mapping is worked out in short slices while the user reads, so
// that the first save does not have to.
const PREPARE_SLICE_MS = 8;

class SourceKeeping {
  constructor(ed) {
    this.ed = ed;
    const { convertor } = ed;
    // The editor's own converters, before they are wrapped.
    this.toMarkdownText = convertor.toMarkdownText.bind(convertor);
    this.toWysiwygModel = convertor.toWysiwygModel.bind(convertor);
    // The source the rich tree was built from, and what was worked out from it lazily.
    this.source = '';
    this.loadedDoc = null;
    this.loadedKeys = null;
    this.mapping = undefined;
    this.mappingSteps = null;
    this.prepareTimer = 0;
    // The source given for the next rebuild of the tree (a programmatic replacement);
    // null when the tree is rebuilt from the Markdown tab's text.
    this.pendingSource = null;
    // True (once) when the Markdown tab still held an earlier document's text when the
    // user switched to it: its undo history belongs to that document.
    this.markdownTabStale = false;
    // What saves worked out, kept for later ones: join verdicts (per source), node
    // numbers for them, the editor's text of runs, kept runs, and each tree's text.
    this.joinVerdicts = new Map();
    this.nodeIds = new WeakMap();
    this.nextNodeId = 1;
    this.runTexts = new WeakMap();
    this.insideTexts = new WeakMap();
    this.keptTexts = new WeakMap();
  }

  schema() {
    return this.ed.wwEditor.view.state.schema;
  }

  // Wraps the editor's two converters: building the rich tree from Markdown records its
  // source; writing the rich tree out as Markdown keeps that source where it can.
  install() {
    const { convertor } = this.ed;
    convertor.toWysiwygModel = (mdNode) => {
      const doc = this.toWysiwygModel(mdNode);
      if (mdNode === this.ed.toastMark.getRootNode()) {
        this.startSource(this.pendingSource !== null ? this.pendingSource : this.ed.mdEditor.getMarkdown(), doc);
        this.pendingSource = null;
      }
      return doc;
    };
    convertor.toMarkdownText = (node) => {
      if (this.loadedDoc && node === this.ed.wwEditor.getModel()) {
        const kept = this.keptMarkdown(node);
        if (kept !== null) return kept;
      }
      return this.toMarkdownText(node);
    };
  }

  startSource(markdown, doc) {
    this.source = markdown;
    this.joinVerdicts = new Map();
    this.loadedDoc = doc;
    this.loadedKeys = null;
    this.mapping = undefined;
    this.mappingSteps = null;
    this.prepareSoon();
  }

  // Works out the mapping of the current source, until `deadline` (a performance.now()
  // time); true once it is there.
  ensureMapping(deadline = Infinity) {
    if (this.mapping !== undefined) return true;
    if (!this.mappingSteps) this.mappingSteps = mapSourceSteps(this);
    for (;;) {
      const { done, value } = this.mappingSteps.next();
      if (done) {
        this.mapping = value;
        this.mappingSteps = null;
        return true;
      }
      if (performance.now() > deadline) return false;
    }
  }

  prepareSoon() {
    if (this.prepareTimer) return;
    const prepare = () => {
      this.prepareTimer = 0;
      if (!this.ensureMapping(performance.now() + PREPARE_SLICE_MS)) this.prepareTimer = setTimeout(prepare, 0);
    };
    this.prepareTimer = setTimeout(prepare, 0);
  }

  // The source, while the rich tree still holds exactly the nodes built from it; null
  // once it was edited (or before anything was loaded).
  unchangedSource(doc = this.ed.wwEditor.getModel()) {
    const { loadedDoc } = this;
    if (!loadedDoc || doc.childCount !== loadedDoc.childCount) return null;
    for (let i = 0; i < doc.childCount; i++) {
      if (doc.child(i) !== loadedDoc.child(i)) return null;
    }
    return this.source;
  }

  // The Markdown of the rich tree with every unchanged block as in its source, and the
  // untouched lines of changed ones.
  keptMarkdown(doc) {
    if (this.unchangedSource(doc) !== null) return this.source;
    this.ensureMapping();
    const nodes = childrenOf(doc);
    const keys = nodes.map(keyOf);
    if (sameKeys(keys, this.loadedKeys)) return this.source;
    if (!this.mapping) return null;
    const kept = writePieces(this, keepInsideRuns(this, piecesFor(this, nodes, keys)));
    return kept !== null ? kept : writePieces(this, piecesFor(this, nodes, keys));
  }

  // The rich tree's Markdown as a save writes it, for readers that follow typing:
  // undefined while the blocks' mapping is still being worked out at `deadline` (ask
  // again), null when the save would need the editor's own whole-document Markdown.
  // Trees never change in place, so each tree's text is worked out once for all readers.
  keptBodyText(deadline = Infinity) {
    const doc = this.ed.wwEditor.getModel();
    if (!this.loadedDoc) return null;
    if (this.unchangedSource(doc) !== null) return this.source;
    if (this.keptTexts.has(doc)) return this.keptTexts.get(doc);
    if (!this.ensureMapping(deadline)) return undefined;
    const text = this.keptMarkdown(doc);
    this.keptTexts.set(doc, text);
    return text;
  }

  // Replaces the whole document with `markdown`. In the rich tab the tree is built
  // straight from the text: the Markdown tab, which the editor would fill (and parse
  // and highlight) first, is filled from the tree when the user switches to it.
  setDocumentMarkdown(markdown) {
    const { ed } = this;
    if (ed.isMarkdownMode()) {
      this.pendingSource = markdown;
      this.markdownTabStale = false;
      ed.setMarkdown(markdown, false);
      return;
    }
    const doc = this.toWysiwygModel(parse(markdown));
    this.startSource(markdown, doc);
    this.markdownTabStale = true;
    ed.wwEditor.setModel(doc, false);
  }

  takeMarkdownTabStale() {
    const stale = this.markdownTabStale;
    this.markdownTabStale = false;
    return stale;
  }

  // The editor's whole-document Markdown as the editor itself writes it, for
  // comparison (benchmarks).
  editorMarkdown() {
    const { ed } = this;
    return ed.isMarkdownMode() ? ed.getMarkdown() : this.toMarkdownText(ed.wwEditor.getModel());
  }

  // The Markdown that keeps only whole unchanged blocks (an edited block written all by
  // the editor), for comparison (benchmarks).
  wholeBlocksMarkdown() {
    const doc = this.ed.wwEditor.getModel();
    if (this.unchangedSource(doc) !== null) return this.source;
    this.ensureMapping();
    if (!this.mapping) return this.toMarkdownText(doc);
    const nodes = childrenOf(doc);
    return writePieces(this, piecesFor(this, nodes, nodes.map(keyOf))) ?? this.toMarkdownText(doc);
  }
}

const keepings = new WeakMap();

// Makes the editor's keeping and wraps its converters with it.
export function installSourceKeeping(ed) {
  const keeping = new SourceKeeping(ed);
  keepings.set(ed, keeping);
  keeping.install();
  return keeping;
}


// The page's editor's keeping.
const kept = () => keepings.get(editor);

export const preparationPending = () => !!kept() && kept().prepareTimer !== 0;
export const keptBodyText = (deadline = Infinity) => kept().keptBodyText(deadline);
export const unchangedSource = (doc) => kept().unchangedSource(doc);
export const setDocumentMarkdown = (markdown) => kept().setDocumentMarkdown(markdown);
export const takeMarkdownTabStale = () => kept().takeMarkdownTabStale();
export const editorMarkdown = () => kept().editorMarkdown();
export const wholeBlocksMarkdown = () => kept().wholeBlocksMarkdown();
