// A skill author's keys in the running program, on a skill written partly in Chinese:
// Replace All undone and redone as one step from the body, Find marking its matches
// as a regular expression is typed, the caret keeping its line and character across
// the tabs, the link warnings following the folder, and Compare in the changed-on-disk
// bar. Keys are pressed at the X server, as at the keyboard.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launch, makeHome, until } from './lib/app.mjs';
import { editorWindow as findEditorWindow, keys as press, typeText as type, xWindows } from './lib/desktop.mjs';

const SKILL = `---
name: pdf-tools
description: Use the tools for the PDF files.
---

# PDF tools

Read the file first, then 读取 the pages one by one.

使用 **PDF** 工具读取文件，然后 extract the text 并保存到 \`out.txt\` 文件中。

See [the guide](references/guide.md) for v2 and v13.
`;

describe('a skill author at the keyboard', () => {
  let home;
  let dir;
  let file;
  let session;
  let win;

  before(async () => {
    home = makeHome();
    const root = mkdtempSync(join(home.home, 'skills-'));
    dir = join(root, 'pdf-tools');
    mkdirSync(dir);
    file = join(dir, 'SKILL.md');
    writeFileSync(file, SKILL);
    session = await launch({ home, cwd: dir, args: [file] });
    await session.waitFor('return currentPath !== null && editor.getMarkdown().includes("PDF tools")', { timeout: 30000 });
    win = await findEditorWindow({ title: 'SKILL.md — PenRook' });
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  const keys = (...combo) => press(win, ...combo);
  const title = () => xWindows().find((w) => w.id === win.id)?.name;
  const typeInto = (text) => type(win, text, () => session.exec('return document.activeElement.value === arguments[0]', text));
  const state = () => session.exec(`return { body: editor.getMarkdown(), desc: document.getElementById('fm-desc').value,
    dirty, status: document.getElementById('fr-status').textContent }`);
  const clickId = async (id) => session.click(await session.find(`#${id}`));
  // The caret in the rich tab: the text of its block and the characters before it.
  const richCaret = () => session.exec(`const { $head } = editor.wwEditor.view.state.selection;
    return [$head.parent.textContent, Array.from($head.parent.textContent.slice(0, $head.parentOffset)).length];`);

  async function toBodyEnd() {
    await session.exec('editor.focus()');
    await session.waitFor('return document.getElementById("editor").contains(document.activeElement)', { timeout: 10000 });
  }

  test('Replace All is one step of undo and redo across the body and the description', async () => {
    await keys('ctrl+r');
    await session.waitFor('return document.activeElement.id === "fr-find"', { timeout: 10000 });
    await typeInto('the');
    await keys('Tab');
    await session.waitFor('return document.activeElement.id === "fr-replace"', { timeout: 10000 });
    await typeInto('THE');
    await clickId('fr-replace-all');
    await session.waitFor('return document.getElementById("fr-status").textContent.startsWith("Replaced")', { timeout: 10000 });
    let now = await state();
    assert.match(now.desc, /THE tools for THE PDF/);
    assert.match(now.body, /Read THE file first, THEn 读取 THE pages/);
    await keys('Escape');
    await toBodyEnd();
    await until(() => title() === '● SKILL.md — PenRook', { what: 'the unsaved mark' });

    await keys('ctrl+z');
    await until(async () => !(await state()).dirty, { what: 'the document clean again after one Ctrl+Z' });
    now = await state();
    assert.equal(now.desc, 'Use the tools for the PDF files.');
    assert.match(now.body, /Read the file first, then 读取 the pages/);
    await until(() => title() === 'SKILL.md — PenRook', { what: 'the title without its mark' });

    await keys('ctrl+y');
    await until(async () => (await state()).desc.includes('THE tools'), { what: 'Ctrl+Y to redo the whole replacement' });
    assert.match((await state()).body, /Read THE file/);
    await keys('ctrl+z');
    await until(async () => !(await state()).dirty, { what: 'clean once more' });
  });

  test('Find marks the matches of a regular expression as it is typed and says when it is invalid', async () => {
    await keys('ctrl+f');
    await session.waitFor('return document.activeElement.id === "fr-find"', { timeout: 10000 });
    await session.exec('const f = document.getElementById("fr-find"); f.select();');
    await clickId('fr-regex');
    await session.exec('document.getElementById("fr-find").focus()');
    await keys('ctrl+a');
    await typeInto('v\\d+');
    const marks = () => session.exec(`const h = CSS.highlights.get('fr-match'); return h ? [...h].map(String) : [];`);
    await until(async () => (await marks()).length === 2, { what: 'the matches marked without Enter' });
    assert.deepEqual(await marks(), ['v2', 'v13']);
    assert.equal((await state()).status, '2 matches');
    await keys('ctrl+a');
    await typeInto('v(');
    await until(async () => (await state()).status.startsWith('Invalid regular expression'), { what: 'the invalid pattern said' });
    assert.deepEqual(await marks(), []);
    await keys('ctrl+a');
    await typeInto('读取');
    await until(async () => (await marks()).length === 2, { what: 'the Chinese query marked' });
    await keys('Escape');
    await session.waitFor('return document.getElementById("fr-dialog").hidden', { timeout: 10000 });
    assert.deepEqual(await marks(), []);
    await session.exec(`const box = document.getElementById('fr-regex');
      box.checked = false; box.dispatchEvent(new Event('change'));`);
  });

  test('the caret keeps its line and character across the tabs on a Chinese and a Latin line', async () => {
    const lines = SKILL.split('\n').slice(5);
    for (const [line, keysToPlace] of [
      ['使用 **PDF** 工具读取文件，然后 extract the text 并保存到 `out.txt` 文件中。', ['End']],
      ['Read the file first, then 读取 the pages one by one.', ['Home', ...Array(9).fill('Right')]],
    ]) {
      await toBodyEnd();
      await session.exec(`const view = editor.wwEditor.view; let at = null;
        view.state.doc.descendants((n, pos) => { if (at === null && n.isTextblock && n.textContent.startsWith(arguments[0])) at = pos + 1; return at === null; });
        view.dispatch(view.state.tr.setSelection(view.state.selection.constructor.create(view.state.doc, at)));`,
      line.replace(/[*`]/g, '').slice(0, 4));
      for (const k of keysToPlace) await keys(k);
      const [text, before] = await until(async () => {
        const c = await richCaret();
        return c[0] && (keysToPlace[0] === 'End' ? c[1] === Array.from(c[0]).length : c[1] === 9) ? c : null;
      }, { what: 'the caret placed by the keys' });
      await clickId('mode-markdown');
      await session.waitFor('return editor.isMarkdownMode()', { timeout: 10000 });
      // The body starts after the block's closing line, with the blank line below it.
      const lineNumber = SKILL.split('\n').indexOf(line) - 3;
      const source = SKILL.split('\n')[lineNumber + 3];
      // The characters before the caret in the source: the text's, with the markup among them.
      let column = 0;
      let seen = 0;
      while (seen < before && column < Array.from(source).length) {
        if (Array.from(source)[column] === Array.from(text)[seen]) seen++;
        column++;
      }
      assert.equal(await session.exec('return cursorPosition()'), `Ln ${lineNumber}, Col ${column + 1}`, line);
      await clickId('mode-wysiwyg');
      await session.waitFor('return !editor.isMarkdownMode()', { timeout: 10000 });
      assert.deepEqual(await richCaret(), [text, before], line);
      assert.ok(lines.includes(line));
    }
  });

  test('the link warning follows the folder: a file made, renamed and deleted there', async () => {
    const warned = () => session.exec(`runSkillChecks();
      return [...document.querySelectorAll('#sc-messages .sc-problem')].some((li) => li.dataset.rule === 'broken-link');`);
    await until(warned, { what: 'the warning for the missing guide' });
    mkdirSync(join(dir, 'references'));
    const guide = join(dir, 'references', 'guide.md');
    writeFileSync(join(dir, 'references', 'draft.md'), '# Guide\n');
    renameSync(join(dir, 'references', 'draft.md'), guide);
    const start = Date.now();
    await until(async () => !(await warned()), { timeout: 5000, what: 'the warning to go' });
    assert.ok(Date.now() - start < 1500, `it went after ${Date.now() - start} ms`);
    rmSync(guide);
    await until(warned, { timeout: 5000, what: 'the warning to come back' });
  });

  test('Compare shows what another program wrote beside the unsaved text; Keep Mine is still there', async () => {
    await toBodyEnd();
    await session.exec('editor.moveCursorToEnd()');
    await keys('Return');
    await type(win, 'mine');
    await session.waitFor('return dirty && editor.getMarkdown().includes("mine")', { timeout: 10000 });
    writeFileSync(file, readFileSync(file, 'utf8').replace('Use the tools', 'Use the new tools'));
    await session.waitFor('return !document.getElementById("disk-bar").hidden', { timeout: 10000 });
    await clickId('disk-compare');
    await session.waitFor('return !document.getElementById("disk-diff").hidden', { timeout: 10000 });
    const cells = (kind) => session.exec(`return [...document.querySelectorAll('#disk-diff-body .' + arguments[0])]
      .map((td) => td.textContent)`, kind);
    assert.ok((await cells('dd-add')).includes('description: Use the new tools for the PDF files.'));
    assert.ok((await cells('dd-del')).some((t) => t.includes('mine')));
    await clickId('disk-diff-unified');
    assert.equal(await session.exec('return !!document.querySelector("#disk-diff-body tr.dd-add")'), true);
    assert.equal(await session.exec('return dirty && editor.getMarkdown().includes("mine")'), true);
    await clickId('disk-keep');
    await session.waitFor('return document.getElementById("disk-bar").hidden && document.getElementById("disk-diff").hidden',
      { timeout: 10000 });
  });
});
