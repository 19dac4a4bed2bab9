// Starts the built PenRook as a user would, under the test's private X server and
// with its own HOME and XDG_CONFIG_HOME, driven through WebKitWebDriver; and what the
// tests read back from it: its pages, its native commands, the files it writes.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startSession } from '../../web/lib/webdriver.mjs';
import { sleep, until } from '../../web/lib/wait.mjs';

import { Program } from './desktop.mjs';

export { sleep, until };
export { xWindows } from './desktop.mjs';

export const BINARY = process.env.PENROOK_BINARY || join(process.cwd(), 'build', 'penrook');

// A fresh home folder with an empty configuration folder.
export function makeHome() {
  const home = mkdtempSync(join(tmpdir(), 'penrook-home-'));
  mkdirSync(join(home, '.config'), { recursive: true });
  return {
    home,
    config: join(home, '.config'),
    settingsFile: join(home, '.config', 'app.penrook.PenRook', 'settings.json'),
    skillsDir: join(home, '.claude', 'skills'),
    recoveryDir: join(home, '.local', 'state', 'app.penrook.PenRook', 'recovery'),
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
      XDG_STATE_HOME: join(home.home, '.local', 'state'),
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      ...(cwd ? { PWD: cwd } : {}),
      ...env,
    },
    cwd,
  });
  await session.waitFor('return typeof editor !== "undefined" && !!document.querySelector(".toastui-editor-defaultUI")', { timeout: 60000 });
  return session;
}

// launch(), and the program that the session started.
export async function launchProgram(options) {
  const session = await launch(options);
  return { session, program: new Program(session) };
}

// Calls a native command through the page's real bridge.
export function invoke(session, command, args) {
  return session.execAsync(
    'try { return { ok: await window.penrook.invoke(a[0], a[1]) }; } catch (e) { return { err: String(e) }; }',
    command, args);
}

// Resolves once the native side has answered the bridge calls that the page made
// before, and the calls it made on those answers: the commands are answered in the
// order they come, and a call the page makes on one answer goes out before the next
// answer reaches it. Each round trip covers one more link of such a chain.
export async function bridgeSettled(session, links = 2) {
  for (let i = 0; i < links; i++) await invoke(session, 'get_settings');
}

// Switches the session to the page `file` (such as "settings.html") of one of the
// program's windows, once the window is listed, and waits until the page has loaded
// and `ready` (a script expression) holds. Resolves with the window's handle.
export function switchToPage(session, file, ready = 'true') {
  return until(async () => {
    for (const handle of await session.windowHandles()) {
      await session.switchTo(handle);
      if (!(await session.exec('return location.href')).endsWith(`/${file}`)) continue;
      await session.waitFor(`return document.readyState === 'complete' && (${ready})`, { timeout: 20000 });
      return handle;
    }
    return null;
  }, { timeout: 30000, what: `the page ${file}` });
}

// Conditions for typeText(): the typed text shows in the editor's document, or at the
// end of the field with the id (the focused one without an id).
export const inEditor = (session, text) => () =>
  session.exec('return editor.getMarkdown().includes(arguments[0])', text);
export const inField = (session, id, text) => () => session.exec(`
  const field = arguments[0] ? document.getElementById(arguments[0]) : document.activeElement;
  return !!field && typeof field.value === 'string' && field.value.endsWith(arguments[1]);`, id, text);

// The text of a file, or null while there is none.
export function fileText(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return null;
  }
}

// The program's settings file, parsed; null while there is none or it is half written.
export function readSettings(home) {
  try {
    return JSON.parse(readFileSync(home.settingsFile, 'utf8'));
  } catch {
    return null;
  }
}

// Waits until the file holds `expected` (and, given `since`, was written after that
// time), so that it is never read half written. Resolves with its bytes then, or with
// whatever it holds when the time is up, for the test's assertion to show.
export async function writtenFile(path, expected, { since, timeout = 20000 } = {}) {
  await until(() => existsSync(path) && (since === undefined || statSync(path).mtimeMs > since + 1000)
    && fileText(path) === expected, { timeout, what: `${path} to be written` }).catch(() => {});
  return existsSync(path) ? readFileSync(path) : null;
}
