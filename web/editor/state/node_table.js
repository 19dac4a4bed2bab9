// The Markdown parser files every node it makes in one table, by id, shared by all
// its documents. It takes a node out only when an edit replaces it at the top level,
// never its children, and never the nodes of a text parsed on its own, so the table
// held every document ever opened and every paragraph ever retyped. Nothing in the
// editor reads it but the preview's scroll sync (and the reference-link tracking this
// editor does not turn on), so it is emptied after every parse, and a look-up that
// misses searches the editor's own document instead.

let toastMark = null;

// Empties the table; the nodes of every document stay whole, only the table forgets
// them. Reference tracking tells linked nodes from unlinked ones by the table, so it is
// kept whenever that is on.
function forgetParsedNodes() {
  if (!toastMark.referenceDefinition) toastMark.removeAllNode();
}

// The tree of `text` parsed on its own, as the editor parses its document.
export function parseMarkdown(text) {
  const root = new toastMark.constructor(text, toastMark.parser.options).getRootNode();
  forgetParsedNodes();
  return root;
}

function nodeInTree(root, id) {
  const pending = [root];
  while (pending.length) {
    const node = pending.pop();
    if (node.id === id) return node;
    for (let child = node.firstChild; child; child = child.next) pending.push(child);
  }
  return null;
}

export function keepNodeTableEmpty(editor) {
  const tm = editor.toastMark;
  toastMark = tm;
  if (tm.referenceDefinition) return;
  const editMarkdown = tm.editMarkdown.bind(tm);
  tm.editMarkdown = (...args) => {
    const result = editMarkdown(...args);
    forgetParsedNodes();
    return result;
  };
  const findNodeById = tm.findNodeById.bind(tm);
  tm.findNodeById = (id) => findNodeById(id) || nodeInTree(tm.getRootNode(), id);
  forgetParsedNodes();
}
