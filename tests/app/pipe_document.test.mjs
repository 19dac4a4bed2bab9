// A pipe handed over by the system as a document (a file:// open request) is refused
// with an error, without blocking the program: the editor window still appears.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchProgram, makeHome, until } from './lib/app.mjs';
import { editorWindow } from './lib/desktop.mjs';

const messageBar = (session) => session.exec(`
  const bar = document.getElementById('message-bar');
  return { shown: !bar.hidden, text: document.getElementById('message-text').textContent };`);

describe('a pipe handed over as a document', () => {
  let home;
  let fifo;
  before(() => {
    home = makeHome();
    fifo = join(home.home, 'pipe.md');
    execFileSync('mkfifo', [fifo]);
  });
  after(() => {
    rmSync(fifo, { force: true });
    home.remove();
  });

  test('is refused with an error and the editor appears', async () => {
    const { session, program } = await launchProgram({ home, args: ['file://' + fifo] });
    try {
      await editorWindow({ program, title: 'Untitled — PenRook' });
      const bar = await until(async () => { const b = await messageBar(session); return b.shown && b; },
        { timeout: 20000, what: 'the error bar' });
      assert.match(bar.text, /^Could not open “pipe\.md”: not a regular file/);
      assert.equal(await session.exec('return currentPath'), null);
    } finally {
      // The document is clean: ending the session closes the window and the program.
      await session.close();
      await program.quit(null);
    }
  });
});
