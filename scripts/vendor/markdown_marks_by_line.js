// Put in place of the editor library's appendMarkTr (see build-vendor.mjs). The library
// added each syntax mark of the Markdown tab as a step of its own on the whole
// document, and every step copies the document's list of lines: an open of 4,000
// lines with 20,000 marks took seconds. Here the same calls are recorded first, then
// played line by line on a document of that one line, and the changed lines go in as
// one step (when there are many and the whole document was set). Marks never move
// text, so every position stays valid throughout.
function appendMarkTr(tr, schema, marks, source) {
    var ops = [];
    var recorder = {
        doc: tr.doc,
        addMark: function (from, to, mark) { ops.push({ kind: 'add', from: from, to: to, mark: mark }); },
        removeMark: function (from, to) { ops.push({ kind: 'remove', from: from, to: to }); },
        setBlockType: function (from, to, type, attrs) {
            ops.push({ kind: 'block', from: from, to: to, type: type, attrs: attrs });
        },
    };
    appendMarkTrOneByOne(recorder, schema, marks);
    // Only when the whole document was set (an open, a switch of tabs) do the marks go
    // by line: the undo history maps an edit's own steps through the steps after it, and
    // through a step that replaced their lines they would be lost; through the whole
    // document's replacement nothing is.
    var step = source && source.steps.length === 1 ? source.steps[0] : null;
    var whole = step && step.from === 0 && step.to === source.before.content.size;
    if (!whole || ops.length < MARKS_BY_LINE_FROM) applyMarkOps(tr, ops);
    else applyMarkOpsByLine(tr, ops);
}
var MARKS_BY_LINE_FROM = 500;
function applyMarkOps(tr, ops) {
    ops.forEach(function (op) {
        if (op.kind === 'add') tr.addMark(op.from, op.to, op.mark);
        else if (op.kind === 'remove') tr.removeMark(op.from, op.to);
        else tr.setBlockType(op.from, op.to, op.type, op.attrs);
    });
}
function applyMarkOpsByLine(tr, ops) {
    var doc = tr.doc;
    var count = doc.childCount;
    var starts = getStartPosListPerLine(doc, count);
    var lineAt = function (pos) {
        var lo = 0;
        var hi = count - 1;
        while (lo < hi) {
            var mid = (lo + hi + 1) >> 1;
            if (starts[mid] <= pos) lo = mid;
            else hi = mid - 1;
        }
        return lo;
    };
    // The lines each call reaches, as the whole document's calls would: marks the text
    // within the range, a block type every line that nodesBetween visits.
    var perLine = new Map();
    ops.forEach(function (op) {
        if (op.kind !== 'block' && op.to <= op.from) return;
        for (var i = lineAt(Math.max(op.from, 0)); i < count && starts[i] < op.to; i += 1) {
            if (starts[i] + doc.child(i).nodeSize <= op.from) continue;
            if (!perLine.has(i)) perLine.set(i, []);
            perLine.get(i).push(op);
        }
    });
    var Transform = Object.getPrototypeOf(Object.getPrototypeOf(tr)).constructor;
    if (typeof Transform.prototype.addMark !== 'function' || typeof Transform.prototype.setBlockType !== 'function') {
        // Not the transform this was written for: the calls go to the document as they came.
        applyMarkOps(tr, ops);
        return;
    }
    var changed = new Map();
    perLine.forEach(function (lineOps, i) {
        var node = doc.child(i);
        var at = starts[i];
        var size = node.nodeSize;
        var line = new Transform(doc.type.create(null, node));
        lineOps.forEach(function (op) {
            var from = Math.max(op.from - at, 0);
            var to = Math.min(op.to - at, size);
            if (op.kind === 'add') line.addMark(from, to, op.mark);
            else if (op.kind === 'remove') line.removeMark(from, to);
            else line.setBlockType(1, size - 1, op.type, op.attrs);
        });
        if (line.docChanged) changed.set(i, line.doc.firstChild);
    });
    if (!changed.size) return;
    var first = Infinity;
    var last = -1;
    changed.forEach(function (_, i) {
        first = Math.min(first, i);
        last = Math.max(last, i);
    });
    var nodes = [];
    for (var i = first; i <= last; i += 1) nodes.push(changed.get(i) || doc.child(i));
    var selection = tr.selection;
    tr.replaceWith(starts[first], starts[last] + doc.child(last).nodeSize, nodes);
    // The text did not move: the caret stays where it was rather than being mapped
    // past the replaced lines.
    if (selection.toJSON().type === 'text') {
        tr.setSelection(selection.constructor.create(tr.doc, selection.anchor, selection.head));
    }
}
