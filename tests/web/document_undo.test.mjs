// Undo across the document's parts in the real engine, by keys: Replace All is one step
// in the body and the bar's fields, Ctrl+Y redoes, and undoing back to the text as read
// makes the document clean again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { answerDontSave, openEditor, startBrowser, stopBrowser } from './lib/page.mjs';

const PATH = '/home/u/skills/pdf-tools/SKILL.md';
const SKILL = '---\nname: pdf-tools\ndescription: Use the tools for the PDF files.\n---\n\n# Tools\n\nRead the file and 读取 the pages.\n';

let server;
let s;

before(async () => {
  ({ server, session: s } = await startBrowser());
  await openEditor(s, server, { commands: { read_file: { result: SKILL } } });
  await answerDontSave(s);
});
after(() => stopBrowser({ server, session: s }));

function press(...chord) {
  const actions = [...chord.map((value) => ({ type: 'keyDown', value })),
    ...[...chord].reverse().map((value) => ({ type: 'keyUp', value }))];
  return s.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd', actions }] });
}
const CTRL = '\uE009';
const SHIFT = '\uE008';

async function openSkill() {
  await s.execAsync('await openPath(arguments[0]);', PATH);
  await s.waitFor('return !dirty && editor.getMarkdown().includes("Tools")');
}

const state = () => s.exec(`return {
  body: editor.getMarkdown(), desc: document.getElementById('fm-desc').value, dirty,
  title: document.title }`);

async function replaceAll(find, replace) {
  await s.exec(`openFindReplace(true);
    document.getElementById('fr-find').value = arguments[0];
    document.getElementById('fr-replace').value = arguments[1];
    frReplaceAll(); closeFindReplace();`, find, replace);
}

test('Replace All is undone and redone as one step from the body or a field', async () => {
  for (const place of ['body', 'field']) {
    await openSkill();
    await replaceAll('the', 'THE');
    let now = await state();
    assert.match(now.body, /THE file and 读取 THE pages/);
    assert.match(now.desc, /THE tools for THE PDF/);
    assert.equal(now.dirty, true);
    if (place === 'body') await s.exec('editor.focus()');
    else await s.exec('document.getElementById("fm-desc").focus()');
    await press(CTRL, 'z');
    await s.waitFor('return !dirty', { timeout: 5000 });
    now = await state();
    assert.match(now.body, /the file and 读取 the pages/, place);
    assert.equal(now.desc, 'Use the tools for the PDF files.', place);
    assert.equal(now.title, 'SKILL.md — PenRook', place);
    await press(CTRL, 'y');
    await s.waitFor('return dirty', { timeout: 5000 });
    now = await state();
    assert.match(now.body, /THE file/, place);
    assert.match(now.desc, /THE tools/, place);
  }
});

test('typing undone back to the text as read is clean; Ctrl+Y redoes it in the body', async () => {
  await openSkill();
  await s.exec('editor.focus(); editor.moveCursorToEnd()');
  await s.type(await s.find('#editor .toastui-editor-ww-container .ProseMirror'), ' 多');
  await s.waitFor('return dirty');
  await press(CTRL, 'z');
  await s.waitFor('return !dirty', { timeout: 5000 });
  assert.equal((await state()).title, 'SKILL.md — PenRook');
  await press(CTRL, 'y');
  await s.waitFor('return dirty && editor.getMarkdown().includes("多")', { timeout: 5000 });
  await press(CTRL, SHIFT, 'z');
  await s.exec('1');
  // Ctrl+Shift+Z with nothing left to redo changes nothing.
  assert.match((await state()).body, /多/);
});

test('in the Markdown tab and in a field, undoing back to the text as read is clean again', async () => {
  // Replace All in the Markdown tab is one step there too.
  await openSkill();
  await s.exec('editor.changeMode("markdown")');
  await replaceAll('the', 'THE');
  await s.exec('editor.focus()');
  await press(CTRL, 'z');
  await s.waitFor('return !dirty', { timeout: 5000 });
  let now = await state();
  assert.match(now.body, /Read the file and 读取 the pages/);
  assert.equal(now.desc, 'Use the tools for the PDF files.');
  await s.exec('editor.changeMode("wysiwyg")');

  // Typing in the description, undone in the field.
  await openSkill();
  await s.exec('const d = document.getElementById("fm-desc"); d.focus(); d.setSelectionRange(d.value.length, d.value.length);');
  await s.type(await s.find('#fm-desc'), ' 更多');
  await s.waitFor('return dirty');
  await press(CTRL, 'z');
  await s.waitFor('return !dirty', { timeout: 5000 });
  now = await state();
  assert.equal(now.desc, 'Use the tools for the PDF files.');
  assert.equal(now.title, 'SKILL.md — PenRook');
});
