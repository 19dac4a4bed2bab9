// The skills folders in the built program, with a private home whose ~/.claude/skills
// is a link into a dotfiles folder: one click installs into Claude Code's folder and
// the shared one with absolute links; two skills of one name are both flagged and a
// third install of the name asks; a project folder is added with the folder dialog,
// installed into and removed from the list (its links stay); a dangling link in the
// shared folder is shown and removed; bad folders and foreign links are refused with a
// message and left as they are.
import assert from 'node:assert/strict';
import {
  chmodSync, closeSync, lstatSync, mkdirSync, openSync, readdirSync, readlinkSync, rmSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { invoke, launchProgram, makeHome, switchToPage } from './lib/app.mjs';
import { editorWindow, keys, requireAtspi } from './lib/desktop.mjs';

function skill(dir, frontmatter) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'SKILL.md'), `---\n${frontmatter}\n---\n\n# Instructions\n`);
}

// Whether file modes bind this process (root with its powers over files opens anything).
function permissionsBind(dir) {
  const probe = join(dir, 'mode-probe');
  writeFileSync(probe, '');
  chmodSync(probe, 0o000);
  try {
    closeSync(openSync(probe, 'r'));
    return false;
  } catch (e) {
    return e.code === 'EACCES';
  } finally {
    rmSync(probe, { force: true });
  }
}

const CARD = (dir) => `[...document.querySelectorAll('#skills .skill')].find((c) => c.querySelector('.dir').textContent === ${JSON.stringify(dir)})`;

describe('skills folders', () => {
  let home;
  let session;
  let program;
  let source;
  let dotfiles;
  let shared;
  let project;
  const dirs = {};

  // Clicks a button of a card: its own actions, a skills folder's row (by the folder's
  // agents label and index), or the question on it.
  const press = (dir, label, scope = '.actions') => session.exec(`const card = ${CARD(dir)};
    const b = card && [...card.querySelectorAll(arguments[0] + ' button')].find((x) => x.textContent === arguments[1] && !x.disabled);
    if (!b) return false;
    b.click();
    return true;`, scope, label);
  const pressInRow = (dir, row, label) => session.exec(`const card = ${CARD(dir)};
    const place = card && card.querySelectorAll('.place')[arguments[0]];
    const b = place && [...place.querySelectorAll('button')].find((x) => x.textContent === arguments[1]);
    if (!b) return false;
    b.click();
    return true;`, row, label);
  const cardText = (dir, css) => session.exec(`const card = ${CARD(dir)}; const e = card && card.querySelector(arguments[0]);
    return e ? e.textContent : '';`, css);
  const question = (dir) => cardText(dir, '.confirm span');

  before(async () => {
    home = makeHome();
    source = join(home.home, 'skills');
    dirs.a = join(source, 'team-a', 'pdf');
    dirs.b = join(source, 'team-b', 'pdf-forms');
    dirs.c = join(source, 'team-c', 'pdf');
    skill(dirs.a, 'name: pdf\ndescription: Team A reads PDFs.');
    skill(dirs.b, 'name: pdf\ndescription: Team B fills PDF forms.');
    skill(dirs.c, 'name: pdf\ndescription: Team C prints PDFs.');
    dirs.writer = join(source, 'writer');
    skill(dirs.writer, 'name: writer\ndescription: Drafts prose.');
    // ~/.claude/skills is a relative link into the user's dotfiles.
    dotfiles = join(home.home, 'dotfiles', 'claude-skills');
    mkdirSync(dotfiles, { recursive: true });
    mkdirSync(join(home.home, '.claude'), { recursive: true });
    symlinkSync('../dotfiles/claude-skills', join(home.home, '.claude', 'skills'));
    // The shared folder holds a link whose skill has moved away.
    shared = join(home.home, '.agents', 'skills');
    mkdirSync(shared, { recursive: true });
    symlinkSync(join(home.home, 'moved-away'), join(shared, 'old'));
    project = join(home.home, 'repo', '.claude', 'skills');
    mkdirSync(project, { recursive: true });

    requireAtspi();
    ({ session, program } = await launchProgram({ home }));
    assert.deepEqual(await invoke(session, 'set_settings', { settings: { sources: [source], recent: [], show_frontmatter: true } }),
      { ok: null });
    await keys(await editorWindow({ program }), 'ctrl+comma');
    await switchToPage(session, 'settings.html', '!!document.querySelector("#sources .source")');
    await session.waitFor('return document.querySelectorAll("#skills .skill").length === 4 && document.querySelectorAll(".skill-folder").length === 2',
      { timeout: 30000 });
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  test('one click installs into Claude Code\'s folder (through the dotfiles link) and the shared one', async () => {
    assert.equal(await press(dirs.a, 'Install'), true);
    await session.waitFor(`return !!${CARD(dirs.a)}.querySelector('.actions .installed')`, { timeout: 20000 });
    // Absolute links, so they hold wherever the skills folder itself is linked from.
    assert.equal(readlinkSync(join(dotfiles, 'pdf')), dirs.a);
    assert.equal(readlinkSync(join(shared, 'pdf')), dirs.a);
    assert.deepEqual(JSON.parse(await session.exec(`return JSON.stringify([...${CARD(dirs.a)}.querySelectorAll('.place .state')].map((e) => e.textContent))`)),
      ['installed', 'installed']);
  });

  test('a project folder is added with the folder dialog; a second "pdf" there asks, then both cards say so', async () => {
    await session.click(await session.find('#add-skill-folder'));
    await program.answerDialog('Choose Folder', project);
    await session.waitFor('return document.querySelectorAll(".skill-folder").length === 3', { timeout: 20000 });
    assert.equal(await session.exec('return document.querySelector(".skill-folder:nth-child(3) .agents").textContent'), 'Claude Code');

    // Claude Code reads the project's folder beside ~/.claude/skills, which has A's "pdf".
    assert.equal(await pressInRow(dirs.b, 2, 'Install'), true);
    await session.waitFor(`return !!${CARD(dirs.b)}.querySelector('.confirm')`, { timeout: 10000 });
    assert.equal(await question(dirs.b),
      `Another skill named “pdf” is installed from ${dirs.a}; agents will use only one of them. Install anyway?`);
    assert.throws(() => lstatSync(join(project, 'pdf')), { code: 'ENOENT' });
    assert.equal(await press(dirs.b, 'Install anyway', '.confirm'), true);
    await session.waitFor(`return ${CARD(dirs.b)}.querySelector('.clash') !== null`, { timeout: 20000 });
    assert.equal(readlinkSync(join(project, 'pdf')), dirs.b);
    const clash = (from) => `Another skill named “pdf” is installed from ${from}; agents will use only one of them`;
    assert.equal(await cardText(dirs.b, '.clash'), clash(dirs.a));
    assert.equal(await cardText(dirs.a, '.clash'), clash(dirs.b));
  });

  test('a third skill of the name asks before it takes the name anywhere', async () => {
    // C's name is held by A in both default folders: Replace asks, then the name question.
    assert.equal(await press(dirs.c, 'Replace'), true);
    await session.waitFor(`return !!${CARD(dirs.c)}.querySelector('.confirm')`, { timeout: 10000 });
    assert.equal(await press(dirs.c, 'Replace', '.confirm'), true);
    await session.waitFor(`const q = ${CARD(dirs.c)}.querySelector('.confirm span'); return !!q && q.textContent.startsWith('Another')`,
      { timeout: 10000 });
    assert.equal(await question(dirs.c), `Another skill named “pdf” is installed from ${dirs.b}; agents will use only one of them. Install anyway?`);
    assert.equal(await press(dirs.c, 'Cancel', '.confirm'), true);
    await session.waitFor(`return !${CARD(dirs.c)}.querySelector('.confirm')`, { timeout: 10000 });
    assert.equal(readlinkSync(join(dotfiles, 'pdf')), dirs.a);
    assert.equal(readlinkSync(join(shared, 'pdf')), dirs.a);
  });

  test('removing the project folder from the list leaves its links on disk', async () => {
    await session.click(await session.find('.skill-folder:nth-child(3) .x'));
    await session.waitFor('return document.querySelectorAll(".skill-folder").length === 2', { timeout: 20000 });
    assert.equal(readlinkSync(join(project, 'pdf')), dirs.b);
    assert.equal(await cardText(dirs.a, '.clash'), '');
    assert.deepEqual(await invoke(session, 'install_skill', { dir: dirs.c, name: 'pdf', to: project }),
      { err: `“${project}” is not one of PenRook's skills folders; add it in Settings first. Nothing was written.` });
  });

  test('a dangling link in the shared folder is shown and removed; nothing else goes', async () => {
    const rows = () => session.exec(`return [...document.querySelectorAll('#installed > div')].map((e) =>
      e.classList.contains('group') ? '# ' + e.textContent : e.querySelector('.name').textContent + ': ' + e.querySelector('.kind').textContent)`);
    assert.deepEqual(await rows(), ['# ~/.claude/skills', 'pdf: link to a skill', '# ~/.agents/skills', 'old: link to a missing folder',
      'pdf: link to a skill']);
    await session.click(await session.find('#installed .entry.dangling button'));
    await session.waitFor('return !document.querySelector("#installed .entry.dangling")', { timeout: 20000 });
    assert.throws(() => lstatSync(join(shared, 'old')), { code: 'ENOENT' });
    assert.equal(readlinkSync(join(shared, 'pdf')), dirs.a);
    assert.equal(readlinkSync(join(dotfiles, 'pdf')), dirs.a);
  });

  test('bad input: a folder without write permission, a folder that became a file, /etc, a foreign link', async () => {
    assert.ok(permissionsBind(home.home), 'file permissions do not bind for this user; run the tests through scripts/test.sh');
    const locked = join(home.home, 'locked', '.agents', 'skills');
    const filed = join(home.home, 'filed', '.claude', 'skills');
    mkdirSync(locked, { recursive: true });
    mkdirSync(filed, { recursive: true });
    for (const path of [locked, filed]) assert.ok((await invoke(session, 'add_skill_folder', { path })).ok);
    chmodSync(locked, 0o555);
    rmSync(filed, { recursive: true });
    writeFileSync(filed, 'a file where the folder was');
    await session.execAsync('await window.loadFolders(); await window.loadInstalled(); window.renderSkills();');
    await session.waitFor('return document.querySelectorAll(".skill-folder").length === 4', { timeout: 20000 });

    const failure = async (row) => {
      assert.equal(await pressInRow(dirs.writer, row, 'Install'), true);
      await session.waitFor(`return !!${CARD(dirs.writer)}.querySelector('.msg.error')`, { timeout: 20000 });
      return cardText(dirs.writer, '.msg');
    };
    assert.equal(await failure(2), `Install failed: Cannot write in ${locked}: Permission denied (os error 13)`);
    assert.equal(await failure(3), `Install failed: ${filed} is a file, not a folder. Nothing was written.`);
    chmodSync(locked, 0o755);
    assert.deepEqual(readdirSync(locked), []);

    // Only skill folders are linked, and only skill links removed, wherever the folder.
    assert.deepEqual(await invoke(session, 'install_skill', { dir: '/etc', name: 'etc' }),
      { err: '/etc holds no SKILL.md; only a skill folder can be installed.' });
    assert.throws(() => lstatSync(join(dotfiles, 'etc')), { code: 'ENOENT' });
    symlinkSync('/usr/bin', join(dotfiles, 'bin'));
    symlinkSync('/usr/bin', join(shared, 'bin'));
    for (const to of [undefined, 'agents']) {
      assert.deepEqual(await invoke(session, 'uninstall_skill', to ? { name: 'bin', to } : { name: 'bin' }),
        { err: '“bin” is not a skill link; nothing was removed.' });
    }
    assert.equal(readlinkSync(join(dotfiles, 'bin')), '/usr/bin');
    assert.equal(readlinkSync(join(shared, 'bin')), '/usr/bin');
  });
});
