// The settings window by keyboard alone: real key presses (through the X server) walk
// it with Tab and Shift+Tab, and Install, Remove and the Replace question are answered
// by keys, with their effect on ~/.claude/skills checked on disk.
import assert from 'node:assert/strict';
import { lstatSync, mkdirSync, readdirSync, readlinkSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { invoke, launchProgram, makeHome, switchToPage, until } from './lib/app.mjs';
import { editorWindow, keys, xWindows } from './lib/desktop.mjs';

function skill(dir, name) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'SKILL.md'), `---\nname: ${name}\ndescription: Does ${name} things.\n---\n\n# ${name}\n`);
}

describe('settings window by keyboard', () => {
  let home;
  let session;
  let program;
  let settingsWin;
  let source;
  let elsewhere;

  // What has the keyboard in the page: a control's spoken name, else its id.
  const focused = () => session.exec(`const e = document.activeElement;
    return e ? e.getAttribute('aria-label') || e.id || e.tagName : null;`);
  const press = (...combo) => keys(settingsWin, ...combo);

  // Presses `key` until the control named `name` has the keyboard; each press must move
  // it. Returns the stops passed on the way, the last one included.
  async function tabTo(name, key = 'Tab') {
    const stops = [];
    for (let i = 0; i < 40; i++) {
      const now = await focused();
      if (now === name) return stops;
      await press(key);
      stops.push(await until(async () => { const next = await focused(); return next !== now && next; },
        { timeout: 10000, what: `${key} to move on from ${now}` }));
    }
    throw new Error(`${name} was not reached by ${key}: ${stops}`);
  }

  before(async () => {
    home = makeHome();
    source = join(home.home, 'skills');
    elsewhere = join(home.home, 'elsewhere');
    skill(join(source, 'pdf-tools'), 'pdf-tools');
    skill(join(source, 'fmt'), 'fmt');
    skill(join(elsewhere, 'fmt'), 'fmt');
    // The name "fmt" is held by the other copy, so its card asks before it replaces.
    mkdirSync(home.skillsDir, { recursive: true });
    symlinkSync(join(elsewhere, 'fmt'), join(home.skillsDir, 'fmt'));
    // An entry named "caf" and the Latin-1 byte of "é" (not UTF-8), and one whose name
    // is spelt like that byte's escape: the two must stay apart on screen and on Remove.
    symlinkSync(join(elsewhere, 'fmt'), Buffer.concat([Buffer.from(join(home.skillsDir, 'caf')), Buffer.from([0xe9])]));
    symlinkSync(join(elsewhere, 'fmt'), join(home.skillsDir, 'caf\\xE9'));

    ({ session, program } = await launchProgram({ home }));
    assert.deepEqual(await invoke(session, 'set_settings', { settings: { sources: [source], recent: [], show_frontmatter: true } }),
      { ok: null });
    await keys(await editorWindow({ program }), 'ctrl+comma');
    settingsWin = await until(() => xWindows().find((w) => w.name === 'PenRook Settings'),
      { timeout: 30000, what: 'the settings window' });
    await switchToPage(session, 'settings.html', '!!document.querySelector("#sources .source")');
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  test('Tab reaches the folder list, Add folder, the skills folders and Search in order; Shift+Tab goes back', async () => {
    const forward = await tabTo('search');
    const folders = ['Install into ~/.claude/skills by default', 'Install into ~/.agents/skills by default', 'add-skill-folder',
      'Listing budget in characters'];
    assert.deepEqual(forward.slice(-7), [`Remove ${source}`, 'add-folder', ...folders, 'search']);
    assert.deepEqual(await tabTo(`Remove ${source}`, 'shift+Tab'), [...folders.reverse(), 'add-folder', `Remove ${source}`]);
    await tabTo('search');
    await press('Return');
    await session.waitFor('return document.querySelectorAll("#skills .skill").length === 2', { timeout: 30000 });
    assert.equal(await focused(), 'search');
  });

  test('Install and Remove by Return and Space: the link comes and goes, the keyboard stays on the card', async () => {
    const link = join(home.skillsDir, 'pdf-tools');
    const stops = await tabTo('Install pdf-tools');
    // The filter, the Installed only box, then each card: its tools, then its action.
    assert.deepEqual(stops.slice(0, 2), ['Filter skills', 'installed-only']);
    // Each skills folder has its own Install, Remove or Replace on the card.
    const replaceHere = 'Replace fmt in ~/.claude/skills';
    assert.ok(stops.includes(replaceHere) && stops.indexOf(replaceHere) < stops.indexOf('Open pdf-tools'), String(stops));
    assert.ok(stops.includes('Install pdf-tools in ~/.agents/skills'), String(stops));
    await press('Return');
    await until(async () => (await focused()) === 'Remove pdf-tools', { timeout: 20000, what: 'Remove pdf-tools to take the keyboard' });
    assert.equal(readlinkSync(link), join(source, 'pdf-tools'));
    await press('space');
    await until(async () => (await focused()) === 'Install pdf-tools', { timeout: 20000, what: 'Install pdf-tools to take the keyboard' });
    assert.throws(() => lstatSync(link), { code: 'ENOENT' });
  });

  test('Replace asks; Escape answers Cancel; Return on the question\'s Replace re-points the link', async () => {
    const link = join(home.skillsDir, 'fmt');
    const replaceHere = 'Replace fmt in ~/.claude/skills';
    await tabTo(replaceHere, 'shift+Tab');
    await press('Return');
    await session.waitFor('return !!document.querySelector("#skills .confirm")', { timeout: 10000 });
    // The question has the keyboard: Tab moves from its Replace to its Cancel.
    assert.equal(await session.exec('return document.activeElement.closest(".confirm") !== null'), true);
    await press('Tab');
    await until(async () => (await session.exec('return document.activeElement.textContent')) === 'Cancel',
      { timeout: 10000, what: 'Cancel to take the keyboard' });
    await press('Escape');
    await session.waitFor('return !document.querySelector("#skills .confirm")', { timeout: 10000 });
    assert.equal(await focused(), replaceHere);
    assert.equal(readlinkSync(link), join(elsewhere, 'fmt'));

    await press('Return');
    await session.waitFor('return !!document.querySelector("#skills .confirm")', { timeout: 10000 });
    await press('Return');
    // The entries "caf…" link to the other "fmt" too: agents would see two skills of the
    // name, so the card asks once more, with the keyboard on its answer.
    await session.waitFor(`const q = document.querySelector("#skills .confirm span");
      return !!q && q.textContent.startsWith('Another skill named “fmt” is installed from ')`, { timeout: 10000 });
    assert.equal(await session.exec('return document.activeElement.textContent'), 'Install anyway');
    await press('Return');
    await until(async () => (await focused()) === 'Remove fmt in ~/.claude/skills', { timeout: 20000, what: 'Remove fmt to take the keyboard' });
    assert.equal(readlinkSync(link), join(source, 'fmt'));
  });

  test('an entry whose name is not UTF-8 shows escaped, and its Remove removes just that entry', async () => {
    const entries = () => readdirSync(home.skillsDir, { encoding: 'buffer' }).map((n) => n.toString('latin1')).sort();
    assert.deepEqual(entries(), ['caf\\xE9', 'caf\xE9', 'fmt']);
    const shown = await session.exec('return [...document.querySelectorAll("#installed .entry .name")].map((e) => e.textContent)');
    assert.deepEqual(shown, ['caf\\\\xE9', 'caf\\xE9', 'fmt']);
    await tabTo('Remove caf\\xE9');
    await press('Return');
    await until(() => entries().length === 2, { timeout: 20000, what: 'the entry to go' });
    assert.deepEqual(entries(), ['caf\\xE9', 'fmt']);
    assert.deepEqual(await session.exec('return [...document.querySelectorAll("#installed .entry .name")].map((e) => e.textContent)'),
      ['caf\\\\xE9', 'fmt']);
  });
});
