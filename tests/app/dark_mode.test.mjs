// Dark mode across restarts of the built program: the choice made with the toolbar
// button is kept in its own state file beside settings.json and comes back at the next
// start; before any choice the program follows the desktop's dark preference. GTK's own
// menu bar follows the choice as well.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileText, launchProgram, makeHome, switchToPage, until, writtenFile } from './lib/app.mjs';
import { editorWindow, keys } from './lib/desktop.mjs';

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

// The mean brightness (0 black to 1 white) of the top rows of the editor window, where
// GTK draws the menu bar, from a picture of the window taken on the X server.
function menuBarBrightness(win) {
  const dir = mkdtempSync(join(tmpdir(), 'penrook-bar-'));
  try {
    const file = join(dir, 'window.png');
    execFileSync('import', ['-window', win.id, `png:${file}`], { timeout: 20000, stdio: 'ignore' });
    return Number(execFileSync('convert', [file, '-crop', `${win.width}x16+0+4`, '+repage', '-colorspace', 'gray',
      '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' }));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
const barTurns = (win, dark) => until(() => {
  const b = menuBarBrightness(win);
  return (dark ? b < 0.4 : b > 0.6) && b;
}, { timeout: 20000, what: `a ${dark ? 'dark' : 'light'} menu bar` });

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

  test('takes GTK\'s menu bar along, on a click and from the stored choice at start', async () => {
    const fresh = makeHome();
    try {
      await run(fresh, {}, async (session) => {
        assert.equal((await looks(session)).page, false);
        const win = await editorWindow();
        await barTurns(win, false);
        await session.click(await session.find('#editor .custom-toolbar-btn'));
        assert.equal((await looks(session)).page, true);
        await barTurns(win, true);
      });
      await run(fresh, {}, async (session) => {
        assert.equal((await looks(session)).page, true);
        const win = await editorWindow();
        await barTurns(win, true);
        await session.click(await session.find('#editor .custom-toolbar-btn'));
        await barTurns(win, false);
      });
    } finally {
      fresh.remove();
    }
  });

  test('the open settings window follows each toggle in the editor', async () => {
    const fresh = makeHome();
    try {
      await run(fresh, {}, async (session) => {
        const editorHandle = await session.windowHandle();
        await keys(await editorWindow(), 'ctrl+comma');
        const settingsHandle = await switchToPage(session, 'settings.html');
        const settingsDark = () => session.exec(`return document.documentElement.classList.contains('theme-dark');`);
        assert.equal(await settingsDark(), false);
        for (const dark of [true, false]) {
          await session.switchTo(editorHandle);
          await session.exec('toggleDarkMode();');
          await session.switchTo(settingsHandle);
          await until(async () => (await settingsDark()) === dark, { timeout: 10000, what: `the settings page ${dark ? 'dark' : 'light'}` });
        }
        await session.switchTo(editorHandle);
      });
    } finally {
      fresh.remove();
    }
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
