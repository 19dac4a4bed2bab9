// Working the program from outside as a person at the desktop does: its X windows, real
// key presses into them, its file dialogs answered and its menu bar walked from the
// keyboard, the accessibility bus to see what the keys did, and a stand-in for the
// desktop's URL opener.
import { execFile, execFileSync, spawn, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { until } from '../../web/lib/wait.mjs';

// xdotool with its output; a call that hangs (windowfocus --sync on a window that never
// takes the focus) fails after half a minute.
export const xdotool = (...args) =>
  execFileSync('xdotool', args, { encoding: 'utf8', stdio: 'pipe', timeout: 30000 }).trim();

// PenRook's mapped windows with their geometry and title. A window may close while it
// is being listed: it is simply gone, and the next poll sees the settled list.
export function xWindows() {
  let ids = [];
  try {
    ids = xdotool('search', '--onlyvisible', '--class', 'penrook').split('\n').filter(Boolean);
  } catch {
    return [];
  }
  const windows = [];
  for (const id of ids) {
    try {
      const g = geometryOf(id);
      windows.push({ id, name: xdotool('getwindowname', id), x: g.X, y: g.Y, width: g.WIDTH, height: g.HEIGHT });
    } catch {}
  }
  return windows.filter((w) => w.width > 20 && w.height > 20);
}

function geometryOf(id) {
  const out = xdotool('getwindowgeometry', '--shell', id);
  return Object.fromEntries(out.split('\n').filter(Boolean).map((l) => l.split('=')).map(([k, v]) => [k, +v]));
}

export function geometry(id) {
  const g = geometryOf(id);
  return { width: g.WIDTH, height: g.HEIGHT };
}

// The editor window (of `program`, or of any PenRook on the display) once it is mapped
// and titled `title`, or after any document without one.
export function editorWindow({ program, title } = {}) {
  return until(() => (program ? program.windows() : xWindows())
    .find((w) => (title ? w.name === title : w.name.endsWith('— PenRook')) && w.width >= 1100),
  { timeout: 60000, what: `the editor window${title ? ` titled "${title}"` : ''}` });
}

export const windowPid = (id) => Number(xdotool('getwindowpid', id));
export const windowTitle = (win) => xdotool('getwindowname', win.id);
export const waitTitle = (win, title) => until(() => windowTitle(win) === title,
  { timeout: 15000, what: `the window title "${title}"` });

// Gives the window the keyboard focus and waits until the X server reports it there.
export async function focus(win) {
  xdotool('windowfocus', '--sync', win.id);
  await until(() => xdotool('getwindowfocus') === win.id, { timeout: 10000, what: `the focus in ${win.name || win.id}` });
}

// Real key presses (XTEST) into the window, after giving it the keyboard focus.
export async function keys(win, ...combo) {
  await focus(win);
  xdotool('key', '--clearmodifiers', ...combo);
}

// Types `text` into the window and, given `shown`, waits until it returns true: typed
// keys reach the page later than xdotool returns.
export async function typeText(win, text, shown) {
  await focus(win);
  xdotool('type', '--delay', '30', text);
  if (shown) await until(shown, { timeout: 15000, what: `"${text}" to show` });
}

// Presses `key` in the window until `done` holds: a key pressed while a dialog is still
// settling may be lost, and a dialog is modal, so a repeat cannot reach the window
// behind it.
export async function pressUntil(win, key, done, what) {
  for (let attempt = 0; !(await done()); attempt++) {
    if (attempt === 3) throw new Error(`${what}: ${key} was not taken`);
    try {
      await focus(win);
    } catch {
      continue; // closed meanwhile
    }
    xdotool('key', '--clearmodifiers', key);
    await until(done, { timeout: 10000, what }).catch(() => {});
  }
}

// ---- First frames ----------------------------------------------------------------------

const FRAMES_SCRIPT = join(dirname(fileURLToPath(import.meta.url)), 'first_frames.py');

// Starts reading the picture of every PenRook window on the display, over and over from
// the moment it maps, for `seconds` each (see first_frames.py). `stop()` ends the
// reading and resolves with the frames of each window, keyed by its X id in the
// decimal form xdotool gives: [{ ms, mean, width, height }], in the order shown.
export function watchFirstFrames({ seconds = 4 } = {}) {
  const child = spawn('/usr/bin/python3', [FRAMES_SCRIPT, '--seconds', String(seconds)],
    { stdio: ['pipe', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  const ended = new Promise((resolve) => child.on('close', resolve));
  return {
    async stop() {
      child.stdin.end();
      const code = await ended;
      if (code !== 0) throw new Error(`first_frames.py failed (${code}): ${err}`);
      const frames = {};
      for (const line of out.split('\n').filter(Boolean)) {
        const { id, ...frame } = JSON.parse(line);
        (frames[String(parseInt(id, 16))] ||= []).push(frame);
      }
      return frames;
    },
  };
}

// ---- The accessibility bus ------------------------------------------------------------

const ATSPI_SCRIPT = join(dirname(fileURLToPath(import.meta.url)), 'atspi_menu.py');
// The system interpreter: it carries the pyatspi bindings.
const PYTHON = '/usr/bin/python3';
const run = promisify(execFile);

// Fails, saying what is missing, unless the accessibility bus can be read from here.
// GTK starts the bus itself through D-Bus activation, so a session bus is all it needs.
export function requireAtspi() {
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) {
    throw new Error('no D-Bus session bus: run the tests under dbus-run-session, as scripts/test.sh does');
  }
  if (spawnSync(PYTHON, ['-c', 'import pyatspi'], { stdio: 'ignore' }).status !== 0) {
    throw new Error('python3-pyatspi is not installed: scripts/install-deps.sh installs it');
  }
}

// Fails, saying what is missing, unless `command` runs.
export function requireTool(command, args, pkg) {
  if (spawnSync(command, args, { stdio: 'ignore' }).status !== 0) {
    throw new Error(`${command} is not installed: scripts/install-deps.sh installs ${pkg}`);
  }
}

// Runs atspi_menu.py (see there) on the program with process id `pid`.
export async function atspi(pid, ...args) {
  try {
    const { stdout } = await run(PYTHON, [ATSPI_SCRIPT, ...args, '--pid', String(pid)], { timeout: 90000 });
    return JSON.parse(stdout);
  } catch (e) {
    throw new Error(`atspi_menu.py ${args.join(' ')} failed: ${e.stdout || ''}${e.stderr || e.message}`);
  }
}
export const readBar = (pid) => atspi(pid, 'list');
export const choose = (pid, ...path) => atspi(pid, 'activate', JSON.stringify(path));

// Chooses the entry at `path` of the menu bar with the keyboard, as the toolkit offers
// it: F10 opens the bar on its first menu, Right (or Left, `backwards`) moves along the
// bar, Down walks the items, Right opens a submenu, Return chooses. After each key the
// highlighted entry is read back from the accessibility bus before the next is pressed.
// A path element may be [label, n] for the n-th entry of that label. `opened` is called
// once the first menu of the path is open.
export async function chooseByKeyboard(pid, win, path, { backwards = false, opened } = {}) {
  const bar = await readBar(pid);
  // The entries directly below `parent` (a path of labels), with their places among
  // their siblings; only enabled items can be highlighted.
  const below = (parent) => bar
    .filter((e) => e.path.length === parent.length + 1 && parent.every((l, k) => e.path[k] === l))
    .map((e, index) => ({ ...e, index }))
    .filter((e) => e.kind !== 'separator' && e.enabled);
  const find = (entries, step) => {
    const [label, nth] = Array.isArray(step) ? step : [step, 1];
    const found = entries.filter((e) => e.label === label)[nth - 1];
    if (!found) throw new Error(`no entry ${JSON.stringify(step)} in the menu bar`);
    return found;
  };

  const highlighted = [];
  const press = async (key, entry) => {
    highlighted[entry.path.length - 1] = entry;
    highlighted.length = entry.path.length;
    const want = highlighted.map((e) => e.index);
    xdotool('key', '--clearmodifiers', key);
    await until(async () => JSON.stringify((await atspi(pid, 'selected')).map(([, i]) => i)) === JSON.stringify(want),
      { timeout: 10000, what: `${key} to highlight ${entry.path.join(' → ')}` });
  };

  const menus = below([]);
  const target = find(menus, path[0]);
  await focus(win);
  try {
    let at = 0;
    await press('F10', menus[at]);
    while (menus[at] !== target) {
      at = (at + (backwards ? menus.length - 1 : 1)) % menus.length;
      await press(backwards ? 'Left' : 'Right', menus[at]);
    }
    if (opened) await opened();
    for (let depth = 1; depth < path.length; depth++) {
      const items = below(highlighted[depth - 1].path);
      const wanted = find(items, path[depth]);
      let k = 0;
      await press(depth === 1 ? 'Down' : 'Right', items[k]);
      while (items[k] !== wanted) await press('Down', items[++k]);
    }
  } catch (e) {
    // A menu left open holds the keyboard: close the bar before giving up.
    for (let i = 0; i < path.length; i++) xdotool('key', '--clearmodifiers', 'Escape');
    throw e;
  }
  xdotool('key', '--clearmodifiers', 'Return');
}

// ---- The program --------------------------------------------------------------------

// The program a session started: its process and its X windows only, so that a
// PenRook left running by another test on the same display is never mistaken for it.
export class Program {
  constructor(session) {
    this.session = session;
    this.pid = Number(execFileSync('pgrep', ['-P', String(session.driver.proc.pid)], { encoding: 'utf8' })
      .trim().split('\n')[0]);
  }

  // Running, and not merely a zombie its parent has not collected yet.
  alive() {
    try {
      const stat = readFileSync(`/proc/${this.pid}/stat`, 'utf8');
      return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
    } catch {
      return false;
    }
  }

  // Whether the editor page shows its unsaved-changes question.
  // A request to a program that ends while it is under way is never answered, so each
  // one made while the program may be quitting is given up after a few seconds.
  async asking() {
    return this.briefly('const q = document.getElementById("unsaved-question"); return !!q && !q.hidden');
  }

  async briefly(script) {
    let timer;
    try {
      return await Promise.race([
        this.session.exec(script),
        new Promise((resolve) => { timer = setTimeout(() => resolve(false), 3000); }),
      ]);
    } catch {
      return false;
    } finally {
      clearTimeout(timer);
    }
  }

  // Quits with Ctrl+Q as a user would, answering Don't Save when the document holds
  // unsaved edits; a program still running afterwards (say, stuck behind a dialog a
  // failed test left open) is ended.
  async quit(win) {
    try {
      if (win && this.alive()) {
        await keys(win, 'ctrl+q');
        await until(async () => !this.alive() || await this.asking(), { timeout: 30000, what: 'the program to end or ask' });
        if (this.alive()) await this.briefly('document.getElementById("unsaved-discard").click(); return true');
        await until(() => !this.alive(), { timeout: 30000, what: 'the program to end' });
      }
    } finally {
      if (this.alive()) process.kill(this.pid, 'SIGTERM');
    }
  }

  windows() {
    return xWindows().filter((w) => {
      try { return windowPid(w.id) === this.pid; } catch { return false; }
    });
  }

  // Ctrl+O in the window and `path` typed into the Open dialog; resolves once the
  // window is named after the file.
  async open(win, path) {
    await keys(win, 'ctrl+o');
    await this.answerDialog('Open', path);
    await waitTitle(win, `${basename(path)} — PenRook`);
  }

  // Answers the program's file dialog titled `title` as a keyboard user would: the
  // path typed into the location field, or just Return to take what the dialog
  // proposes (path undefined), or Escape to cancel (path null). With `replace`, the
  // question whether to replace an existing file is answered yes. With `here`, the path
  // is typed in the folder the dialog opened in (see typeLocation).
  async answerDialog(title, path, { replace = false, here = false } = {}) {
    const dialog = await until(() => this.windows().find((w) => w.name === title),
      { timeout: 30000, what: `the ${title} dialog` });
    const open = () => this.windows().some((w) => w.id === dialog.id);
    if (typeof path === 'string') await this.typeLocation(dialog, path, { here });
    if (path === null) {
      await pressUntil(dialog, 'Escape', () => !open(), `the ${title} dialog to close`);
      return;
    }
    // The toolkit asks in an untitled window of its own before replacing a file.
    const question = () => this.windows().find((w) => w.name === '');
    await pressUntil(dialog, 'Return', () => !open() || (replace && question()), `the ${title} dialog to close`);
    if (replace) {
      const ask = await until(question, { timeout: 15000, what: `the question whether to replace the file` });
      await pressUntil(ask, 'Return', () => !this.windows().some((w) => w.id === ask.id), 'the question to close');
      await until(() => !open(), { timeout: 15000, what: `the ${title} dialog to close` });
    }
  }

  // Types `path` into the location field of the file dialog. Alt+Home first goes to
  // the home folder, unless `here`: the field then opens in the folder the dialog
  // opened in, and a relative path is taken from there. Ctrl+L opens the field. The
  // field may complete a name that only one file starts with, the added part
  // selected: Delete drops it.
  async typeLocation(dialog, path, { here = false } = {}) {
    const field = async () => {
      const f = await atspi(this.pid, 'focus');
      return f && f.window === dialog.name && f.role === 'text' ? f : null;
    };
    for (let attempt = 0; !(await field()); attempt++) {
      if (attempt === 3) throw new Error(`the location field of the ${dialog.name} dialog did not open`);
      if (here) await focus(dialog);
      else await keys(dialog, 'alt+Home');
      xdotool('key', '--clearmodifiers', 'ctrl+l');
      await until(field, { timeout: 10000, what: `the location field of the ${dialog.name} dialog` }).catch(() => {});
    }
    await typeText(dialog, path);
    // Read until the field holds still: a completion follows the last typed key.
    let last = null;
    const typed = await until(async () => {
      const text = (await field())?.text ?? null;
      const settled = text === last && text?.startsWith(path);
      last = text;
      return settled ? text : null;
    }, { timeout: 15000, what: `"${path}" in the location field (it holds ${JSON.stringify(last)})` });
    if (typed !== path) {
      await keys(dialog, 'Delete');
      await until(async () => (await field())?.text === path,
        { timeout: 10000, what: `the completion after "${path}" to go` });
    }
  }
}

// An xdg-open stand-in first on PATH: it writes each call's arguments as one line.
export function fakeOpener(home) {
  const bin = join(home.home, 'fake-bin');
  const log = join(home.home, 'opened.log');
  mkdirSync(bin, { recursive: true });
  writeFileSync(join(bin, 'xdg-open'),
    `#!/bin/sh\n{ for a in "$@"; do printf '[%s]' "$a"; done; echo; } >> '${log}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  return {
    env: { PATH: `${bin}:${process.env.PATH}` },
    calls: () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
  };
}
