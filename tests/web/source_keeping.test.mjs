// Saving from the rich tab writes every top-level block the user did not change
// exactly as it was in the file; only the changed blocks are written by the editor.
// Each case opens a real-shaped skill file, makes one edit in the rich tab, saves, and
// checks that the lines before and after the changed blocks are the file's own, byte
// for byte, and that the saved file reads back as the edited document.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { answerDontSave, openEditor, runSettled, startBrowser, stopBrowser } from './lib/page.mjs';

const FIXTURES = join(fileURLToPath(new URL('.', import.meta.url)), 'fixtures', 'source_keeping');
const PATH = '/skills/example/SKILL.md';

let session;
let server;
before(async () => {
  ({ server, session } = await startBrowser());
  await openEditor(session, server, {});
  await answerDontSave(session);
});
after(() => stopBrowser({ server, session }));

const run = (body, ...args) => runSettled(session, body, ...args);

// What the rich tab shows, block by block. The editor puts an empty paragraph between
// two paragraphs that it reads from Markdown, which the user never typed, so those
// are left out of the comparison.
const shownDocument = () => session.exec(`return JSON.stringify(editor.wwEditor.getModel().toJSON()
  .content.filter((node) => node.type !== 'paragraph' || node.content));`);

// One edit in the rich tab, as the editor's own commands make it: a transaction on
// its document. `at` is text inside the block (or list item, or cell) to edit.
const EDIT = `
const [kind, at] = arguments;
const view = editor.wwEditor.view;
const { state } = view;
const { schema, doc } = state;
let top = null;
doc.forEach((node, pos, index) => { if (!top && node.textContent.includes(at)) top = { node, pos, index }; });
if (!top) throw new Error('no block holds ' + at);
const find = (test) => {
  let found = null;
  doc.descendants((n, p) => { if (!found && test(n)) found = { n, p }; return !found; });
  return found;
};
let tr = state.tr;
if (kind === 'word') {
  const { n, p } = find((n) => n.isTextblock && n.textContent.includes(at));
  tr = tr.insertText(' indeed', p + n.nodeSize - 1);
} else if (kind === 'listItem') {
  const { n, p } = find((n) => n.type.name === 'listItem' && n.childCount === 1 && n.textContent.includes(at));
  tr = tr.insert(p + n.nodeSize, schema.nodes.listItem.create(null,
    schema.nodes.paragraph.create(null, schema.text('Added item'))));
} else if (kind === 'cell') {
  const { n, p } = find((n) => n.isText && n.text.includes(at));
  const from = p + n.text.indexOf(at);
  tr = tr.insertText('changed text', from, from + at.length);
} else if (kind === 'delete') {
  tr = tr.delete(top.pos, top.pos + top.node.nodeSize);
} else if (kind === 'swap') {
  const next = doc.child(top.index + 1);
  tr = tr.delete(top.pos, top.pos + top.node.nodeSize + next.nodeSize).insert(top.pos, [next, top.node]);
}
view.dispatch(tr);`;

// Each case: the edit, and the changed stretch of the file as its first line and the
// first line after it that must be the file's own again (null: the end of the file).
const CASES = [
  ['code-review.md', 'word', 'Reply with a short verdict', 'Reply with a short verdict', null],
  ['code-review.md', 'listItem', 'The test fails without', '* Correctness', '1. Summarise'],
  ['code-review.md', 'cell', 'wrong result in some cases', '| Level', 'See the [style guide]'],
  ['code-review.md', 'delete', 'Summarise the change', '1. Summarise', '3) Then the nits.'],
  ['code-review.md', 'swap', 'Off-by-one errors', '* Correctness', '3) Then the nits.'],
  ['release-notes.md', 'word', 'Collect the merged changes', 'Collect the merged', '```bash'],
  ['release-notes.md', 'delete', 'Keep this skill under', '<!-- Keep', '# Release notes'],
  ['release-notes.md', 'word', 'Group them by area', 'Group them by area', '<details>'],
  ['release-notes.md', 'listItem', 'Second area', '- First area', 'Finish with'],
  ['release-notes.md', 'swap', 'git log --merges', '```bash', '<details>'],
];

// The file's lines with their line breaks.
const linesOf = (text) => text.split(/(?<=\n)/);

function stretch(lines, first, next) {
  const start = lines.findIndex((l) => l.startsWith(first));
  const end = next === null ? lines.length : lines.findIndex((l, i) => i > start && l.startsWith(next));
  assert.ok(start >= 0 && end > start, `fixture lines ${first} / ${next}`);
  return [start, end];
}

async function editAndSave(text, kind, at) {
  await session.exec(`window.__setCommand('read_file', { result: arguments[0] });
    window.__calls.length = 0;`, text);
  await run(`await openPath(arguments[0])`, PATH);
  await session.exec(EDIT, kind, at);
  const shown = await shownDocument();
  await run(`window.__emit('menu', 'save')`);
  const writes = await session.exec(`return window.__calls.filter((c) => c.command === 'write_file');`);
  assert.equal(writes.length, 1);
  return { saved: writes[0].args.contents, shown };
}

for (const lineBreak of ['\n', '\r\n']) {
  describe(`a one-block edit in the rich tab (${lineBreak === '\n' ? 'LF' : 'CR LF'})`, () => {
    for (const [file, kind, at, first, next] of CASES) {
      it(`${kind} in ${file} (${at}) changes only that stretch`, async () => {
        const text = (await readFile(join(FIXTURES, file), 'utf8')).replace(/\n/g, lineBreak);
        const { saved, shown } = await editAndSave(text, kind, at);
        assert.notEqual(saved, text);
        const before = linesOf(text);
        const [start, end] = stretch(before, first, next);
        const after = linesOf(saved);
        assert.deepEqual(after.slice(0, start), before.slice(0, start), 'lines before the edit');
        assert.deepEqual(after.slice(after.length - (before.length - end)), before.slice(end),
          'lines after the edit');
        if (lineBreak === '\r\n') assert.doesNotMatch(saved, /[^\r]\n/, 'every line break stays CR LF');
        // The saved file reads back as the document that was saved.
        await session.exec(`window.__setCommand('read_file', { result: arguments[0] });`, saved);
        await run(`await openPath(arguments[0])`, PATH);
        assert.equal(await shownDocument(), shown);
        assert.equal(await session.exec('return dirty;'), false);
      });
    }
  });
}

describe('line breaks inside a paragraph', () => {
  it('an edited paragraph keeps its hard and soft line breaks as written', async () => {
    const text = await readFile(join(FIXTURES, 'release-notes.md'), 'utf8');
    const { saved } = await editAndSave(text, 'word', 'Group them by area');
    assert.match(saved, /\nGroup them by area\. Each entry ends with a hard break indeed  \nand the next line names the author\.\\\nA backslash break works too\.\n/);
  });
});

describe('the two tabs', () => {
  const tab = (name) => session.exec(`document.getElementById(
    arguments[0] === 'markdown' ? 'mode-markdown' : 'mode-wysiwyg').click();`, name);

  it('switching tabs without editing leaves the document clean and the source as it was', async () => {
    const text = await readFile(join(FIXTURES, 'release-notes.md'), 'utf8');
    await session.exec(`window.__setCommand('read_file', { result: arguments[0] });`, text);
    await run(`await openPath(arguments[0])`, PATH);
    const body = text.slice(text.indexOf('\n---\n') + 5);
    await tab('markdown');
    assert.equal(await session.exec('return editor.isMarkdownMode() && [dirty, editor.getMarkdown()];')
      .then((r) => r && r[0]), false);
    assert.equal(await session.exec('return editor.getMarkdown();'), body);
    await tab('wysiwyg');
    assert.deepEqual(await session.exec('return [editor.isWysiwygMode(), dirty, document.title];'),
      [true, false, 'SKILL.md \u2014 PenRook']);
  });

  it('an edit in the Markdown tab survives the switch back and changes only its line', async () => {
    const text = await readFile(join(FIXTURES, 'code-review.md'), 'utf8');
    await session.exec(`window.__setCommand('read_file', { result: arguments[0] });
      window.__calls.length = 0;`, text);
    await run(`await openPath(arguments[0])`, PATH);
    await tab('markdown');
    // Edit the source text itself: the word "plainly" becomes "clearly".
    await session.exec(`const md = editor.getMarkdown();
      editor.setMarkdown(md.replace('says so plainly.', 'says so clearly.'), false);`);
    await tab('wysiwyg');
    assert.equal(await session.exec('return dirty;'), true);
    await run(`window.__emit('menu', 'save')`);
    const saved = await session.exec(`return window.__calls.filter((c) => c.command === 'write_file')[0].args.contents;`);
    assert.equal(saved, text.replace('says so plainly.', 'says so clearly.'));
  });
});

describe('undo', () => {
  it('starts afresh with each opened document and undoes only its own edits', async () => {
    await session.exec(`window.__setCommand('read_file', { results: [{ result: 'First document\\n' },
      { result: 'Second document\\n' }] });`);
    await run(`await openPath('/a.md')`);
    await run(`await openPath('/b.md')`);
    const undo = () => session.exec(`return editor.exec('undo');`);
    await undo();
    assert.deepEqual(await session.exec('return [editor.getMarkdown(), dirty];'), ['Second document\n', false]);
    await session.exec(EDIT, 'word', 'Second document');
    assert.equal(await session.exec('return editor.getMarkdown();'), 'Second document indeed\n');
    await undo();
    assert.equal(await session.exec('return editor.getMarkdown();'), 'Second document\n');
    await undo();
    assert.equal(await session.exec('return editor.getMarkdown();'), 'Second document\n');
    // The Markdown tab, filled when the user switches to it, has no history of its own yet.
    await session.exec(`editor.changeMode('markdown'); editor.exec('undo');`);
    assert.equal(await session.exec('return editor.getMarkdown();'), 'Second document\n');
  });
});

describe('what each document leaves behind', () => {
  // Nodes the Markdown parser's own table still holds, read past the page's look-up.
  const HELD = `const tm = editor.toastMark;
    const inTable = (id) => Object.getPrototypeOf(tm).findNodeById.call(tm, id);
    const probe = new tm.constructor('probe').getRootNode().firstChild;
    let held = 0;
    for (let id = 1; id < probe.id; id++) if (inTable(id)) held++;
    return held;`;

  it('the parser holds no node of earlier documents or of retyped Markdown', async () => {
    const texts = ['a.md', 'b.md', 'c.md'].map((name) => readFile(join(FIXTURES, 'code-review.md'), 'utf8')
      .then((text) => text.replace('# ', `# ${name} `)));
    await session.exec(`window.__setCommand('read_file', { results: arguments[0].map((result) => ({ result })) });`,
      await Promise.all(texts));
    for (const name of ['a.md', 'b.md']) await run(`await openPath(arguments[0])`, `/${name}`);
    await session.exec(`editor.changeMode('markdown');`);
    await run(`await openPath('/c.md')`);
    for (const word of ['one ', 'two ', 'three ']) await session.exec('editor.insertText(arguments[0]);', word);
    await session.exec(`editor.changeMode('wysiwyg');`);
    assert.equal(await session.exec(HELD), 0);
  });

  it('the preview still finds the shown document\u2019s nodes by their ids', async () => {
    await session.exec(`window.__setCommand('read_file', { result: arguments[0] });`,
      await readFile(join(FIXTURES, 'code-review.md'), 'utf8'));
    await run(`await openPath('/d.md')`);
    // The Preview renders while it is shown (hidden, it waits until it is).
    await session.exec(`editor.changeMode('markdown');
      [...document.querySelectorAll('.toastui-editor-md-tab-container .tab-item')]
        .find((t) => t.textContent.trim() === 'Preview').click();
      editor.insertText('x');`);
    const found = await session.exec(`const ids = [...document.querySelectorAll('.toastui-editor-md-preview [data-nodeid]')]
      .map((el) => Number(el.dataset.nodeid));
      // The preview's scroll sync is what looks nodes up by id.
      const { toastMark } = editor.scrollSync;
      return [ids.length, ids.filter((id) => toastMark.findNodeById(id)?.id !== id)];`);
    assert.ok(found[0] > 10, `${found[0]} preview elements with a node id`);
    assert.deepEqual(found[1], []);
    await session.exec(`[...document.querySelectorAll('.toastui-editor-md-tab-container .tab-item')]
      .find((t) => t.textContent.trim() === 'Write').click();
      editor.changeMode('wysiwyg');`);
  });
});
