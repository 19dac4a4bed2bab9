// Edits inside a list, a table and a folded description of a real-shaped skill, made
// with real key presses in the running program and saved with Ctrl+S: `diff` shows the
// lines the user touched and no other, and the description reads back, to the yaml
// package and to the catalogue's reader, as the old value with the typed text after
// it, still written as a folded block.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, utimesSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import YAML from 'yaml';
import { inEditor, inField, invoke, launchProgram, makeHome, until } from './lib/app.mjs';
import { editorWindow, keys, typeText, waitTitle } from './lib/desktop.mjs';

const FIXTURE = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'review-checklist-skill.md');
const ORIGINAL = readFileSync(FIXTURE, 'utf8');
const FOLDED = 'Reviews a pull request against the team checklist. Use when the user asks for a review.';

// diff's normal output: the change commands and the lines they take and give.
function diff(a, b) {
  try {
    execFileSync('diff', [a, b], { encoding: 'utf8' });
    return '';
  } catch (e) {
    if (e.status !== 1) throw e;
    return e.stdout;
  }
}

describe('edits inside blocks of a real-shaped skill, with real keys', () => {
  let home;
  let session;
  let program;
  let win;
  let folder;
  let path;

  before(async () => {
    home = makeHome();
    folder = join(home.home, 'skills', 'review-checklist');
    mkdirSync(folder, { recursive: true });
    path = join(folder, 'SKILL.md');
    ({ session, program } = await launchProgram({ home, cwd: folder }));
    win = await editorWindow({ program });
  });
  after(async () => {
    try {
      if (program) await program.quit(win);
    } finally {
      await session?.close();
      home?.remove();
    }
  });

  // A fresh copy of the skill, opened, with its old mtime so a write shows.
  const openCopy = async () => {
    copyFileSync(FIXTURE, path);
    const past = Date.now() - 3600 * 1000;
    utimesSync(path, new Date(past), new Date(past));
    await session.execAsync('await openPath(arguments[0]);', path);
    await waitTitle(win, 'SKILL.md — PenRook');
    return past;
  };
  // Clicks the rich tab's element that holds exactly `text` (a list item's or a
  // cell's), and puts the caret at its end.
  const clickOn = async (text) => {
    const selector = await session.exec(`
      const root = document.querySelector('.toastui-editor-ww-container .ProseMirror');
      const el = [...root.querySelectorAll('p, td, th')].find((e) => e.textContent === arguments[0]);
      if (!el) return null;
      el.scrollIntoView({ block: 'center' });
      const path = [];
      for (let e = el; e !== root; e = e.parentElement) {
        path.unshift(':nth-child(' + ([...e.parentElement.children].indexOf(e) + 1) + ')');
      }
      return '.toastui-editor-ww-container .ProseMirror > ' + path.join(' > ');`, text);
    assert.ok(selector, `the rich tab shows ${text}`);
    await session.click(await session.find(selector));
    await keys(win, 'End');
  };
  const saveAndDiff = async (past) => {
    await waitTitle(win, '● SKILL.md — PenRook');
    await keys(win, 'ctrl+s');
    await until(() => readFileSync(path, 'utf8') !== ORIGINAL, { timeout: 20000, what: 'the save' });
    await waitTitle(win, 'SKILL.md — PenRook');
    assert.ok(past < Date.now());
    return diff(FIXTURE, path);
  };

  test('Return, a few words and Tab in a - list add one nested line in the siblings\' style', async () => {
    const past = await openCopy();
    await clickOn('Run the tests locally.');
    await keys(win, 'Return');
    await typeText(win, 'Note the flaky ones', inEditor(session, 'Note the flaky ones'));
    await keys(win, 'Tab');
    await until(() => session.exec(`return [...document.querySelectorAll('.ProseMirror li li')]
      .some((li) => li.textContent === 'Note the flaky ones');`), { timeout: 15000, what: 'the nested item' });
    const line = ORIGINAL.split('\n').indexOf('- Run the tests locally.') + 1;
    assert.equal(await saveAndDiff(past), `${line}a${line + 1}\n>   - Note the flaky ones\n`);
  });

  test('a word typed in a table cell changes that row alone; the separator row stays', async () => {
    const past = await openCopy();
    await clickOn('a nit, optional');
    await typeText(win, ' indeed', inEditor(session, 'optional indeed'));
    const line = ORIGINAL.split('\n').indexOf('| low  | a nit, optional |') + 1;
    assert.equal(await saveAndDiff(past),
      `${line}c${line}\n< | low  | a nit, optional |\n---\n> | low  | a nit, optional indeed |\n`);
  });

  test('text typed after Ctrl+End in a folded description joins the value; the block stays folded', async () => {
    const past = await openCopy();
    assert.equal(await session.exec(`return document.getElementById('fm-desc').value;`), FOLDED);
    await session.click(await session.find('#fm-desc'));
    await keys(win, 'ctrl+End');
    await typeText(win, ' Use it before merging.', inField(session, 'fm-desc', 'before merging.'));
    const expected = `${FOLDED} Use it before merging.`;
    assert.equal(await session.exec(`return document.getElementById('fm-desc').value;`), expected);
    assert.equal(await saveAndDiff(past), '3c3\n< description: >\n---\n> description: >-\n'
      + '5c5\n<   Use when the user asks for a review.\n---\n>   Use when the user asks for a review. Use it before merging.\n');
    const block = /^---\n([\s\S]*?)\n---\n/.exec(readFileSync(path, 'utf8'))[1];
    assert.equal(YAML.parse(block, { schema: 'failsafe' }).description, expected);
    const { ok } = await invoke(session, 'scan_skills', { roots: [folder] });
    assert.equal(ok.length, 1);
    assert.equal(ok[0].description, expected);
  });
});
