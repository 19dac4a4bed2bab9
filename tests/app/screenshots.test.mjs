// Pictures of each window as a new user sees it, taken on every run under the test X
// server: the splash while the program starts, the editor with a skill open in light
// and in dark, the settings window over a small skill library, and About. They are
// written to $PENROOK_SCREENSHOTS (by default `screenshots` beside the program built);
// scripts/screenshots.sh copies them into docs/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { BINARY, launch, makeHome, sleep, switchToPage, until } from './lib/app.mjs';
import { chooseByKeyboard, editorWindow, keys, requireAtspi, windowPid, xWindows } from './lib/desktop.mjs';

const here = dirname(new URL(import.meta.url).pathname);
const OUT = resolve(process.env.PENROOK_SCREENSHOTS || join(dirname(BINARY), 'screenshots'));

// The picture of an X window as PNG, and the mean brightness of its pixels (0 to 1).
function capture(id, name) {
  const file = join(OUT, `${name}.png`);
  execFileSync('import', ['-window', id, `png:${file}`], { timeout: 20000, stdio: 'ignore' });
  return file;
}
const brightness = (file) => Number(execFileSync('convert', [file, '-colorspace', 'gray', '-format', '%[fx:mean]', 'info:'],
  { encoding: 'utf8' }));
const sizeOf = (file) => execFileSync('identify', ['-format', '%wx%h', file], { encoding: 'utf8' });

// A small library: the fixture skill and a few more, each in its own folder.
function makeLibrary(home) {
  const root = join(home.home, 'Skills');
  const skills = [
    ['incident-review', readFileSync(join(here, 'fixtures', 'incident-review-skill.md'), 'utf8')],
    ['pdf-forms', '---\nname: pdf-forms\ndescription: Fill in and flatten PDF forms. Use when the user hands over a PDF with fields to complete.\n---\n\n# PDF forms\n'],
    ['release-notes', '---\nname: release-notes\ndescription: >-\n  Draft release notes from merged pull requests, grouped by area,\n  in the project\'s own voice.\n---\n\n# Release notes\n'],
    ['changelog-tidy', '---\nname: changelog-tidy\ndescription: Tidy a CHANGELOG.md into Keep a Changelog form without losing entries.\n---\n\n# Changelog\n'],
  ];
  for (const [name, text] of skills) {
    mkdirSync(join(root, name), { recursive: true });
    writeFileSync(join(root, name, 'SKILL.md'), text);
  }
  mkdirSync(dirname(home.settingsFile), { recursive: true });
  writeFileSync(home.settingsFile, JSON.stringify({ sources: [root], recent: [], show_frontmatter: true }, null, 2));
  return { root, skill: join(root, 'incident-review', 'SKILL.md') };
}

describe('screenshots', () => {
  let home;
  let session;
  let library;

  before(() => {
    requireAtspi();
    mkdirSync(OUT, { recursive: true });
    home = makeHome();
    library = makeLibrary(home);
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  test('the splash, the editor light and dark, the settings window and About', async () => {
    // The splash stands while the program starts: the last whole picture of it is kept.
    const started = launch({ home, args: [library.skill] });
    started.catch(() => {});
    let splash = null;
    try {
      const win = await until(() => xWindows().find((w) => w.width === 440 && w.height === 320),
        { timeout: 60000, interval: 50, what: 'the splash screen' });
      const end = Date.now() + 30000;
      while (Date.now() < end) {
        await sleep(250);
        try {
          const file = capture(win.id, 'splash-next');
          if (brightness(file) > 0.5) {
            copyFileSync(file, join(OUT, 'splash.png'));
            splash = join(OUT, 'splash.png');
          }
        } catch {
          break; // the splash has gone
        }
      }
    } finally {
      rmSync(join(OUT, 'splash-next.png'), { force: true });
      session = await started;
    }
    assert.ok(splash, 'the splash was caught painted');
    assert.equal(sizeOf(splash), '440x320');

    const editor = await editorWindow({ title: 'SKILL.md — PenRook' });
    await session.waitFor(`return document.getElementById('fm-name').value === 'incident-review'
      && !!document.querySelector('.toastui-editor-ww-container h1');`, { timeout: 30000 });
    await sleep(500); // the last paint of the status line and the checks
    const light = capture(editor.id, 'editor-light');
    await session.exec('toggleDarkMode();');
    await session.waitFor(`return document.querySelector('#editor .toastui-editor-dark') !== null;`);
    await sleep(500);
    const dark = capture(editor.id, 'editor-dark');
    assert.ok(brightness(light) > 0.7, `the light editor is light (${brightness(light)})`);
    assert.ok(brightness(dark) < 0.35, `the dark editor is dark (${brightness(dark)})`);
    await session.exec('toggleDarkMode();');

    await keys(editor, 'ctrl+comma');
    const settings = await until(() => xWindows().find((w) => w.name === 'PenRook Settings'),
      { timeout: 30000, what: 'the settings window' });
    const editorHandle = await session.windowHandle();
    await switchToPage(session, 'settings.html', '!!document.querySelector("#sources > *")');
    await session.exec(`document.getElementById('search').click();`);
    await session.waitFor(`return document.querySelectorAll('#skills .skill').length >= 4;`,
      { timeout: 30000 });
    await sleep(500);
    assert.equal(sizeOf(capture(settings.id, 'settings')), '720x560');
    await session.switchTo(editorHandle);

    await chooseByKeyboard(windowPid(editor.id), editor, ['PenRook', 'About PenRook']);
    const about = await until(() => xWindows().find((w) => w.name === 'About PenRook'),
      { timeout: 30000, what: 'the About window' });
    await switchToPage(session, 'about.html', "document.readyState === 'complete'");
    await sleep(500);
    assert.equal(sizeOf(capture(about.id, 'about')), '380x480');
  });
});
