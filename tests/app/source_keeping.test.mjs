// A one-word edit in the rich tab of a long skill file, typed with real keys and saved
// with Ctrl+S, changes that paragraph's line and nothing else in the file; and undo
// stays within the document it was made in.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, utimesSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { inEditor, launchProgram, makeHome, writtenFile } from './lib/app.mjs';
import { editorWindow, keys, typeText, waitTitle } from './lib/desktop.mjs';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), 'fixtures');
const ORIGINAL = readFileSync(join(FIXTURES, 'incident-review-skill.md'), 'utf8');
const PARAGRAPH = 'Write the recovery section from the evidence you have; quote logs in code blocks.';
const TYPED = ' Checked twice.';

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

describe('saving a long skill after a one-word edit', () => {
  let home;
  let session;
  let program;
  let win;
  let path;

  before(async () => {
    home = makeHome();
    const folder = join(home.home, 'skills', 'incident-review');
    mkdirSync(folder, { recursive: true });
    path = join(folder, 'SKILL.md');
    writeFileSync(path, ORIGINAL);
    ({ session, program } = await launchProgram({ home, cwd: folder, args: [path] }));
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

  test('diff shows only the edited paragraph', async () => {
    await waitTitle(win, 'SKILL.md — PenRook');
    const child = await session.exec(`const blocks = [...document.querySelectorAll(
      '.toastui-editor-ww-container .ProseMirror > *')];
      const at = blocks.findIndex((el) => el.textContent === arguments[0]);
      if (at >= 0) blocks[at].scrollIntoView({ block: 'center' });
      return at + 1;`, PARAGRAPH);
    assert.ok(child > 0, 'the paragraph is shown');
    await session.click(await session.find(`.toastui-editor-ww-container .ProseMirror > :nth-child(${child})`));
    await keys(win, 'End');
    await typeText(win, TYPED, inEditor(session, PARAGRAPH + TYPED));
    await waitTitle(win, '● SKILL.md — PenRook');

    const past = Date.now() - 3600 * 1000;
    utimesSync(path, new Date(past), new Date(past));
    await keys(win, 'ctrl+s');
    const expected = ORIGINAL.replace(PARAGRAPH, PARAGRAPH + TYPED);
    const saved = await writtenFile(path, expected, { since: past });
    await waitTitle(win, 'SKILL.md — PenRook');

    const before = join(home.home, 'before.md');
    writeFileSync(before, ORIGINAL);
    const line = ORIGINAL.split('\n').indexOf(PARAGRAPH) + 1;
    assert.equal(diff(before, path), `${line}c${line}\n< ${PARAGRAPH}\n---\n> ${PARAGRAPH}${TYPED}\n`);
    assert.equal(saved.toString('utf8'), expected);
  });

  test('Ctrl+Z right after opening another file leaves it as read; later it undoes only its own edit', async () => {
    const other = join(home.home, 'other.md');
    const text = '# Other notes\n\nThe second file.\n';
    writeFileSync(other, text);
    await program.open(win, other);
    const markdown = () => session.exec('return editor.getMarkdown();');
    await session.click(await session.find('.toastui-editor-ww-container .ProseMirror > p'));
    await keys(win, 'End');
    // Each check waits for text typed after the key presses: keys reach the page in
    // the order pressed, so by then the undo before them has been handled.
    await keys(win, 'ctrl+z');
    await typeText(win, ' Typed here.', inEditor(session, 'The second file. Typed here.'));
    assert.equal(await markdown(), text.replace('file.', 'file. Typed here.'), 'the first undo changed nothing');
    await keys(win, 'ctrl+z');
    await session.waitFor('return !editor.getMarkdown().includes("Typed here")', { timeout: 15000 });
    assert.equal(await markdown(), text);
    await keys(win, 'ctrl+z');
    await typeText(win, ' Again.', inEditor(session, 'The second file. Again.'));
    assert.equal(await markdown(), text.replace('file.', 'file. Again.'), 'nothing of the file before it comes back');
  });
});
