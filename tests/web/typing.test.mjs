// What typing costs: the readers of the document that follow edits (word count, skill
// checks, remote-content bar) never have the editor write the whole document out, and
// once the keys pause only the blocks an edit replaced are written again.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startBrowser, stopBrowser } from './lib/page.mjs';

let session;
let server;
before(async () => ({ server, session } = await startBrowser()));
after(() => stopBrowser({ server, session }));

const BLOCKS = 120;
const body = Array.from({ length: BLOCKS }, (_, i) => (i % 10 === 5
  ? `![chart ${i}](https://example.com/${i}.png)`
  : `Paragraph ${i} of a long skill, with *emphasis* and a [link](other-${i}.md).`)).join('\n\n');

describe('typing in a long document', () => {
  it('writes no whole document per key or per pause, only the edited block', async () => {
    await openEditor(session, server, {});
    await session.execAsync(`
      window.textRoom = await import('./editor/state/document_text.js');
      rooms.document.replaceDocument(arguments[0]);
      rooms.state.setDirty(false);
      // Every conversion to Markdown is recorded by the number of top-level nodes it
      // was given; every whole-document request is counted.
      const convertor = editor.convertor;
      const toMarkdownText = convertor.toMarkdownText;
      window.written = [];
      convertor.toMarkdownText = function (doc, ...rest) {
        written.push(doc.childCount);
        return toMarkdownText.call(this, doc, ...rest);
      };
      const getMarkdown = editor.getMarkdown;
      window.wholeRequests = 0;
      editor.getMarkdown = function (...args) {
        wholeRequests++;
        return getMarkdown.apply(this, args);
      };
      window.typeAt = (index, text) => {
        const view = editor.wwEditor.view;
        let at = 0;
        view.state.doc.forEach((node, pos, i) => { if (i === index) at = pos + node.nodeSize - 1; });
        for (const ch of text) view.dispatch(view.state.tr.insertText(ch, at++));
      };`, body);
    const rest = () => session.waitFor(
      'return !textRoom.textWorkPending() && !rooms.sourceKeeping.preparationPending();', { timeout: 30000 });
    const calls = () => session.exec(`const r = { written: written.slice(), wholeRequests };
      written.length = 0; wholeRequests = 0; return r;`);
    await rest();

    // The first edit after the open: the edited block alone is written by the editor;
    // every other block is its source.
    await session.exec(`typeAt(10, ' first');`);
    await session.waitFor(`return document.querySelector('.wordcount-toolbar-item').textContent.length > 0 && dirty;`);
    await rest();
    const first = await calls();
    assert.equal(first.wholeRequests, 0);
    const nodesWritten = first.written.reduce((sum, n) => sum + n, 0);
    assert.ok(nodesWritten <= 3, `only the edited block and its neighbours written: ${first.written}`);

    // Later edits: the run of nodes around the edited paragraphs alone is written, once
    // for every reader, and the same stretch as it was loaded once (to keep its
    // untouched lines); the run edited first is not written again.
    await session.exec(`typeAt(20, ' later'); typeAt(22, ' more');`);
    await rest();
    const later = await calls();
    assert.equal(later.wholeRequests, 0);
    assert.ok(later.written.length <= 2, `runs written: ${later.written}`);
    assert.ok(later.written.every((n) => n <= 4), `nodes in the runs: ${later.written}`);
    // Typing on in the same stretch writes only the edited run: the loaded one is known.
    await session.exec(`typeAt(22, ' again');`);
    await rest();
    const again = await calls();
    assert.equal(again.written.length, 1, `runs written: ${again.written}`);
  });
});

// The Markdown tab's syntax highlighting, which the page's build of the editor library
// applies line by line in one step that moves no position: every kind of mark lands on
// its line, the caret stays where the user typed, an edit that opens and closes a code
// fence leaves the marks exactly as a fresh open gives them, and one undo takes back a
// whole edit of many lines with the marks it brought.
const MARKED = ['# Title of the skill', '', 'Some **bold** and *emphasis* with `code` and a [link](a.md).', '',
  '- one item', '- [ ] a task', '  1. nested', '', '> quoted line', '', '| a | b |', '| --- | :---: |', '| 1 | 2 |', '',
  '```bash', 'echo "inside"', '```', '', 'Last paragraph line.'].join('\n');

describe("the Markdown tab's syntax marks", () => {
  it('marks every kind of line, keeps the caret and comes back the same after an edit', async () => {
    await openEditor(session, server, {});
    const r = await session.exec(`
      editor.changeMode('markdown', true);
      const md = editor.mdEditor;
      const view = md.view;
      md.setMarkdown(Array(60).fill(arguments[0]).join('\\n\\n'), false);
      const snapshot = () => JSON.stringify(view.state.doc.toJSON());
      const fresh = snapshot();
      const marksOf = (i) => {
        const names = new Set();
        view.state.doc.child(i).descendants((n) => { n.marks.forEach((m) => names.add(m.type.name)); });
        return [...names].sort();
      };
      const lines = [0, 2, 4, 5, 6, 8, 10, 14, 15].map(marksOf);
      const codeAttrs = view.state.doc.child(15).attrs;
      // A fence typed in front of the last paragraph turns the rest into code; taken
      // away again, the marks are as they were.
      let at = 0;
      view.state.doc.forEach((node, pos, i) => { if (i === 18) at = pos + 1; });
      const Sel = view.state.selection.constructor;
      view.dispatch(view.state.tr.setSelection(Sel.create(view.state.doc, at + 4)));
      view.dispatch(view.state.tr.insertText('x'));
      const caret = view.state.selection.head - at;
      view.dispatch(view.state.tr.delete(at + 4, at + 5));
      view.dispatch(view.state.tr.insertText('\`\`\`', at, at));
      const fenced = marksOf(18);
      view.dispatch(view.state.tr.delete(at, at + 3));
      return { lines, codeAttrs, caret, fenced, same: snapshot() === fresh };`, MARKED);
    assert.deepEqual(r.lines, [
      ['delimiter', 'heading'],
      ['code', 'delimiter', 'emph', 'link', 'strong'],
      ['listItem', 'markedText'],
      ['listItem', 'markedText', 'meta', 'taskDelimiter'],
      ['listItem', 'markedText'],
      ['blockQuote', 'markedText'],
      ['table', 'tableCell'],
      ['codeBlock', 'delimiter', 'meta'],
      ['codeBlock'],
    ]);
    assert.ok(r.codeAttrs.className && r.codeAttrs.codeStart, `code block line background: ${JSON.stringify(r.codeAttrs)}`);
    assert.equal(r.caret, 5, 'the caret after the typed letter');
    assert.ok(r.fenced.includes('codeBlock'), `an opened fence makes code of the lines after it: ${r.fenced}`);
    assert.ok(r.same, 'marks after the fence came and went are those of a fresh open');
  });

  it('undoes an edit of many lines in one step, marks and all, and redoes it', async () => {
    await openEditor(session, server, {});
    const r = await session.execAsync(`
      editor.changeMode('markdown', true);
      const md = editor.mdEditor;
      const view = md.view;
      md.setMarkdown(Array(60).fill(arguments[0]).join('\\n\\n'), false);
      (await import('./editor/view/editor_view.js')).clearUndoHistory();
      const snapshot = () => JSON.stringify(view.state.doc.toJSON());
      const fresh = snapshot();
      // As Replace All edits the body: every "item" at once, from the end backwards,
      // each line re-marked as a list item's once it reads "ITEM".
      const at = [];
      view.state.doc.descendants((node, pos) => {
        if (node.isText) for (const m of node.text.matchAll(/item/g)) at.push(pos + m.index);
      });
      const tr = view.state.tr;
      at.reverse().forEach((pos) => tr.insertText('ITEM', pos, pos + 4));
      view.dispatch(tr);
      const replaced = editor.getMarkdown().split('ITEM').length - 1;
      const markedAfter = view.state.doc.child(4).firstChild.marks.map((m) => m.type.name);
      editor.exec('undo');
      const undone = { same: snapshot() === fresh, left: editor.getMarkdown().split('ITEM').length - 1 };
      editor.exec('redo');
      return { count: at.length, replaced, markedAfter, undone, redone: editor.getMarkdown().split('ITEM').length - 1 };`,
    MARKED);
    assert.equal(r.replaced, r.count);
    assert.ok(r.count >= 60, `replaced ${r.count}`);
    assert.ok(r.markedAfter.includes('listItem'), `the edited line keeps its marks: ${r.markedAfter}`);
    assert.deepEqual(r.undone, { same: true, left: 0 }, 'one undo restores the text and the marks as opened');
    assert.equal(r.redone, r.count);
  });

  it('keeps the undo of an edit through a later edit of its line that stays out of the history', async () => {
    await openEditor(session, server, {});
    const r = await session.execAsync(`
      editor.changeMode('markdown', true);
      const view = editor.mdEditor.view;
      editor.mdEditor.setMarkdown(Array(60).fill(arguments[0]).join('\\n\\n'), false);
      (await import('./editor/view/editor_view.js')).clearUndoHistory();
      let line = 0;
      view.state.doc.forEach((node, pos) => { if (!line && node.textContent === 'Last paragraph line.') line = pos + 1; });
      view.dispatch(view.state.tr.insertText('Very ', line));
      // Marked anew as code, as a change made by the program on the same line would be.
      const end = line + view.state.doc.resolve(line).parent.content.size;
      view.dispatch(view.state.tr.insertText(' \\\`tail\\\`', end).setMeta('addToHistory', false));
      const marked = view.state.doc.resolve(end + 3).marks().map((m) => m.type.name);
      editor.exec('undo');
      return { marked, text: view.state.doc.resolve(line).parent.textContent };`, MARKED);
    assert.ok(r.marked.includes('code'), `the later text is marked: ${r.marked}`);
    assert.equal(r.text, 'Last paragraph line. `tail`');
  });
});

describe("the Markdown tab's preview", () => {
  it('renders while shown, and the whole document when shown after edits made behind Write', async () => {
    await openEditor(session, server, {});
    const r = await session.exec(`
      editor.changeMode('markdown', true);
      const tabs = [...document.querySelectorAll('.toastui-editor-md-tab-container .tab-item')];
      const tab = (name) => tabs.find((t) => t.textContent.trim() === name).click();
      const shown = () => [...document.querySelectorAll('.toastui-editor-md-preview .toastui-editor-contents h2')]
        .map((h) => h.textContent);
      editor.mdEditor.setMarkdown('## First\\n\\ntext\\n\\n## Second\\n', false);
      tab('Preview');
      const afterShow = shown();
      const view = editor.mdEditor.view;
      view.dispatch(view.state.tr.insertText(' heading', 9));
      const whileShown = shown();
      tab('Write');
      editor.mdEditor.setMarkdown('## Third\\n', false);
      tab('Preview');
      const again = shown();
      tab('Write');
      return { tabs: tabs.length, afterShow, whileShown, again };`);
    assert.equal(r.tabs, 2);
    assert.deepEqual(r.afterShow, ['First', 'Second']);
    assert.deepEqual(r.whileShown, ['First heading', 'Second']);
    assert.deepEqual(r.again, ['Third']);
  });
});
