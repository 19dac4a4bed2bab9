// Where the file dialogs open, as a user meets them: beside the document shown (for
// Open and Save as PDF alike), in the home folder when there is no document, and never
// in the folder the program was started from; and the folder dialog takes a typed path.
// A name typed without a folder is taken from the folder the dialog opened in, so
// where the file lands shows where the dialog stood.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchProgram, makeHome, switchToPage, until } from './lib/app.mjs';
import { editorWindow, keys, requireAtspi, waitTitle } from './lib/desktop.mjs';

describe('file dialogs', () => {
  let home;
  let docs;
  let work;
  let session;
  let program;
  let win;
  let mainHandle;

  before(async () => {
    requireAtspi();
    home = makeHome();
    // The documents live outside both the home folder and the working folder.
    docs = mkdtempSync(join(tmpdir(), 'penrook-docs-'));
    work = join(home.home, 'work');
    mkdirSync(work);
    writeFileSync(join(docs, 'first.md'), '# First\n\nOne.\n');
    writeFileSync(join(docs, 'second.md'), '# Second\n\nTwo.\n');
    ({ session, program } = await launchProgram({ home, cwd: work, args: [join(docs, 'first.md')] }));
    mainHandle = await session.windowHandle();
    win = await editorWindow({ program, title: 'first.md — PenRook' });
  });
  after(async () => {
    try {
      if (program) {
        // Quitting may ask on the editor page, so the session goes back to it first.
        await session.switchTo(mainHandle).catch(() => {});
        await program.quit(win);
      }
    } finally {
      await session?.close();
      home?.remove();
      if (docs) rmSync(docs, { recursive: true, force: true });
    }
  });

  test('Open starts in the folder of the document shown', async () => {
    await keys(win, 'ctrl+o');
    await program.answerDialog('Open', 'second.md', { here: true });
    await waitTitle(win, 'second.md — PenRook');
    assert.equal(await session.exec('return currentPath'), join(docs, 'second.md'));
  });

  test('Save as PDF starts beside the document: Return writes the PDF there', async () => {
    await keys(win, 'ctrl+shift+p');
    await program.answerDialog('Save');
    const pdf = join(docs, 'second.pdf');
    let size = -1;
    await until(() => {
      if (!existsSync(pdf)) return false;
      const now = statSync(pdf).size;
      const stable = now > 0 && now === size;
      size = now;
      return stable;
    }, { timeout: 120000, interval: 1000, what: 'the PDF beside the document' });
    assert.ok(!existsSync(join(work, 'second.pdf')), 'nothing in the working folder');
  });

  test('the settings page\'s folder dialog starts in the home folder and takes a typed folder', async () => {
    const folder = join(home.home, 'My Skills');
    mkdirSync(folder);
    await keys(win, 'ctrl+comma');
    await until(() => program.windows().find((w) => w.name === 'PenRook Settings'),
      { timeout: 30000, what: 'the settings window' });
    await switchToPage(session, 'settings.html');
    await session.click(await session.find('#add-folder'));
    await program.answerDialog('Choose Folder', 'My Skills', { here: true });
    await session.waitFor('return document.querySelectorAll("#sources .source").length === 1', { timeout: 20000 });
    assert.deepEqual(await session.exec('return [...document.querySelectorAll("#sources .path")].map((e) => e.textContent)'),
      [folder]);
  });
});
