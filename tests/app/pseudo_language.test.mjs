// The pseudo-language en@pseudo (every text about 40% longer, every letter accented,
// made by scripts/make-pseudo-po.py) shows two things: at its minimum size no window
// clips a text (each element's scroll width against its box), and no text is left in
// plain English, on the pages or in the menu bar.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { invoke, launchProgram, makeHome, switchToPage, until } from './lib/app.mjs';
import { choose, geometry, keys, readBar, requireAtspi, xdotool, xWindows } from './lib/desktop.mjs';
import { inspectPage } from './lib/page_text.mjs';

const ENV = { LANGUAGE: 'en@pseudo', LANG: 'en_US.UTF-8', LC_ALL: '', LC_MESSAGES: '' };
// The words that stay: the user's own (the fixture skill's), names, keys and formats.
const KEPT = new Set(['PenRook', 'pdf', 'tools', 'Reads', 'PDF', 'forms', 'Bad', 'Name', 'Checks', 'name',
  'SKILL', 'claude', 'skills', 'YAML', 'WYSIWYG', 'Markdown', 'Ctrl', 'Shift', 'Enter', 'ZIP', 'penrook', 'app',
  'home', 'tmp',
  // The agents' names, and the folders they read.
  'Claude', 'Code', 'Codex', 'Cursor', 'GitHub', 'Copilot', 'Gemini', 'CLI', 'OpenCode', 'agents']);

let homeFolder = '';
const inspect = (session) => inspectPage(session, homeFolder);
const plain = (found) => found.english.filter((e) => !KEPT.has(e.word));

describe('the pseudo-language en@pseudo at minimum sizes', () => {
  let home;
  let session;
  let program;
  let source;

  before(async () => {
    requireAtspi();
    home = makeHome();
    homeFolder = home.home;
    source = join(home.home, 'skills');
    const bad = join(source, 'Bad-Name');
    mkdirSync(bad, { recursive: true });
    writeFileSync(join(bad, 'SKILL.md'), '---\nname: Bad-Name\ndescription: Checks a name.\n---\n\n# Bad\n');
    const good = join(source, 'pdf-tools');
    mkdirSync(good, { recursive: true });
    writeFileSync(join(good, 'SKILL.md'), '---\nname: pdf-tools\ndescription: Reads PDF forms.\n---\n\n# PDF\n');
    ({ session, program } = await launchProgram({ home, args: [join(bad, 'SKILL.md')], env: ENV }));
    await session.waitFor('return document.getElementById("fm-name").value === "Bad-Name"', { timeout: 30000 });
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  // Makes the window as small as it goes and waits until it has settled there.
  async function minimise(win, min) {
    xdotool('windowsize', win.id, '300', '200');
    return until(() => { const g = geometry(win.id); return g.width >= min.width && g.height >= min.height ? g : null; },
      { timeout: 10000, what: 'the window at its minimum size' });
  }

  test('the menu bar has no plain English', async () => {
    const bar = await readBar(program.pid);
    const left = bar.filter((e) => e.kind !== 'separator' && e.path.length > 0)
      .flatMap((e) => (e.label.match(/[A-Za-z]{3,}/g) || []).filter((w) => !KEPT.has(w)).map((w) => `${e.path.join('/')}: ${w}`))
      // The recent files are the user's.
      .filter((w) => !w.includes('SKILL.md'));
    assert.deepEqual(left, []);
  });

  test('the editor window', async () => {
    const win = await until(() => program.windows().find((w) => w.name === 'SKILL.md — PenRook'),
      { timeout: 30000, what: 'the editor window' });
    await minimise(win, { width: 640, height: 420 });
    await session.waitFor('return document.querySelectorAll("#sc-name .sc-problem").length > 0', { timeout: 20000 });
    const found = await inspect(session);
    assert.deepEqual(found.clipped, []);
    assert.deepEqual(plain(found), []);
  });

  // The editor's dialogs, each opened as its menu item opens it, at the same size.
  const DIALOGS = [
    { menu: 'replace', shown: 'fr-dialog', close: 'fr-close' },
    { menu: 'new_skill', shown: 'ns-dialog', close: 'ns-cancel' },
    { menu: 'export_zip', shown: 'zx-dialog', close: 'zx-cancel' },
  ];
  for (const dialog of DIALOGS) {
    test(`the editor's ${dialog.shown}`, async () => {
      await session.exec('window.__penrookDeliver("menu", arguments[0])', dialog.menu);
      await session.waitFor('const d = document.getElementById(arguments[0]); return !!d && !d.hidden', { timeout: 20000 },
        dialog.shown);
      const found = await inspect(session);
      await session.exec('document.getElementById(arguments[0]).click()', dialog.close);
      assert.deepEqual(found.clipped, []);
      assert.deepEqual(plain(found), []);
    });
  }

  test('the About window', async () => {
    const bar = await readBar(program.pid);
    const menus = bar.filter((e) => e.path.length === 1).map((e) => e.label);
    const help = menus[menus.length - 1];
    const about = bar.find((e) => e.path.length === 2 && e.path[0] === help && e.kind === 'item');
    await choose(program.pid, help, about.label);
    await switchToPage(session, 'about.html', '!!document.getElementById("version").textContent');
    const found = await inspect(session);
    assert.deepEqual(found.clipped, []);
    assert.deepEqual(plain(found), []);
    await switchToPage(session, 'index.html');
  });

  test('the settings window', async () => {
    assert.deepEqual(await invoke(session, 'set_settings', { settings: { sources: [source], recent: [], show_frontmatter: true } }),
      { ok: null });
    const editor = program.windows().find((w) => w.name === 'SKILL.md — PenRook');
    await keys(editor, 'ctrl+comma');
    const win = await until(() => xWindows().find((w) => w.name !== 'SKILL.md — PenRook' && program.windows().some((p) => p.id === w.id)
      && !w.name.includes('PenRook') && w.name.length > 0 && w.width >= 560), { timeout: 30000, what: 'the settings window' });
    await switchToPage(session, 'settings.html', '!!document.querySelector("#sources .source")');
    await session.click(await session.find('#search'));
    await session.waitFor('return document.querySelectorAll("#skills .skill").length === 2', { timeout: 30000 });
    await minimise(win, { width: 560, height: 420 });
    const found = await inspect(session);
    assert.deepEqual(found.clipped, []);
    assert.deepEqual(plain(found), []);
  });
});
