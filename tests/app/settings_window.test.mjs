// The settings window as a new user meets it: opened with Ctrl+, from the editor,
// a source folder added through the real folder dialog, the skills found below it,
// and installing and removing them as links in ~/.claude/skills.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { lstatSync, mkdirSync, readFileSync, readlinkSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { invoke, launchProgram, makeHome, sleep, switchToPage, until } from './lib/app.mjs';
import { editorWindow, geometry, keys, requireAtspi, xWindows, xdotool } from './lib/desktop.mjs';

function skill(dir, frontmatter) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'SKILL.md'), `---\n${frontmatter}\n---\n\n# Instructions\n`);
}

const skillCards = (session) => session.exec(`return [...document.querySelectorAll('#skills .skill')].map((card) => ({
  name: card.querySelector('.name').textContent,
  desc: card.querySelector('.desc').textContent,
  dir: card.querySelector('.dir').textContent,
  actions: [...card.querySelectorAll('.actions button')].map((b) => (b.disabled ? '[' + b.textContent + ']' : b.textContent)),
}))`);

const cardButton = (session, name, label) => session.exec(`
  const card = [...document.querySelectorAll('#skills .skill')].find((c) => c.querySelector('.name').textContent === arguments[0]);
  const b = card && [...card.querySelectorAll('.actions button')].find((x) => x.textContent === arguments[1]);
  return b || null;`, name, label).then((el) => (el ? Object.values(el)[0] : null));

const text = (session, css) => session.exec('return document.querySelector(arguments[0]).textContent', css);

describe('settings window', () => {
  let home;
  let session;
  let program;
  let mainHandle;
  let editor;
  let source;
  const recentFile = '/home/someone/notes/Grüße.md';

  before(async () => {
    home = makeHome();
    // Three skills at different depths, one of them without a description, and one
    // in node_modules that the catalogue passes over.
    source = join(home.home, 'My Skills');
    skill(join(source, 'writing'), 'name: Writer\ndescription: Drafts and edits prose.');
    skill(join(source, 'team', 'pdf'), 'name: "pdf-tools"\ndescription: \'Reads and fills PDF forms.\'');
    skill(join(source, 'archive', '2025', 'misc', 'changelog'), 'name: changelog');
    skill(join(source, 'node_modules', 'dep'), 'name: dependency\ndescription: not a skill of ours');

    requireAtspi();
    ({ session, program } = await launchProgram({ home }));
    mainHandle = await session.windowHandle();
    editor = await editorWindow({ program });
    // The View choice is made before the settings window opens.
    assert.deepEqual(await invoke(session, 'set_settings', { settings: { sources: [], recent: [], show_frontmatter: false } }),
      { ok: null });
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  const openSettings = () => keys(editor, 'ctrl+comma');
  const settingsPage = () => switchToPage(session, 'settings.html', '!!document.querySelector("#sources > *")');

  test('Ctrl+, opens one settings window of 720 × 560 that cannot shrink below 560 × 420', async () => {
    await openSettings();
    const win = await until(() => xWindows().find((w) => w.name === 'PenRook Settings'),
      { timeout: 30000, what: 'the settings window' });
    assert.deepEqual(geometry(win.id), { width: 720, height: 560 });
    await settingsPage();
    assert.equal(await session.title(), 'PenRook Settings');
    assert.equal(await text(session, 'h1'), 'Claude Skills');
    assert.equal(await text(session, '#sources'), 'No folders yet — add one below.');
    assert.equal(await text(session, '#skills'), 'Click Search to catalogue skills from your source folders.');

    // A second Ctrl+, brings the same window forward instead of opening another.
    await openSettings();
    await until(() => xdotool('getwindowfocus') === win.id, { timeout: 10000, what: 'the settings window to take the focus' });
    await sleep(1000); // nothing shows that no second window is coming: give one time to map
    assert.equal(xWindows().filter((w) => w.name === 'PenRook Settings').length, 1);
    assert.equal((await session.windowHandles()).length, 2);

    // The window can be made smaller than it opened, but not below its minimum.
    xdotool('windowsize', win.id, '600', '450');
    await until(() => { const g = geometry(win.id); return g.width === 600 && g.height === 450; },
      { timeout: 10000, what: 'the settings window to take 600 × 450' });
    xdotool('windowsize', win.id, '300', '200');
    // The X server takes the size at once; the window then grows back to its minimum.
    const small = await until(() => {
      const g = geometry(win.id);
      return g.width >= 560 && g.height >= 420 && !(g.width === 600 && g.height === 450) ? g : null;
    }, { timeout: 10000, what: 'the settings window to keep its minimum size' });
    assert.deepEqual(small, { width: 560, height: 420 });
    const hints = execFileSync('xprop', ['-id', win.id, 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
    assert.match(hints, /minimum size: 560 by 420/);
    assert.doesNotMatch(hints, /maximum size/);
    xdotool('windowsize', win.id, '720', '560');
  });

  test('a folder added through the dialog is kept with the recent list and the View choice', async () => {
    await settingsPage();
    // The editor records a recent file while the settings page is already open, so
    // the page's own copy of the settings is older than the file.
    await session.switchTo(mainHandle);
    assert.deepEqual(await invoke(session, 'add_recent', { path: recentFile }), { ok: null });
    await settingsPage();

    await session.click(await session.find('#add-folder'));
    await program.answerDialog('Choose Folder', source);
    await session.waitFor('return document.querySelectorAll("#sources .source").length === 1', { timeout: 20000 });
    assert.equal(await text(session, '#sources .source .path'), source);
    await until(() => { try { return readFileSync(home.settingsFile, 'utf8').includes('My Skills'); } catch { return false; } },
      { timeout: 10000, what: 'the settings file to list the folder' });
    assert.equal(readFileSync(home.settingsFile, 'utf8'), [
      '{',
      '  "sources": [',
      `    "${source}"`,
      '  ],',
      '  "recent": [',
      `    "${recentFile}"`,
      '  ],',
      '  "show_frontmatter": false',
      '}',
    ].join('\n'));
  });

  test('Search lists the skills sorted, with descriptions and folders', async () => {
    await settingsPage();
    await session.click(await session.find('#search'));
    await session.waitFor('return document.querySelectorAll("#skills .skill").length > 0', { timeout: 30000 });
    assert.deepEqual(await skillCards(session), [
      { name: 'changelog', desc: '(no description)', dir: `${source}/archive/2025/misc/changelog`, actions: ['Install'] },
      { name: 'pdf-tools', desc: 'Reads and fills PDF forms.', dir: `${source}/team/pdf`, actions: ['Install'] },
      { name: 'Writer', desc: 'Drafts and edits prose.', dir: `${source}/writing`, actions: ['Install'] },
    ]);
    assert.equal(await text(session, '#status'), '');
    // Each card counts the problems that the skill checks find in its folder.
    const badges = await session.exec(`return [...document.querySelectorAll('#skills .skill')].map((card) => {
      const b = card.querySelector('.skill-problems');
      return b ? [b.textContent, b.title.split('\\n').length] : null;
    })`);
    assert.deepEqual(badges.map((b) => b && b[0]), ['⚠ 1', '⚠ 1', '⚠ 2']);
    assert.deepEqual(badges.map((b) => b && b[1]), [1, 1, 2]);
  });

  test('Install links the skill into ~/.claude/skills; Remove takes the link away', async () => {
    await settingsPage();
    const link = join(home.skillsDir, 'pdf-tools');
    await session.click(await cardButton(session, 'pdf-tools', 'Install'));
    await session.waitFor(`return [...document.querySelectorAll('#skills .skill')].some((c) =>
      c.querySelector('.name').textContent === 'pdf-tools' && c.querySelector('.installed'))`, { timeout: 20000 });
    assert.ok(lstatSync(link).isSymbolicLink());
    assert.equal(readlinkSync(link), `${source}/team/pdf`);
    assert.deepEqual((await skillCards(session)).map((c) => c.actions),
      [['Install'], ['[✓ Installed]', 'Remove'], ['Install']]);

    await session.click(await cardButton(session, 'pdf-tools', 'Remove'));
    await session.waitFor(`return [...document.querySelectorAll('#skills .skill')].every((c) => !c.querySelector('.installed'))`,
      { timeout: 20000 });
    assert.throws(() => lstatSync(link), { code: 'ENOENT' });
    assert.ok(readdirSync(join(source, 'team', 'pdf')).includes('SKILL.md'), 'the skill itself stays');
    assert.equal(await text(session, '#status'), '');
  });

  test('a real folder in the way is not overwritten; the shared folder still gets its link', async () => {
    await settingsPage();
    const inTheWay = join(home.skillsDir, 'Writer');
    mkdirSync(inTheWay, { recursive: true });
    writeFileSync(join(inTheWay, 'SKILL.md'), 'my own copy');
    await session.click(await cardButton(session, 'Writer', 'Install'));
    // One click installs into both default folders: the refusal in Claude Code's shows on
    // the card, whose row for that folder says what holds the name; the shared one has it.
    const writerCard = `[...document.querySelectorAll('#skills .skill')].find((c) => c.querySelector('.name').textContent === 'Writer')`;
    await session.waitFor(`return !!${writerCard}.querySelector('.msg')`, { timeout: 20000 });
    const card = await session.exec(`const card = ${writerCard};
      return { msg: card.querySelector('.msg').textContent,
        places: [...card.querySelectorAll('.place .state')].map((e) => e.textContent) };`);
    assert.deepEqual(card, {
      msg: "Install failed: 'Writer' already exists in ~/.claude/skills and is not a symlink — not overwriting.",
      places: ['the name was taken by other means', 'installed'],
    });
    assert.equal(readlinkSync(join(home.home, '.agents', 'skills', 'Writer')), join(source, 'writing'));
    assert.equal(await text(session, '#status'), '');
    assert.ok(lstatSync(inTheWay).isDirectory());
    assert.equal(readFileSync(join(inTheWay, 'SKILL.md'), 'utf8'), 'my own copy');

    await session.click(await cardButton(session, 'changelog', 'Install'));
    await session.waitFor(`return !!document.querySelector('#skills .installed')`, { timeout: 20000 });
    assert.equal(await text(session, '#status'), '');
    assert.equal(readlinkSync(join(home.skillsDir, 'changelog')), `${source}/archive/2025/misc/changelog`);
  });

  test('closed and opened again, the page starts afresh with the saved folders', async () => {
    await session.switchTo(mainHandle);
    // Close Window (Ctrl+W) on the settings window, as a user closes it.
    await keys(xWindows().find((w) => w.name === 'PenRook Settings'), 'ctrl+w');
    await until(() => !xWindows().some((w) => w.name === 'PenRook Settings'), { timeout: 15000, what: 'the window to close' });
    await until(async () => (await session.windowHandles()).length === 1, { timeout: 15000, what: 'the page to go' });
    assert.ok(xWindows().some((w) => w.id === editor.id), 'the editor window stays');

    await openSettings();
    await until(() => xWindows().find((w) => w.name === 'PenRook Settings'), { timeout: 30000, what: 'the settings window' });
    await settingsPage();
    await session.waitFor('return document.querySelectorAll("#sources .source").length === 1', { timeout: 20000 });
    assert.equal(await text(session, '#sources .source .path'), source);
    // The folders are known, so their skills are listed without a Search; the installed
    // state comes from the links themselves.
    await session.waitFor('return document.querySelectorAll("#skills .skill").length === 3', { timeout: 30000 });
    assert.deepEqual((await skillCards(session)).map((c) => [c.name, c.actions]), [
      ['changelog', ['[✓ Installed]', 'Remove']],
      ['pdf-tools', ['Install']],
      ['Writer', ['[✓ Installed]', 'Remove']], // in the shared folder; Claude Code's holds a copy
    ]);
  });

  test('a skill made with New Skill in a source folder shows in the open settings window', async () => {
    await session.switchTo(mainHandle);
    await keys(editor, 'ctrl+shift+n');
    await session.waitFor(`const d = document.getElementById('ns-dialog');
      return !!d && !d.hidden && document.getElementById('ns-parent').value === arguments[0];`, { timeout: 20000 }, source);
    await session.type(await session.find('#ns-name'), 'csv-tools');
    await session.type(await session.find('#ns-desc'), 'Cleans CSV files. Use when the user has a messy CSV.');
    await session.click(await session.find('#ns-create'));
    await session.waitFor('return currentPath === arguments[0]', { timeout: 20000 }, join(source, 'csv-tools', 'SKILL.md'));
    await settingsPage();
    await session.waitFor('return document.querySelectorAll("#skills .skill").length === 4', { timeout: 30000 });
    assert.deepEqual((await skillCards(session)).map((c) => [c.name, c.desc, c.dir]), [
      ['changelog', '(no description)', `${source}/archive/2025/misc/changelog`],
      ['csv-tools', 'Cleans CSV files. Use when the user has a messy CSV.', `${source}/csv-tools`],
      ['pdf-tools', 'Reads and fills PDF forms.', `${source}/team/pdf`],
      ['Writer', 'Drafts and edits prose.', `${source}/writing`],
    ]);
  });

  test('removing the last folder keeps the recent list and the View choice', async () => {
    await settingsPage();
    await session.click(await session.find('#sources .source button.x'));
    await session.waitFor('return document.querySelector("#sources").textContent === "No folders yet — add one below."',
      { timeout: 20000 });
    await until(() => readFileSync(home.settingsFile, 'utf8').includes('"sources": []'),
      { timeout: 10000, what: 'the settings file to lose the folder' });
    // The new skill opened in the editor went to the top of the recent list.
    const made = join(source, 'csv-tools', 'SKILL.md');
    assert.equal(readFileSync(home.settingsFile, 'utf8'),
      `{\n  "sources": [],\n  "recent": [\n    "${made}",\n    "${recentFile}"\n  ],\n  "show_frontmatter": false\n}`);
    // The folder's cards went with it; Search without folders says so and leaves the list as it was.
    const before = await text(session, '#skills');
    await session.click(await session.find('#search'));
    await session.waitFor('return document.getElementById("status").textContent !== ""', { timeout: 10000 });
    assert.equal(await text(session, '#status'), 'Add at least one source folder first.');
    assert.equal(await text(session, '#skills'), before);
  });
});
