// A user who chose dark never sees a light frame: the splash screen, the editor window
// and the settings window are each dark from the first picture the X server has of
// them, read over and over from the moment each maps. With light chosen the same
// reading sees light windows, so a dark result is the program's and not the reading's.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { launchProgram, makeHome, sleep, switchToPage, until, xWindows } from './lib/app.mjs';
import { editorWindow, keys, watchFirstFrames } from './lib/desktop.mjs';

// Mean brightness from 0 (black) to 1 (white). A window that has not drawn yet shows
// what lay under it (the bare X screen is a black and white weave, 0.5), so only a
// frame brighter than that is light; the program's pages are near 0.1 dark and 0.9 light.
const LIGHT = 0.55;
const SECONDS_READ = 4;

// Starts PenRook with `dark_mode` stored, opens the settings window from the editor and
// gives back the frames of the three windows.
async function firstFrames(darkMode) {
  const home = makeHome();
  const folder = join(home.config, 'app.penrook.PenRook');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'state.json'), JSON.stringify({ dark_mode: darkMode }));
  const watch = watchFirstFrames({ seconds: SECONDS_READ });
  let program;
  let session;
  try {
    ({ session, program } = await launchProgram({ home }));
    const editor = await editorWindow();
    await keys(editor, 'ctrl+comma');
    const settings = await until(() => xWindows().find((w) => w.name === 'PenRook Settings'),
      { timeout: 30000, what: 'the settings window' });
    await switchToPage(session, 'settings.html');
    // Each window is read for its first seconds; the settings window mapped last.
    await sleep(SECONDS_READ * 1000 + 500);
    const frames = await watch.stop();
    return { editor: frames[editor.id], settings: frames[settings.id], all: frames };
  } finally {
    await watch.stop().catch(() => {});
    if (program) await program.quit(await editorWindow().catch(() => null));
    await session?.close().catch(() => {});
    home.remove();
  }
}

const describeFrames = (frames) => frames.map((f) => `${f.ms}ms:${f.mean}`).join(' ');

describe('the first frames of every window', () => {
  test('are dark with dark mode saved, from the splash to the settings window', async () => {
    const { editor, settings, all } = await firstFrames(true);
    for (const [name, frames] of [['editor', editor], ['settings', settings]]) {
      // Read from its mapping on, for the whole time, often enough to catch a flash.
      assert.ok(frames && frames.length >= 20, `${name}: ${frames?.length} frames`);
      assert.ok(frames.at(-1).ms >= (SECONDS_READ - 0.5) * 1000, `${name}: ${describeFrames(frames)}`);
    }
    // The splash screen and any window that came and went are held to the same.
    const windows = Object.values(all);
    assert.ok(windows.length >= 3, `${windows.length} windows read`);
    for (const frames of windows) {
      const light = frames.filter((f) => f.mean >= LIGHT);
      assert.deepEqual(light, [], `a light frame among ${describeFrames(frames)}`);
      assert.ok(frames.at(-1).mean < 0.3, `settled dark: ${describeFrames(frames.slice(-3))}`);
    }
  });

  test('are light with light mode saved', async () => {
    const { editor, settings, all } = await firstFrames(false);
    assert.ok(Object.keys(all).length >= 3, `${Object.keys(all).length} windows read`);
    for (const frames of [editor, settings]) {
      assert.ok(frames.length >= 20);
      assert.ok(frames.at(-1).mean > 0.75, `settled light: ${describeFrames(frames.slice(-3))}`);
    }
  });
});
