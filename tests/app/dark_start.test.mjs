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
    // Each window is read alone for its first seconds: the X server keeps no picture of
    // the part of a window that another one covers.
    const editor = await editorWindow();
    await sleep(SECONDS_READ * 1000 + 500);
    await keys(editor, 'ctrl+comma');
    const settings = await until(() => xWindows().find((w) => w.name === 'PenRook Settings'),
      { timeout: 30000, what: 'the settings window' });
    await switchToPage(session, 'settings.html');
    await sleep(SECONDS_READ * 1000 + 500);
    const frames = await watch.stop();
    // Named for the messages: the two the test opened, the others by their size.
    const name = (id, f) => (id === editor.id ? 'editor' : id === settings.id ? 'settings' : `${f[0].width}×${f[0].height}`);
    return Object.fromEntries(Object.entries(frames).map(([id, f]) => [name(id, f), f]));
  } finally {
    await watch.stop().catch(() => {});
    if (program) await program.quit(await editorWindow().catch(() => null));
    await session?.close().catch(() => {});
    home.remove();
  }
}

const describeFrames = (frames) => frames.map((f) => `${f.ms}ms:${f.mean}`).join(' ');

// The editor and the settings window were read from their mapping on, for the whole
// time, often enough to catch a flash; the splash screen was read too.
function assertReadWhole(windows) {
  assert.equal(Object.keys(windows).length, 3, Object.keys(windows).join(', '));
  for (const name of ['editor', 'settings']) {
    const frames = windows[name] || [];
    assert.ok(frames.length >= 20 && frames.at(-1).ms >= (SECONDS_READ - 0.5) * 1000, `${name}: ${describeFrames(frames)}`);
  }
}

describe('the first frames of every window', () => {
  test('are dark with dark mode saved: the splash screen, the editor and the settings window', async () => {
    const windows = await firstFrames(true);
    assertReadWhole(windows);
    const light = Object.fromEntries(Object.entries(windows).map(([name, f]) => [name, f.filter((x) => x.mean >= LIGHT).length]));
    assert.ok(Object.values(light).every((n) => n === 0), `light frames: ${JSON.stringify(light)}\n${
      Object.entries(windows).map(([name, f]) => `${name}: ${describeFrames(f)}`).join('\n')}`);
    for (const [name, frames] of Object.entries(windows)) {
      assert.ok(frames.at(-1).mean < 0.3, `${name} settles dark: ${describeFrames(frames.slice(-3))}`);
    }
  });

  test('are light with light mode saved, so the reading sees light where there is light', async () => {
    const windows = await firstFrames(false);
    assertReadWhole(windows);
    for (const [name, frames] of Object.entries(windows)) {
      assert.ok(frames.at(-1).mean > 0.75, `${name} settles light: ${describeFrames(frames.slice(-3))}`);
    }
  });
});
