// An edit inside a block (a list, a table, a block quote, a paragraph) changes only
// the lines it touched when the rich tab saves: each case opens a real-shaped skill
// file, puts the caret in it and edits with real key presses (or the editor's own
// commands), saves, and compares the saved text with the file line by line: the lines
// taken out and put in must be exactly the case's. The saved file must also read back
// as the edited document.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { answerDontSave, openEditor, runSettled, startBrowser, stopBrowser } from './lib/page.mjs';

const PATH = '/skills/example/SKILL.md';
const HEAD = '---\nname: example\ndescription: Shows the shapes that skills use.\n---\n\n';

let session;
let server;
before(async () => {
  ({ server, session } = await startBrowser());
  await openEditor(session, server, {});
  await answerDontSave(session);
});
after(() => stopBrowser({ server, session }));

const run = (body, ...args) => runSettled(session, body, ...args);

const shownDocument = () => session.exec(`return JSON.stringify(editor.wwEditor.getModel().toJSON()
  .content.filter((node) => node.type !== 'paragraph' || node.content));`);

// Puts the caret right after the first `at` in the rich tab's text.
const CARET = `
const at = arguments[0];
const view = editor.wwEditor.view;
const { state } = view;
let pos = null;
state.doc.descendants((n, p) => {
  if (pos === null && n.isText && n.text.includes(at)) pos = p + n.text.indexOf(at) + at.length;
  return pos === null;
});
if (pos === null) throw new Error('no text holds ' + at);
view.dispatch(state.tr.setSelection(state.selection.constructor.create(state.doc, pos)));
view.focus();`;

// Removes the list item that holds `at`, as the editor's commands do.
const DELETE_ITEM = `
const at = arguments[0];
const view = editor.wwEditor.view;
let found = null;
view.state.doc.descendants((n, p) => {
  if (!found && n.type.name === 'listItem' && n.firstChild.textContent.includes(at)) found = { n, p };
  return !found;
});
view.dispatch(view.state.tr.delete(found.p, found.p + found.n.nodeSize));`;

const ENTER = '\uE007';
const TAB = '\uE004';
const typed = (text) => [...text];

// The edits, each as what it does after the caret is put after `at`.
const EDITS = {
  word: async () => session.keys(typed(' indeed')),
  item: async () => session.keys([ENTER, ...typed('Added item')]),
  nested: async () => session.keys([ENTER, TAB, ...typed('Nested item')]),
  row: async () => session.exec(`editor.exec('addRowToDown');`),
  delete: async (at) => session.exec(DELETE_ITEM, at),
};

// Each case: the file's body, the edit and where, and the lines the saved file must
// have lost and gained (in the file's order).
const CASES = [
  { what: 'a word in a - list item', body: '# Steps\n- Read the brief.\n- Draft the plan.\n- Ship it.\n\nDone.\n',
    edit: 'word', at: 'Draft the plan.', out: ['- Draft the plan.'], in: ['- Draft the plan. indeed'] },
  { what: 'a new item by Return in a - list', body: '# Steps\n- Read the brief.\n- Draft the plan.\n- Ship it.\n',
    edit: 'item', at: 'Draft the plan.', out: [], in: ['- Added item'] },
  { what: 'a nested item by Tab in a - list without nesting', body: '# Steps\n- Read the brief.\n- Draft the plan.\n- Ship it.\n',
    edit: 'nested', at: 'Draft the plan.', out: [], in: ['  - Nested item'] },
  { what: 'an item deleted from a + list', body: '+ one\n+ two\n+ three\n', edit: 'delete', at: 'two', out: ['+ two'], in: [] },
  { what: 'a new item in a * list nested by four spaces', body: '* Top\n    * inner a\n    * inner b\n* Next\n',
    edit: 'item', at: 'inner a', out: [], in: ['    * Added item'] },
  { what: 'a nested item by Tab in a list nested by two spaces', body: '- Top\n  - inner a\n- Next\n  - inner b\n',
    edit: 'nested', at: 'inner a', out: [], in: ['    - Nested item'] },
  { what: 'a new item in a 1. list numbered in order', body: '1. One\n2. Two\n3. Three\n',
    edit: 'item', at: 'Two', out: [], in: ['3. Added item'] },
  { what: 'a nested item by Tab in a 1. list: a new list numbered from 1 at its parent\'s text',
    body: '1. One\n2. Two\n3. Three\n', edit: 'nested', at: 'Two', out: [], in: ['   1. Nested item'] },
  { what: 'a new item in a 1) list numbered alike', body: '1) One\n1) Two\n1) Three\n',
    edit: 'item', at: 'One', out: [], in: ['1) Added item'] },
  { what: 'a new item in a loose list', body: '- First point.\n\n- Second point.\n\n- Third point.\n',
    edit: 'item', at: 'First point.', out: [], in: ['- Added item', ''] },
  { what: 'a word in a task list item', body: '- [ ] Write tests\n- [x] Read the code\n',
    edit: 'word', at: 'Read the code', out: ['- [x] Read the code'], in: ['- [x] Read the code indeed'] },
  { what: 'a word in a cell of a compact table', body: '|Key|Use|\n|---|---|\n|a|first|\n|b|second|\n',
    edit: 'word', at: 'second', out: ['|b|second|'], in: ['|b|second indeed|'] },
  { what: 'a word in a cell of a padded table with alignment colons',
    body: '| Level  | Meaning                |\n|:-------|-----------------------:|\n'
      + '| high   | blocks the release     |\n| low    | a nit                  |\n',
    edit: 'word', at: 'a nit', out: ['| low    | a nit                  |'], in: ['| low    | a nit indeed           |'] },
  { what: 'a new row in a padded table',
    body: '| Level  | Meaning                |\n|--------|------------------------|\n| high   | blocks the release     |\n',
    edit: 'row', at: 'high', out: [], in: ['|        |                        |'] },
  { what: 'a word in a cell of a table that escapes a pipe in another row',
    body: '| Op | Means |\n|----|-------|\n| `a \\| b` | either |\n| x | y |\n',
    edit: 'word', at: 'y', out: ['| x | y |'], in: ['| x | y indeed |'] },
  { what: 'a word in a paragraph line with underscore emphasis',
    body: 'Use _this_ and __that__ here.\nSecond line.\n',
    edit: 'word', at: 'here.', out: ['Use _this_ and __that__ here.'], in: ['Use _this_ and __that__ here. indeed'] },
  { what: 'a new item in a list inside a block quote', body: '> Note:\n>\n> - one\n> - two\n\nAfter.\n',
    edit: 'item', at: 'one', out: [], in: ['> - Added item'] },
  { what: 'a word on the second line of a paragraph wrapped at 80 columns',
    body: 'Use this skill when the user asks for a review of a pull request or of a single\n'
      + 'commit; it reads the diff, the tests and the description, and writes a short\nverdict.\n',
    edit: 'word', at: 'writes a short', out: ['commit; it reads the diff, the tests and the description, and writes a short'],
    in: ['commit; it reads the diff, the tests and the description, and writes a short indeed'] },
  { what: 'a word in a CJK paragraph', body: 'これは最初の行です。\n二行目の文です。\n三行目。\n',
    edit: 'word', at: '二行目の文です。', out: ['二行目の文です。'], in: ['二行目の文です。 indeed'] },
  { what: 'a word before a hard break of two spaces', body: 'Line one  \nLine two\\\nLine three\n',
    edit: 'word', at: 'Line one', out: ['Line one  '], in: ['Line one indeed  '] },
];

// The lines of `a` missing from `b` and the lines of `b` missing from `a`, by a
// longest common subsequence.
function lineDiff(a, b) {
  const n = a.length;
  const m = b.length;
  const t = Array.from({ length: n + 1 }, () => new Int32Array(m + 1));
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) t[i][j] = a[i] === b[j] ? t[i + 1][j + 1] + 1 : Math.max(t[i + 1][j], t[i][j + 1]);
  }
  const out = [];
  const put = [];
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] === b[j]) {
      i++;
      j++;
    } else if (j >= m || (i < n && t[i + 1][j] >= t[i][j + 1])) out.push(a[i++]);
    else put.push(b[j++]);
  }
  return { out, put };
}

async function editAndSave(text, c) {
  await session.exec(`window.__setCommand('read_file', { result: arguments[0] }); window.__calls.length = 0;`, text);
  await run(`await openPath(arguments[0])`, PATH);
  await session.exec(CARET, c.at);
  await EDITS[c.edit](c.at);
  const shown = await shownDocument();
  await run(`window.__emit('menu', 'save')`);
  const writes = await session.exec(`return window.__calls.filter((c) => c.command === 'write_file');`);
  assert.equal(writes.length, 1);
  return { saved: writes[0].args.contents, shown };
}

for (const eol of ['\n', '\r\n']) {
  describe(`an edit inside a block changes only its lines (${eol === '\n' ? 'LF' : 'CR LF'})`, () => {
    for (const c of CASES) {
      it(c.what, async () => {
        const text = (HEAD + c.body).replace(/\n/g, eol);
        const { saved, shown } = await editAndSave(text, c);
        const { out, put } = lineDiff(text.split(eol), saved.split(eol));
        assert.deepEqual({ out, put }, { out: c.out, put: c.in }, `saved:\n${saved}`);
        if (eol === '\r\n') assert.doesNotMatch(saved, /[^\r]\n/, 'every line break stays CR LF');
        await session.exec(`window.__setCommand('read_file', { result: arguments[0] });`, saved);
        await run(`await openPath(arguments[0])`, PATH);
        assert.equal(await shownDocument(), shown, 'reads back as the edited document');
      });
    }
  });
}

// Input that the keeping cannot read line by line: the save still writes the document
// as edited, and at worst the edited block as the editor writes it; the frontmatter and
// the block after it keep their bytes.
const BAD = [
  { what: 'a list whose items mix markers', body: '- one\n* two\n+ three\n', at: 'two' },
  { what: 'a table with a missing separator cell', body: '|a|b|\n|---|\n|1|2|\n', at: '1' },
  { what: 'a paragraph with a hard break at its end', body: 'Closing line  \n', at: 'Closing line' },
  { what: 'a NUL in a paragraph', body: 'Has a \u0000 NUL here.\nSecond line.\n', at: 'Second line.' },
  { what: 'lone CR line breaks', body: 'First line\rsecond line\rthird line\n', at: 'second line' },
];

describe('bad input', () => {
  for (const c of BAD) {
    it(c.what, async () => {
      const text = `${HEAD}${c.body}\nAfter the block.\n`;
      const { saved, shown } = await editAndSave(text, { ...c, edit: 'word' });
      assert.ok(saved.startsWith(HEAD), 'the frontmatter keeps its bytes');
      assert.ok(saved.endsWith('\n\nAfter the block.\n'), `the next block keeps its bytes:\n${saved}`);
      assert.match(saved, / indeed/);
      await session.exec(`window.__setCommand('read_file', { result: arguments[0] });`, saved);
      await run(`await openPath(arguments[0])`, PATH);
      assert.equal(await shownDocument(), shown, 'reads back as the edited document');
    });
  }
});
