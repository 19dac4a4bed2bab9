// Start-up as a user meets it: splash first, the editor window about three seconds
// later, documents handed over on the command line, and the end with the last window.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { invoke, launch, makeHome, sleep, until } from './lib/app.mjs';
import { editorWindow, keys, windowPid, xWindows, xdotool } from './lib/desktop.mjs';

describe('start-up', () => {
  let home;
  before(() => { home = makeHome(); });
  after(() => home.remove());

  test('splash screen first, then the editor window with an untitled document', async () => {
    const started = Date.now();
    const sessionPromise = launch({ home });
    const splash = await until(() => xWindows().find((w) => w.width === 440 && w.height === 320),
      { timeout: 60000, interval: 50, what: 'the splash screen' });
    const screen = xdotool('getdisplaygeometry').split(' ').map(Number);
    assert.equal(splash.x, (screen[0] - 440) / 2, 'splash centred horizontally');
    assert.equal(splash.y, (screen[1] - 320) / 2, 'splash centred vertically');
    // Undecorated: the window asks the window manager for no decorations.
    const hints = execFileSync('xprop', ['-id', splash.id, '_MOTIF_WM_HINTS'], { encoding: 'utf8' });
    assert.match(hints, /0x2, 0x0, 0x0/);
    assert.ok(!xWindows().some((w) => w.width === 1100), 'editor window hidden behind the splash');

    const session = await sessionPromise;
    try {
      const main = await until(() => xWindows().find((w) => w.name === 'Untitled — PenRook'),
        { timeout: 30000, what: 'the editor window' });
      assert.ok(Date.now() - started >= 3000, 'editor window revealed after the delay');
      assert.ok(!xWindows().some((w) => w.width === 440 && w.height === 320), 'splash closed');
      assert.ok(main.width >= 1100 && main.height >= 760);
      assert.equal(await session.title(), 'Untitled — PenRook');
      assert.equal(await session.exec('return document.querySelector(".wordcount-toolbar-item").textContent'), '4 words');
      assert.equal(await session.exec('return document.querySelectorAll(".toastui-editor-toolbar-icons").length > 10'), true);
      // The pages' chosen faces come first, on the page and in the editor's text.
      const fonts = await session.exec(`return [document.body, document.querySelector('.toastui-editor-contents')]
        .map((el) => getComputedStyle(el).fontFamily);`);
      for (const family of fonts) assert.match(family, /^"?DejaVu Sans"?, "?WenQuanYi Micro Hei"?,/);
      // Chinese text: each character counts as a word, and a font that draws it is there.
      const chinese = join(home.home, '中文.md');
      writeFileSync(chinese, '我们今天写技能。\n');
      await session.execAsync('await openPath(arguments[0]);', chinese);
      await session.waitFor(`return document.querySelector('.wordcount-toolbar-item').textContent === '7 words';`,
        { timeout: 10000 });
      // The face chosen for it is installed and has every one of its characters.
      const faces = execFileSync('fc-list', [':charset=6211 4eec 4eca 5929 5199 6280 80fd 3002', 'family'], { encoding: 'utf8' });
      assert.match(faces, /WenQuanYi Micro Hei/);
    } finally {
      await session.close();
    }
  });

  test('closing the last window ends the program', async () => {
    const session = await launch({ home });
    const main = await editorWindow();
    const pid = windowPid(main.id);
    // Close it as a person does (Ctrl+W), not by destroying the X window from outside.
    await keys(main, 'ctrl+w');
    await until(() => { try { process.kill(pid, 0); return false; } catch { return true; } },
      { timeout: 15000, what: 'the process to end' });
    await session.close();
  });
});

describe('bad input', () => {
  let home;
  before(() => { home = makeHome(); });
  after(() => home.remove());

  test('malformed bridge messages, unknown commands and missing pages are answered, never fatal', async () => {
    const session = await launch({ home });
    try {
      const replies = await session.execAsync(`
        const post = (m) => window.webkit.messageHandlers.penrook.postMessage(m)
          .then((t) => JSON.parse(t), (e) => ({ rejected: String(e) }));
        return [await post(42), await post({ name: 'invoke' }), await post({ name: 'nonsense' }),
                await post({ name: 'invoke', command: 'read_file', args: '{"path": ' })];`);
      for (const r of replies) assert.ok('err' in r, JSON.stringify(r));
      assert.deepEqual(replies.slice(0, 3).map((r) => r.err),
        ['malformed bridge message', 'malformed bridge message', "unknown bridge request 'nonsense'"]);
      assert.match(replies[3].err, /read_file/);
      assert.deepEqual(await invoke(session, 'no_such_command', {}), { err: "unknown command 'no_such_command'" });

      const status = await session.execAsync(
        "const r = await fetch('penrook://app/missing-page.html'); return [r.status, await r.text()];");
      assert.equal(status[0], 404);
      // The program is still there and still answers.
      assert.deepEqual(await invoke(session, 'take_pending_file'), { ok: null });
    } finally {
      await session.close();
    }
  });
});

describe('documents handed over at launch', () => {
  let home;
  let dir;
  before(() => {
    home = makeHome();
    dir = join(home.home, 'docs');
    mkdirSync(join(dir, 'folder'), { recursive: true });
    writeFileSync(join(dir, 'first.md'), '# First\n');
    writeFileSync(join(dir, 'second.md'), '# Second\n');
    writeFileSync(join(dir, 'Über straße.md'), '# Umlaut\n');
  });
  after(() => home.remove());

  test('the first existing file on the command line, exactly as typed', async () => {
    const session = await launch({
      home, cwd: dir, args: ['--verbose', 'folder', 'missing.md', 'first.md', 'second.md'],
    });
    try {
      await session.waitFor('return currentPath !== null', { timeout: 20000 });
      assert.equal(await session.exec('return currentPath'), 'first.md');
      assert.equal(await session.exec('return editor.getMarkdown().trim()'), '# First');
      assert.deepEqual(await invoke(session, 'take_pending_file'), { ok: null });
    } finally {
      await session.close();
    }
  });

  test('file URLs: both announced, the last one kept for the page', async () => {
    const second = 'file://' + encodeURI(join(dir, 'Über straße.md'));
    const session = await launch({ home, args: ['file://localhost' + join(dir, 'first.md'), second] });
    try {
      await session.waitFor('return currentPath !== null', { timeout: 20000 });
      assert.equal(await session.exec('return currentPath'), join(dir, 'Über straße.md'));
      assert.deepEqual(await invoke(session, 'take_pending_file'), { ok: null });
    } finally {
      await session.close();
    }
  });

  test('URLs of another scheme or host change nothing', async () => {
    const session = await launch({
      home, args: ['https://penrook.app/x.md', 'file://elsewhere' + join(dir, 'first.md')],
    });
    try {
      await sleep(1500); // nothing shows that no file is coming: give one the time it takes to open
      assert.equal(await session.exec('return currentPath'), null);
      assert.deepEqual(await invoke(session, 'take_pending_file'), { ok: null });
    } finally {
      await session.close();
    }
  });
});
