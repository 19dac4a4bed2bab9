// Put in place of the editor library's appendMarkTr (see build-vendor.mjs). The library
// added each syntax mark of the Markdown tab as a step of its own on the whole
// document, and every step copies the document's list of lines: an open of 4,000
// lines with 20,000 marks took seconds, and a key in such a document spent 10 ms on
// the marks of its one paragraph. Here the same calls are recorded first, then played
// line by line on a document of that one line, and the changed lines go in as one
// step that moves no position (see LineMarksStep). Marks never move text, so every
// position stays valid throughout.
function appendMarkTr(tr, schema, marks) {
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
    if (ops.length) applyMarkOpsByLine(tr, ops);
}
var PMTransform = external_commonjs_prosemirror_transform_commonjs2_prosemirror_transform_amd_prosemirror_transform_;
var PMModel = external_commonjs_prosemirror_model_commonjs2_prosemirror_model_amd_prosemirror_model_;
// Lines whose text is unchanged and whose marks or block attributes are new. Its map
// is empty: the undo history maps an edit's own steps through the steps after it, and
// through a replacement of their lines they would be lost (one undo of Replace All
// would no longer undo it all); through this step every position stays where it is.
class LineMarksStep extends PMTransform.Step {
    constructor(from, to, content) {
        super();
        this.from = from;
        this.to = to;
        this.content = content;
    }
    apply(doc) {
        var old = doc.slice(this.from, this.to);
        if (old.openStart || old.openEnd || old.content.size !== this.content.size) {
            return PMTransform.StepResult.fail('the lines changed under their marks');
        }
        return PMTransform.StepResult.fromReplace(doc, this.from, this.to, new PMModel.Slice(this.content, 0, 0));
    }
    getMap() { return PMTransform.StepMap.empty; }
    invert(doc) { return new LineMarksStep(this.from, this.to, doc.slice(this.from, this.to).content); }
    // Kept through edits elsewhere; dropped once an edit reached into its lines, whose
    // marks are then set anew by that edit's own highlighting.
    map(mapping) {
        var from = mapping.mapResult(this.from, 1);
        var to = mapping.mapResult(this.to, -1);
        if (from.deletedAcross || to.deletedAcross || to.pos - from.pos !== this.to - this.from) return null;
        return new LineMarksStep(from.pos, to.pos, this.content);
    }
    toJSON() { return { stepType: 'lineMarks', from: this.from, to: this.to, content: this.content.toJSON() }; }
    static fromJSON(schema, json) {
        return new LineMarksStep(json.from, json.to, PMModel.Fragment.fromJSON(schema, json.content));
    }
}
PMTransform.Step.jsonID('lineMarks', LineMarksStep);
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
    var changed = new Map();
    perLine.forEach(function (lineOps, i) {
        var node = doc.child(i);
        var marked = markLine(node, starts[i], lineOps) || markLineByTransform(doc, node, starts[i], lineOps);
        if (!marked.eq(node)) changed.set(i, marked);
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
    tr.step(new LineMarksStep(starts[first], starts[last] + doc.child(last).nodeSize, PMModel.Fragment.from(nodes)));
}
// The calls on one line played as the transform would play them on its text: a set of
// marks per character, each call changing the sets in its range, the text then cut
// where the set changes. Null for a line holding anything but text (a widget).
function markLine(node, at, lineOps) {
    var text = '';
    var sets = [];
    var plain = true;
    node.forEach(function (child) {
        if (!child.isText) plain = false;
        else {
            text += child.text;
            for (var k = 0; k < child.text.length; k += 1) sets.push(child.marks);
        }
    });
    if (!plain) return null;
    var type = node.type;
    var attrs = node.attrs;
    lineOps.forEach(function (op) {
        var from = Math.max(op.from - at - 1, 0);
        var to = Math.min(op.to - at - 1, text.length);
        var k;
        if (op.kind === 'add') for (k = from; k < to; k += 1) sets[k] = op.mark.addToSet(sets[k]);
        else if (op.kind === 'remove') for (k = from; k < to; k += 1) sets[k] = PMModel.Mark.none;
        else if (!type.create(attrs).hasMarkup(op.type, op.attrs)) {
            type = op.type;
            attrs = op.type.create(op.attrs).attrs;
        }
    });
    var pieces = [];
    for (var start = 0, k = 1; k <= text.length; k += 1) {
        if (k === text.length || !PMModel.Mark.sameSet(sets[k], sets[start])) {
            pieces.push(node.type.schema.text(text.slice(start, k), sets[start]));
            start = k;
        }
    }
    return type.create(attrs, pieces, node.marks);
}
function markLineByTransform(doc, node, at, lineOps) {
    var size = node.nodeSize;
    var line = new PMTransform.Transform(doc.type.create(null, node));
    lineOps.forEach(function (op) {
        var from = Math.max(op.from - at, 0);
        var to = Math.min(op.to - at, size);
        if (op.kind === 'add') line.addMark(from, to, op.mark);
        else if (op.kind === 'remove') line.removeMark(from, to);
        else line.setBlockType(1, size - 1, op.type, op.attrs);
    });
    return line.doc.firstChild;
}
