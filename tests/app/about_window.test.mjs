// The About window reached through the menu bar with the keyboard, its link handed to
// the desktop's URL opener, and the sliding bar of the splash screen.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { BINARY, launch, makeHome, sleep, switchToPage, until } from './lib/app.mjs';
import {
  chooseByKeyboard, editorWindow, fakeOpener, geometry, keys, requireAtspi, windowPid, xWindows, xdotool,
} from './lib/desktop.mjs';

// The commit that `penrook --version` names, which must be the checkout's when the
// sources are one; it runs without a display.
const ROOT = process.env.PENROOK_ROOT || process.cwd();
function builtFrom() {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const line = execFileSync(BINARY, ['--version'], { encoding: 'utf8', env });
  const m = /^PenRook 0\.0\.1 \(commit ([0-9a-f]{12}|unknown)\)\n$/.exec(line);
  assert.ok(m, line);
  let head = process.env.PENROOK_GIT_COMMIT || null;
  try {
    head = execFileSync('git', ['-C', ROOT, 'rev-parse', '--short=12', 'HEAD'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {}
  if (head) assert.equal(m[1], head, 'the commit of the sources');
  return m[1];
}

describe('About window', () => {
  let home;
  let opener;
  let session;
  let mainHandle;
  let editor;

  before(async () => {
    requireAtspi();
    home = makeHome();
    opener = fakeOpener(home);
    session = await launch({ home, env: opener.env });
    mainHandle = await session.windowHandle();
    editor = await editorWindow();
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  // Walks the editor's menu bar with the keyboard: F10 opens the first menu (PenRook),
  // Left wraps round to the last one (Help); About PenRook heads both.
  function chooseAbout(from) {
    return chooseByKeyboard(windowPid(editor.id), editor, [from, 'About PenRook'], {
      backwards: from === 'Help',
      opened: async () => {
        // The open menu is a small window of its own, under its title in the bar.
        const popup = await until(() => xWindows().find((w) => w.id !== editor.id && w.height < 200 && w.y > editor.y),
          { timeout: 10000, what: `the ${from} menu` });
        if (from === 'Help') assert.ok(popup.x > editor.x + 150, `the Help menu stands at the right (${popup.x})`);
        else assert.equal(popup.x, editor.x, 'the PenRook menu stands at the left');
      },
    });
  }

  const aboutWindows = () => xWindows().filter((w) => w.name === 'About PenRook');
  const aboutPage = () => switchToPage(session, 'about.html');

  test('PenRook → About PenRook opens a fixed 380 × 480 window with the version, date and commit', async () => {
    await chooseAbout('PenRook');
    const win = await until(() => aboutWindows()[0], { timeout: 30000, what: 'the About window' });
    assert.deepEqual(geometry(win.id), { width: 380, height: 480 });
    // Fixed size: the window asks the window manager for equal minimum and maximum.
    // (Under the bare test server there is no window manager to hold it to that.)
    const hints = execFileSync('xprop', ['-id', win.id, 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
    assert.match(hints, /minimum size: 380 by 480/);
    assert.match(hints, /maximum size: 380 by 480/);

    await aboutPage();
    assert.deepEqual(await session.exec(`return {
      version: document.getElementById('version').textContent,
      date: document.getElementById('date').textContent,
      commit: document.getElementById('commit').textContent,
      link: document.getElementById('site').textContent,
      name: document.querySelector('.name').textContent,
    }`), { version: '0.0.1', date: '2026-07-09', commit: builtFrom(), link: 'penrook.app', name: 'PenRook' });
    assert.equal(await session.exec('return document.querySelector("img.icon").naturalWidth > 0'), true,
      'the icon loads from the app scheme');
  });

  test('the link goes to the URL opener and the page stays where it is', async () => {
    await aboutPage();
    const href = await session.exec('return location.href');
    await session.click(await session.find('#site'));
    const calls = await until(() => (opener.calls().length ? opener.calls() : null),
      { timeout: 20000, what: 'the URL opener to be started' });
    assert.deepEqual(calls, ['[https://penrook.app]']);
    assert.equal(await session.exec('return location.href'), href);
    assert.equal(await session.exec('return history.length'), 1);
    assert.equal((await session.windowHandles()).length, 2, 'no new window');
  });

  test('Help → About PenRook brings the open window forward instead of opening another', async () => {
    await aboutPage();
    await session.exec('window.__sameAboutPage = true');
    const open = aboutWindows()[0];
    await chooseAbout('Help');
    await until(() => xdotool('getwindowfocus') === open.id, { timeout: 10000, what: 'the About window to take the focus' });
    await sleep(1000); // nothing shows that no second window is coming: give one time to map
    assert.equal(aboutWindows().length, 1);
    assert.equal((await session.windowHandles()).length, 2);
    await aboutPage();
    assert.equal(await session.exec('return window.__sameAboutPage === true'), true, 'the page was not loaded again');

    // Once closed (Close Window, Ctrl+W), the next choice opens a fresh window.
    await session.switchTo(mainHandle);
    await keys(aboutWindows()[0], 'ctrl+w');
    await until(() => aboutWindows().length === 0, { timeout: 15000, what: 'the About window to close' });
    await until(async () => (await session.windowHandles()).length === 1, { timeout: 15000, what: 'the page to go' });
    await chooseAbout('Help');
    const win = await until(() => aboutWindows()[0], { timeout: 30000, what: 'a new About window' });
    assert.deepEqual(geometry(win.id), { width: 380, height: 480 });
    await aboutPage();
    assert.equal(await session.exec('return window.__sameAboutPage'), null);
    assert.equal(await session.exec('return document.getElementById("version").textContent'), '0.0.1');
  });
});

// Where the bar's track (#D9F99D) and its sliding segment (#65A30D) stand in a raw
// RGB image of the splash window: the rows that hold the track, and the columns of
// the segment within them. The icon uses the segment's colour too, but never the track's.
function barSignature(rgb, width, height) {
  const near = (i, r, g, b) => Math.abs(rgb[i] - r) < 28 && Math.abs(rgb[i + 1] - g) < 28 && Math.abs(rgb[i + 2] - b) < 28;
  const segment = new Set();
  let rows = 0;
  for (let y = 0; y < height; y++) {
    let track = 0;
    const seg = [];
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 3;
      if (near(i, 0xd9, 0xf9, 0x9d)) track++;
      else if (near(i, 0x65, 0xa3, 0x0d)) seg.push(x);
    }
    if (track + seg.length >= 100 && track >= 20) {
      rows++;
      for (const x of seg) segment.add(x);
    }
  }
  if (!rows) return null;
  const xs = [...segment].sort((a, b) => a - b);
  return xs.length ? `${xs[0]}-${xs[xs.length - 1]}` : 'hidden';
}

// The splash window's own paint, apart from its content: the pixel of each corner and
// one at the middle of its top edge. The tests' X server runs no compositor, so the
// window falls back to square corners of the tint (#F7FEE7) and shows the tint there
// from its first frame on; the toolkit's grey or the web view's white would be a box
// the page has not yet painted over. A frame that is all black has not been drawn by
// anyone yet and is left out.
function backdropSpots(rgb, width, height) {
  const at = (x, y) => rgb.subarray((y * width + x) * 3, (y * width + x) * 3 + 3).toString('hex');
  const spots = [at(0, 0), at(width - 1, 0), at(0, height - 1), at(width - 1, height - 1), at(width >> 1, 0)];
  return spots.every((p) => p === '000000') ? null : spots.join(' ');
}

describe('splash screen', () => {
  let home;
  before(() => { home = makeHome(); });
  after(() => home.remove());

  test('its bar slides while the program starts, on the tint from the first frame', async () => {
    // The splash stands for about three seconds and paints only some of them on a busy
    // machine: its picture is taken again and again until the segment has been seen in
    // two places, or the splash has gone.
    const seen = [];
    const backdrops = [];
    const sessionPromise = launch({ home });
    sessionPromise.catch(() => {});
    try {
      const splash = await until(() => xWindows().find((w) => w.width === 440 && w.height === 320),
        { timeout: 60000, interval: 50, what: 'the splash screen' });
      // A splash that never went and never moved would hold the loop: a minute is plenty.
      const end = Date.now() + 60000;
      while (new Set(seen).size < 2 && Date.now() < end) {
        let raw;
        try {
          raw = execFileSync('import', ['-window', splash.id, '-depth', '8', 'rgb:-'],
            { maxBuffer: 1 << 24, timeout: 8000, killSignal: 'SIGKILL', stdio: ['ignore', 'pipe', 'ignore'] });
        } catch {
          break; // the window has gone
        }
        if (raw.length !== 440 * 320 * 3) break;
        const spots = backdropSpots(raw, 440, 320);
        if (spots) backdrops.push(spots);
        const signature = barSignature(raw, 440, 320);
        if (signature) seen.push(signature);
      }
    } finally {
      let timer;
      const started = await Promise.race([sessionPromise,
        new Promise((resolve) => { timer = setTimeout(resolve, 120000, null); })]);
      clearTimeout(timer);
      if (started) {
        await started.close();
      } else {
        // A program that never became ready: its driver (and the program under it) is
        // ended, or the test runner would wait on them for good.
        try { execFileSync('pkill', ['-KILL', '-P', String(process.pid)]); } catch { /* none left */ }
      }
    }
    assert.ok(seen.length >= 2, `the bar was caught on screen at least twice (${seen.join(', ')})`);
    // A segment that stood still would show in one place every time (or, with no
    // animation at all, always at the track's left end).
    assert.ok(new Set(seen).size >= 2, `the segment stands in different places: ${seen.join(', ')}`);
    assert.deepEqual([...new Set(backdrops)], [Array(5).fill('f7fee7').join(' ')], 'the tint in every frame caught');
  });
});
