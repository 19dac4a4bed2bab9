// The identities and line breaks that source keeping compares: a node's content as a
// key, a document's top-level nodes, the text's line starts and its usual line break.

const LINE_BREAK = /\r\n|\n|\r/g;

// Nodes never change in place, so each node's key is worked out once.
const nodeKeys = new WeakMap();

// The identity of a node's content: its type, attributes, marks and text.
export function keyOf(node) {
  let key = nodeKeys.get(node);
  if (key === undefined) {
    key = JSON.stringify(node.toJSON());
    nodeKeys.set(node, key);
  }
  return key;
}

export function childrenOf(doc) {
  const nodes = [];
  doc.forEach((node) => nodes.push(node));
  return nodes;
}

export function sameKeys(got, want) {
  return got.length === want.length && got.every((k, i) => k === want[i]);
}

// The line break the text mostly uses, for text the editor writes into it.
export function lineBreakOf(text) {
  const crlf = (text.match(/\r\n/g) || []).length;
  const lf = (text.match(/\n/g) || []).length - crlf;
  return crlf > lf ? '\r\n' : '\n';
}

export function withLineBreak(text, eol) {
  return eol === '\n' ? text : text.replace(/\r?\n/g, eol);
}

export function lineStarts(text) {
  const starts = [0];
  LINE_BREAK.lastIndex = 0;
  for (let m = LINE_BREAK.exec(text); m; m = LINE_BREAK.exec(text)) {
    starts.push(m.index + m[0].length);
  }
  return starts;
}
