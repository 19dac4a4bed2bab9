// Starts the built PenRook as a user would, under the test's private X server and
// with its own HOME and XDG_CONFIG_HOME, driven through WebKitWebDriver.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startSession } from '../../web/lib/webdriver.mjs';

export const BINARY = process.env.PENROOK_BINARY || join(process.cwd(), 'build', 'penrook');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A fresh home folder with an empty configuration folder.
export function makeHome() {
  const home = mkdtempSync(join(tmpdir(), 'penrook-home-'));
  mkdirSync(join(home, '.config'), { recursive: true });
  return {
    home,
    config: join(home, '.config'),
    settingsFile: join(home, '.config', 'app.penrook.PenRook', 'settings.json'),
    skillsDir: join(home, '.claude', 'skills'),
    // The desktop's document portal may still hold a mount below the home folder.
    remove: () => {
      try { execFileSync('fusermount', ['-u', join(home, '.cache', 'doc')], { stdio: 'ignore' }); } catch {}
      try { rmSync(home, { recursive: true, force: true }); } catch {}
    },
  };
}

// Launches PenRook with `args` (after --automation) and waits until the editor page's
// script has run. Returns the WebDriver session on the editor window's page.
export async function launch({ home, args = [], cwd, env = {} } = {}) {
  const session = await startSession({
    binary: BINARY,
    args: ['--automation', ...args],
    env: {
      HOME: home.home,
      XDG_CONFIG_HOME: home.config,
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      ...(cwd ? { PWD: cwd } : {}),
      ...env,
    },
    cwd,
  });
  await session.waitFor('return typeof editor !== "undefined" && !!document.querySelector(".toastui-editor-defaultUI")', { timeout: 60000 });
  return session;
}

// X window ids of PenRook's mapped windows with their geometry and title.
export function xWindows() {
  let ids = [];
  try {
    ids = execFileSync('xdotool', ['search', '--onlyvisible', '--class', 'penrook'], { encoding: 'utf8' })
      .split('\n').filter(Boolean);
  } catch {
    return [];
  }
  const windows = [];
  for (const id of ids) {
    // A window may close between the search and the query: it is simply gone.
    try {
      const geo = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8', stdio: 'pipe' });
      const g = Object.fromEntries(geo.split('\n').filter(Boolean).map((l) => l.split('=')));
      const name = execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8', stdio: 'pipe' }).trim();
      windows.push({ id, name, x: +g.X, y: +g.Y, width: +g.WIDTH, height: +g.HEIGHT });
    } catch {}
  }
  return windows.filter((w) => w.width > 20 && w.height > 20);
}

// Sends keys to the X window, as a person at the keyboard would.
export function xkey(windowId, ...keys) {
  execFileSync('xdotool', ['key', '--window', windowId, '--clearmodifiers', ...keys]);
}

export async function until(fn, { timeout = 15000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

// Calls a native command through the page's real bridge.
export function invoke(session, command, args) {
  return session.execAsync(
    'try { return { ok: await window.penrook.invoke(a[0], a[1]) }; } catch (e) { return { err: String(e) }; }',
    command, args);
}
