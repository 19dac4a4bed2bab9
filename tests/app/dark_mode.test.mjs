// Dark mode across restarts of the built program: the choice made with the toolbar
// button is kept in its own state file beside settings.json and comes back at the next
// start; before any choice the program follows the desktop's dark preference.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileText, launchProgram, makeHome, writtenFile } from './lib/app.mjs';
import { editorWindow } from './lib/desktop.mjs';

// Whether the page and the editor are dark, once the stored choice has been read.
const looks = (session) => session.waitFor(`
  if (!window.__darkRead) {
    window.__darkRead = 'pending';
    window.penrook.invoke('get_ui_state').finally(() => { window.__darkRead = 'done'; });
  }
  if (window.__darkRead !== 'done') return null;
  const ui = document.querySelector('#editor .toastui-editor-defaultUI');
  return { page: document.documentElement.classList.contains('theme-dark'),
    editor: ui.classList.contains('toastui-editor-dark'),
    bar: getComputedStyle(document.getElementById('fm-bar')).backgroundColor,
    desktop: matchMedia('(prefers-color-scheme: dark)').matches };`, { timeout: 20000 });

async function run(home, env, body) {
  const { session, program } = await launchProgram({ home, env });
  try {
    await body(session);
  } finally {
    await program.quit(await editorWindow().catch(() => null));
    await session.close().catch(() => {});
  }
}

describe('dark mode', () => {
  let home;
  let stateFile;
  before(() => {
    home = makeHome();
    stateFile = join(home.config, 'app.penrook.PenRook', 'state.json');
  });
  after(() => home.remove());

  test('is remembered across a restart', async () => {
    let lightBar;
    await run(home, {}, async (session) => {
      const first = await looks(session);
      assert.equal(first.desktop, false, 'the test desktop prefers light');
      assert.deepEqual([first.page, first.editor], [false, false]);
      lightBar = first.bar;
      const since = Date.now() - 2000;
      await session.click(await session.find('#editor .custom-toolbar-btn'));
      assert.equal(String(await writtenFile(stateFile, '{"dark_mode":true}\n', { since })), '{"dark_mode":true}\n');
    });
    await run(home, {}, async (session) => {
      const again = await looks(session);
      assert.deepEqual([again.page, again.editor], [true, true]);
      assert.notEqual(again.bar, lightBar);
      // Back to light is stored the same way; the page tests show a stored light choice
      // applied at start.
      await session.click(await session.find('#editor .custom-toolbar-btn'));
      assert.equal(String(await writtenFile(stateFile, '{"dark_mode":false}\n')), '{"dark_mode":false}\n');
      assert.equal((await looks(session)).bar, lightBar);
    });
    // The choice never touched the settings file.
    assert.equal(existsSync(home.settingsFile), false, fileText(home.settingsFile));
  });

  test("follows the desktop's dark preference until the user chooses", async () => {
    const fresh = makeHome();
    try {
      await run(fresh, { GTK_THEME: 'Adwaita:dark' }, async (session) => {
        const first = await looks(session);
        assert.deepEqual([first.desktop, first.page, first.editor], [true, true, true]);
      });
      assert.equal(existsSync(join(fresh.config, 'app.penrook.PenRook', 'state.json')), false);
    } finally {
      fresh.remove();
    }
  });
});
