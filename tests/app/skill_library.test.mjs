// The skill library in the built program: two skills that claim one name, a link in
// ~/.claude/skills whose folder has gone, and opening a skill from its card; and a
// generated library of a few thousand skills whose cards come in while the scan runs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { lstatSync, mkdirSync, readFileSync, readlinkSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { invoke, launchProgram, makeHome, switchToPage, until } from './lib/app.mjs';
import { editorWindow, keys, requireAtspi, xdotool } from './lib/desktop.mjs';

function skill(dir, frontmatter) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'SKILL.md'), `---\n${frontmatter}\n---\n\n# Instructions\n`);
}

// Each card by its folder: [name, buttons (a disabled one in brackets), the note on who holds the name].
const cards = (session) => session.exec(`return [...document.querySelectorAll('#skills .skill')].map((card) => [
  card.querySelector('.dir').textContent,
  [...card.querySelectorAll('.actions button')].map((b) => (b.disabled ? '[' + b.textContent + ']' : b.textContent)),
  (card.querySelector('.held') || {}).textContent || '',
])`);

// Clicks the button labelled `label` on the card of folder `dir` (in .actions or .tools,
// not a single skills folder's row).
const press = (session, dir, label) => session.exec(`
  const card = [...document.querySelectorAll('#skills .skill')].find((c) => c.querySelector('.dir').textContent === arguments[0]);
  const b = card && [...card.querySelectorAll('.actions button, .tools button')].find((x) => x.textContent === arguments[1] && !x.disabled);
  if (!b) return false;
  b.click();
  return true;`, dir, label);

describe('skill library', () => {
  let home;
  let session;
  let program;
  let mainHandle;
  let editor;
  let first;
  let second;
  let opened;

  before(async () => {
    home = makeHome();
    const source = join(home.home, 'skills');
    first = join(source, 'team-a', 'fmt');
    second = join(source, 'team-b', 'fmt');
    skill(first, 'name: fmt\ndescription: Formats the team A way.');
    skill(second, 'name: fmt\ndescription: Formats the team B way.');
    // A link left behind by a skill folder that was moved away.
    mkdirSync(home.skillsDir, { recursive: true });
    symlinkSync(join(home.home, 'moved-away'), join(home.skillsDir, 'old-skill'));

    // A stand-in for the desktop's opener that notes what it was asked to open. The
    // private session bus of the tests has no file manager, so Show in Files falls
    // back to it.
    const bin = join(home.home, 'bin');
    mkdirSync(bin);
    opened = join(home.home, 'opened.txt');
    writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`, { mode: 0o755 });

    requireAtspi();
    ({ session, program } = await launchProgram({ home, env: { PATH: `${bin}:${process.env.PATH}` } }));
    mainHandle = await session.windowHandle();
    assert.deepEqual(await invoke(session, 'set_settings', { settings: { sources: [source], recent: [], show_frontmatter: true } }),
      { ok: null });
    editor = await editorWindow({ program });
    await keys(editor, 'ctrl+comma');
    await switchToPage(session, 'settings.html', '!!document.querySelector("#sources .source")');
    await session.click(await session.find('#search'));
    await session.waitFor('return document.querySelectorAll("#skills .skill").length === 2', { timeout: 30000 });
    // Two skills of one name are listed in the order the folder listing gave them,
    // which depends on the file system (tmpfs gives the newest first): "first" is the
    // card on top.
    const listed = await session.exec('return [...document.querySelectorAll("#skills .skill .dir")].map((d) => d.textContent)');
    assert.deepEqual(listed.slice().sort(), [first, second]);
    [first, second] = listed;
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  test('the second skill of a name asks before it takes the link, and the first then reads not installed', async () => {
    assert.equal(await press(session, first, 'Install'), true);
    await session.waitFor('return !!document.querySelector("#skills .installed")', { timeout: 20000 });
    assert.equal(readlinkSync(join(home.skillsDir, 'fmt')), first);
    assert.deepEqual(await cards(session), [
      [first, ['[✓ Installed]', 'Remove'], ''],
      [second, ['Replace'], `The name “fmt” is installed from ${first}`],
    ]);

    // Replace asks first; nothing changes until it is confirmed.
    assert.equal(await press(session, second, 'Replace'), true);
    await session.waitFor('return !!document.querySelector("#skills .confirm")', { timeout: 10000 });
    assert.equal(readlinkSync(join(home.skillsDir, 'fmt')), first);
    assert.equal(await press(session, second, 'Replace'), true);
    await session.waitFor(`return [...document.querySelectorAll('#skills .skill')].some((c) =>
      c.querySelector('.dir').textContent === arguments[0] && c.querySelector('.installed'))`, { timeout: 20000 }, second);
    assert.equal(readlinkSync(join(home.skillsDir, 'fmt')), second);
    assert.deepEqual(await cards(session), [
      [first, ['Replace'], `The name “fmt” is installed from ${second}`],
      [second, ['[✓ Installed]', 'Remove'], ''],
    ]);
    assert.equal(await session.exec('return document.getElementById("count").textContent'), '2 skills · 1 installed');
  });

  test('the command itself refuses to re-point another skill\'s link without replace', async () => {
    const answer = await invoke(session, 'install_skill', { dir: first, name: 'fmt' });
    assert.deepEqual(answer, { err: `'fmt' in ~/.claude/skills already links to ${second} — not replacing it.` });
    assert.equal(readlinkSync(join(home.skillsDir, 'fmt')), second);
  });

  test('a link whose folder has gone is listed with Remove, and Remove takes it away', async () => {
    const rows = () => session.exec(`return [...document.querySelectorAll('#installed .entry')].map((e) =>
      [e.querySelector('.name').textContent, e.querySelector('.kind').textContent])`);
    // Claude Code's folder, then the shared one, where one click put the skill too.
    assert.deepEqual(await rows(), [['fmt', 'link to a skill'], ['old-skill', 'link to a missing folder'], ['fmt', 'link to a skill']]);
    await session.click(await session.find('#installed .entry.dangling button'));
    await session.waitFor('return !document.querySelector("#installed .entry.dangling")', { timeout: 20000 });
    assert.throws(() => lstatSync(join(home.skillsDir, 'old-skill')), { code: 'ENOENT' });
    assert.deepEqual(await rows(), [['fmt', 'link to a skill'], ['fmt', 'link to a skill']]);
  });

  test('Show in Files without a file manager on the bus opens the folder itself', async () => {
    assert.equal(await press(session, second, 'Show in Files'), true);
    await until(() => { try { return readFileSync(opened, 'utf8'); } catch { return null; } },
      { timeout: 15000, what: 'the opener to be started' });
    assert.equal(readFileSync(opened, 'utf8'), `${second}\n`);
  });

  test('Open on a card opens that skill in the editor window and brings it forward', async () => {
    await until(() => xdotool('getwindowfocus') !== editor.id, { timeout: 10000, what: 'the settings window in front' });
    assert.equal(await press(session, first, 'Open'), true);
    await until(() => xdotool('getwindowfocus') === editor.id, { timeout: 10000, what: 'the editor window in front' });
    await session.switchTo(mainHandle);
    await session.waitFor('return window.currentPath === arguments[0]', { timeout: 20000 }, join(first, 'SKILL.md'));
  });
});

describe('a library of thousands of skills', () => {
  const SKILLS = 4000;
  let home;
  let session;
  let library;

  before(async () => {
    home = makeHome();
    library = join(home.home, 'library');
    const made = JSON.parse(execFileSync(join(process.env.PENROOK_BUILD || 'build', 'make_skill_tree'), [library, String(SKILLS)]));
    assert.equal(made.skills, SKILLS);
    requireAtspi();
    let program;
    ({ session, program } = await launchProgram({ home }));
    assert.deepEqual(await invoke(session, 'set_settings', { settings: { sources: [library], recent: [], show_frontmatter: true } }),
      { ok: null });
    await keys(await editorWindow({ program }), 'ctrl+comma');
    await switchToPage(session, 'settings.html', '!!document.querySelector("#sources .source")');
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  test('cards come while the scan runs; Install on one of them works; the list ends as the whole answer', async () => {
    // At each batch, once the page has painted it (the frame after the page's own
    // repaint), note what the page shows, and install the first card painted while the
    // scan still runs.
    await session.exec(`
      window.__seen = [];
      window.penrook.listen('skill-scan', () => requestAnimationFrame(() => requestAnimationFrame(() => {
        const count = document.getElementById('count').textContent;
        const cards = document.querySelectorAll('#skills .skill');
        window.__seen.push([count, cards.length]);
        if (window.__installing === undefined && cards.length > 0 && count.startsWith('Scanning… ')) {
          window.__installing = [cards[0].querySelector('.dir').textContent, cards[0].querySelector('.name').textContent, count];
          [...cards[0].querySelectorAll('.actions button')].find((b) => b.textContent === 'Install').click();
        }
      })));`);
    await session.click(await session.find('#search'));
    await session.waitFor('return /^[0-9,]+ skills · /.test(document.getElementById("count").textContent)', { timeout: 120000 });

    const seen = await session.exec('return window.__seen;');
    assert.ok(seen.length > 1, `batches: ${seen.length}`);
    assert.ok(seen.some(([count, cards]) => /^Scanning… [1-9][0-9,]* skills so far$/.test(count) && cards > 0), JSON.stringify(seen));
    const [dir, name, countAtClick] = await session.exec('return window.__installing;');
    assert.match(countAtClick, /^Scanning… [1-9]/);
    // The record, not its card: records that come later and sort before it can push
    // the card past the built part of the list (it is built again when scrolled to),
    // how many depends on the order the file system lists the folders in.
    await session.waitFor('return window.filteredSkills().some((k) => k.dir === arguments[0] && k.installed)',
      { timeout: 20000 }, dir);
    assert.equal(readlinkSync(join(home.skillsDir, name)), dir);
    assert.equal(await session.exec(`const card = [...document.querySelectorAll('#skills .skill')]
      .find((c) => c.querySelector('.dir').textContent === arguments[0]);
      return !card || !!card.querySelector('.installed');`, dir), true, 'its card, where it is built, shows it installed');

    // The page's list is the one-answer scan's, record for record.
    const answer = await invoke(session, 'scan_skills', { roots: [library] });
    const shown = await session.exec('return window.filteredSkills().map((k) => [k.name, k.dir, k.installed, k.problems]);');
    assert.equal(shown.length, SKILLS);
    assert.deepEqual(shown, answer.ok.map((k) => [k.name, k.dir, k.installed, k.problems]));
    assert.equal(await session.exec('return document.getElementById("count").textContent'), '4,000 skills · 1 installed');
    assert.match(await session.exec('return document.getElementById("cost").textContent'),
      /^Installed skills: 1 · about [0-9,]+ tokens of name and description in every conversation$/);
  });
});
