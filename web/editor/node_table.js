// The Markdown parser files every node it makes in one table, by id, shared by all
// its documents. It takes a node out only when an edit replaces it at the top level,
// never its children, and never the nodes of a text parsed on its own, so the table
// held every document ever opened and every paragraph ever retyped. Nothing in the
// editor reads it but the preview's scroll sync (and the reference-link tracking this
// editor does not turn on), so it is emptied after every parse, and a look-up that
// misses searches the editor's own document instead.

let toastMark = null;

// Empties the table; the nodes of every document stay whole, only the table forgets them.
export function forgetParsedNodes() {
  if (toastMark) toastMark.removeAllNode();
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
  // Reference tracking tells linked nodes from unlinked ones by the table.
  if (tm.referenceDefinition) return;
  toastMark = tm;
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
