// A user who chose dark never sees a light frame: the splash screen, the editor window
// and the settings window are each dark from the first picture the X server has of
// them, read over and over from the moment each maps.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { launchProgram, makeHome, sleep, switchToPage, until, xWindows } from './lib/app.mjs';
import { editorWindow, keys, watchFirstFrames } from './lib/desktop.mjs';

// Mean brightness from 0 (black) to 1 (white). A window that has not drawn yet reads
// black; the program's windows read about 0.2 dark and above 0.9 light.
const LIGHT = 0.5;
const SECONDS_READ = 4;

// Starts PenRook with `dark_mode` stored (null: no choice yet) under the environment
// `env`, opens the settings window from the editor and gives back the frames of the
// three windows, by name.
async function firstFrames(darkMode, env) {
  const home = makeHome();
  const folder = join(home.config, 'app.penrook.PenRook');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'state.json'), JSON.stringify({ dark_mode: darkMode }));
  const watch = watchFirstFrames({ seconds: SECONDS_READ });
  let program;
  let session;
  try {
    ({ session, program } = await launchProgram({ home, env }));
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

// The splash screen, the editor and the settings window were each read, over and over.
function assertReadWhole(windows) {
  assert.equal(Object.keys(windows).length, 3, Object.keys(windows).join(', '));
  for (const name of ['editor', 'settings']) {
    const frames = windows[name] || [];
    assert.ok(frames.length >= 10, `${name}: ${describeFrames(frames)}`);
  }
}

// A light run shows that the reading sees light where there is light, so that a dark
// result is the program's and not the reading's.
const runs = [
  ['dark mode saved', true, {}, 'dark'],
  ['no choice saved on a dark desktop', null, { GTK_THEME: 'Adwaita:dark' }, 'dark'],
  ['light mode saved', false, {}, 'light'],
];

describe('the first frames of the splash screen, the editor and the settings window', () => {
  for (const [what, stored, env, look] of runs) {
    test(`are all ${look} with ${what}`, async () => {
      const windows = await firstFrames(stored, env);
      assertReadWhole(windows);
      const all = Object.entries(windows).map(([name, f]) => `${name}: ${describeFrames(f)}`).join('\n');
      if (look === 'dark') {
        const light = Object.fromEntries(Object.entries(windows).map(([name, f]) => [name, f.filter((x) => x.mean >= LIGHT).length]));
        assert.ok(Object.values(light).every((n) => n === 0), `light frames: ${JSON.stringify(light)}\n${all}`);
      }
      for (const [name, frames] of Object.entries(windows)) {
        const last = frames.at(-1).mean;
        assert.ok(look === 'dark' ? last < 0.3 : last > 0.75, `${name} settles ${look}: ${describeFrames(frames.slice(-3))}`);
      }
    });
  }
});
