// Working the program from outside as a person at the desktop does: real key presses
// into its X windows, its file dialogs answered from the keyboard, and a stand-in for
// the desktop's URL opener.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { sleep, until, xWindows as listWindows } from './app.mjs';

export const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

// A window may vanish while it is being listed; the next poll sees the settled list.
export const xWindows = () => { try { return listWindows(); } catch { return []; } };

export function geometry(id) {
  const out = xdotool('getwindowgeometry', '--shell', id);
  const g = Object.fromEntries(out.split('\n').filter(Boolean).map((l) => l.split('=')));
  return { width: +g.WIDTH, height: +g.HEIGHT };
}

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

  // Quits with Ctrl+Q as a user would; a program still running afterwards (say, stuck
  // behind a dialog a failed test left open) is ended.
  async quit(win) {
    try {
      if (win && this.alive()) {
        await keys(win, 'ctrl+q');
        await until(() => !this.alive(), { timeout: 30000, what: 'the program to end' });
      }
    } finally {
      if (this.alive()) process.kill(this.pid, 'SIGTERM');
    }
  }

  windows() {
    return xWindows().filter((w) => {
      try { return Number(xdotool('getwindowpid', w.id)) === this.pid; } catch { return false; }
    });
  }

  // Answers the program's file dialog titled `title` as a keyboard user would: the
  // path typed into the location field, or just Return to take what the dialog
  // proposes (path undefined), or Escape to cancel (path null).
  async answerDialog(title, path) {
    const dialog = await until(() => this.windows().find((w) => w.name === title),
      { timeout: 30000, what: `the ${title} dialog` });
    xdotool('windowfocus', '--sync', dialog.id);
    await sleep(400);
    if (path === null) {
      xdotool('key', '--clearmodifiers', 'Escape');
    } else {
      if (path !== undefined) {
        // Alt+Home leaves the Recent view first: there a folder dialog takes only what
        // is selected in the list and ignores a typed path.
        xdotool('key', '--clearmodifiers', 'alt+Home');
        await sleep(400);
        xdotool('key', '--clearmodifiers', 'ctrl+l');
        await sleep(300);
        xdotool('type', '--delay', '20', path);
        await sleep(500);
      }
      xdotool('key', '--clearmodifiers', 'Return');
    }
    await until(() => !this.windows().some((w) => w.name === title),
      { timeout: 15000, what: `the ${title} dialog to close` });
  }
}

// Real key presses (XTEST) into the window, after giving it the keyboard focus.
export async function keys(win, ...combo) {
  xdotool('windowfocus', '--sync', win.id);
  await sleep(200);
  xdotool('key', '--clearmodifiers', ...combo);
}

export async function typeText(win, text) {
  xdotool('windowfocus', '--sync', win.id);
  await sleep(200);
  xdotool('type', '--delay', '30', text);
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
