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
