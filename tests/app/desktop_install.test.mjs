// PenRook installed into a prefix as a desktop finds it: the desktop entry and the
// AppStream data validate, the icons are in the theme, and a file manager's "Open
// With PenRook" (the desktop entry launched with a file URL) opens the file.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { makeHome, readSettings, until } from './lib/app.mjs';
import { windowPid, xdotool } from './lib/desktop.mjs';

const BUILD = process.env.PENROOK_BUILD || join(process.cwd(), 'build');

function windowNamed(name) {
  try {
    return xdotool('search', '--name', `^${name}$`).split('\n')[0];
  } catch {
    return null;
  }
}

describe('installed copy', () => {
  let prefix;
  let home;
  before(() => {
    prefix = mkdtempSync(join(tmpdir(), 'penrook-prefix-'));
    home = makeHome();
    execFileSync('cmake', ['--install', BUILD, '--prefix', prefix], { stdio: 'pipe' });
  });
  after(() => {
    rmSync(prefix, { recursive: true, force: true });
    home.remove();
  });

  test('puts the executable, desktop entry, metainfo and theme icons in place', () => {
    const share = join(prefix, 'share');
    for (const f of [
      join(prefix, 'bin', 'penrook'),
      join(share, 'applications', 'app.penrook.PenRook.desktop'),
      join(share, 'metainfo', 'app.penrook.PenRook.metainfo.xml'),
      join(share, 'icons', 'hicolor', 'scalable', 'apps', 'app.penrook.PenRook.svg'),
      ...[16, 32, 48, 128, 256, 512].map((n) => join(share, 'icons', 'hicolor', `${n}x${n}`, 'apps', 'app.penrook.PenRook.png')),
    ]) assert.ok(existsSync(f), `${f} installed`);
    const entry = readFileSync(join(share, 'applications', 'app.penrook.PenRook.desktop'), 'utf8');
    assert.match(entry, /^Exec=penrook %U$/m);
    assert.match(entry, /^MimeType=.*text\/markdown;.*text\/plain;/m);
    assert.match(entry, /^Categories=Office;TextEditor;$/m);
    execFileSync('desktop-file-validate', [join(share, 'applications', 'app.penrook.PenRook.desktop')]);
    execFileSync('appstreamcli', ['validate', '--no-net', join(share, 'metainfo', 'app.penrook.PenRook.metainfo.xml')]);
  });

  test('"Open With PenRook" from a file manager opens the file in the editor', async () => {
    const docs = join(home.home, 'Skill Docs');
    mkdirSync(docs, { recursive: true });
    const file = join(docs, 'größe notes.md');
    writeFileSync(file, '---\nname: launched\ndescription: Opened through the desktop entry\n---\n\n# Hello\n');
    const env = {
      ...process.env,
      HOME: home.home,
      XDG_CONFIG_HOME: home.config,
      XDG_DATA_DIRS: `${join(prefix, 'share')}:/usr/share`,
      PATH: `${join(prefix, 'bin')}:${process.env.PATH}`,
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    };
    const launcher = spawn('gio', ['launch', join(prefix, 'share', 'applications', 'app.penrook.PenRook.desktop'),
      pathToFileURL(file).href], { env, stdio: 'ignore' });
    let id;
    try {
      id = await until(() => windowNamed('größe notes.md — PenRook'), { timeout: 90000, interval: 200, what: 'the opened file' });
      // The page records the file as recent after it has named the window.
      await until(() => readSettings(home)?.recent?.includes(file), { timeout: 15000, what: 'the file in the recent list' })
        .catch(() => {});
      const settings = JSON.parse(readFileSync(home.settingsFile, 'utf8'));
      assert.deepEqual(settings.recent, [file]);
    } finally {
      try {
        process.kill(windowPid(id || windowNamed('.*PenRook')), 'SIGTERM');
      } catch {}
      launcher.kill();
    }
  });

  test('a URL that is not a file URL opens nothing', async () => {
    const env = {
      ...process.env,
      HOME: home.home,
      XDG_CONFIG_HOME: home.config,
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    };
    const child = spawn(join(prefix, 'bin', 'penrook'), ['https://penrook.app/skill.md'], { env, stdio: 'ignore' });
    try {
      const id = await until(() => windowNamed('Untitled — PenRook'), { timeout: 90000, interval: 200, what: 'the editor' });
      assert.ok(id);
    } finally {
      child.kill();
    }
  });
});
