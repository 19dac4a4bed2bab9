// One whole piece of work as a new user does it: a skill library added in the settings
// window, the skill found and installed, its SKILL.md opened in the editor, its
// description and a word changed, saved, exported as a PDF, reopened from Open Recent,
// and the skill removed again. Afterwards every file on disk must hold exactly what
// that work leaves behind, and nothing else in the library may have changed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  cpSync, existsSync, lstatSync, mkdirSync, readFileSync, readdirSync, readlinkSync, statSync, writeFileSync,
} from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { inField, launchProgram, makeHome, switchToPage, until, writtenFile } from './lib/app.mjs';
import {
  chooseByKeyboard, editorWindow, focus, keys, requireAtspi, typeText, waitTitle, windowTitle,
} from './lib/desktop.mjs';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), 'fixtures');

// Every entry below `root`: kind, mode, size and content hash, or a link's target.
function listing(root) {
  const out = {};
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      const path = join(dir, name);
      const st = lstatSync(path);
      const key = relative(root, path);
      if (st.isSymbolicLink()) out[key] = `link -> ${readlinkSync(path)}`;
      else if (st.isDirectory()) { out[key] = `dir ${(st.mode & 0o7777).toString(8)}`; walk(path); }
      else {
        const hash = createHash('sha256').update(readFileSync(path)).digest('hex');
        out[key] = `file ${(st.mode & 0o7777).toString(8)} ${st.size} ${hash}`;
      }
    }
  };
  walk(root);
  return out;
}

const page = (session) => session.exec(`return {
  name: document.getElementById('fm-name').value,
  description: document.getElementById('fm-desc').value,
  note: document.getElementById('fm-note').textContent,
  markdown: editor.getMarkdown(),
}`);

describe('a skill from library to PDF and back', () => {
  let home;
  let work;
  let library;
  let skillDir;
  let skillMd;
  let link;
  let before_;
  let session;
  let program;
  let mainHandle;
  let win;
  const pdf = () => join(skillDir, 'release-notes.pdf');
  const NEW_DESCRIPTION = 'Drafts release notes from the project history.';
  const SAVED = [
    '---',
    'name: release-notes',
    `description: ${NEW_DESCRIPTION}`,
    'license: MIT',
    'allowed-tools: Read, Grep',
    '---',
    '',
    '# Release notes',
    '',
    'Read the history since the last tag and group the changes.',
    '',
    '## Steps',
    '',
    '1. Collect the history entries with `scripts/collect.sh`.',
    '2. Group the entries by area: fixes, features, docs.',
    '3. Write one short sentence per change.',
    '',
    '> Never invent a change that the history does not list.',
    '',
  ].join('\n');
  // The body of a skill file: all that follows its block.
  const bodyOf = (text) => text.replace(/^---\n[\s\S]*?\n---\n/, '');

  before(async () => {
    home = makeHome();
    work = join(home.home, 'work');
    mkdirSync(work);
    // The library: the skill with its other files, and a second skill in another group.
    library = join(home.home, 'Skill Library');
    skillDir = join(library, 'writing', 'release-notes');
    cpSync(join(FIXTURES, 'journey-release-notes'), skillDir, { recursive: true });
    mkdirSync(join(library, 'team', 'tone'), { recursive: true });
    writeFileSync(join(library, 'team', 'tone', 'SKILL.md'),
      '---\nname: tone-check\ndescription: Checks the tone of a text.\n---\n\n# Tone\n');
    skillMd = join(skillDir, 'SKILL.md');
    link = join(home.skillsDir, 'release-notes');
    before_ = listing(library);

    requireAtspi();
    ({ session, program } = await launchProgram({ home, cwd: work }));
    mainHandle = await session.windowHandle();
    win = await editorWindow({ program, title: 'Untitled — PenRook' });
  });
  after(async () => {
    // Quit (Ctrl+Q) as a user would; a program stuck behind a dialog is ended.
    if (session && program) {
      try {
        await program.quit(win);
      } catch {}
    }
    await session?.close();
    home?.remove();
  });

  const toSettingsPage = () => switchToPage(session, 'settings.html', '!!document.querySelector("#sources > *")');

  // The WebDriver id of a button on the skill's card.
  const cardButton = async (label) => {
    const ref = await session.exec(`
      const card = [...document.querySelectorAll('#skills .skill')]
        .find((c) => c.querySelector('.name').textContent === 'release-notes');
      return card && [...card.querySelectorAll('.actions button')].find((b) => b.textContent === arguments[0]) || null;`, label);
    assert.ok(ref, `a "${label}" button on the card`);
    return Object.values(ref)[0];
  };

  test('the library is added in the settings window, searched, and the skill installed', async () => {
    await keys(win, 'ctrl+comma');
    const settingsWin = await until(() => program.windows().find((w) => w.name === 'PenRook Settings'),
      { timeout: 30000, what: 'the settings window' });
    await toSettingsPage();

    await session.click(await session.find('#add-folder'));
    await program.answerDialog('Choose Folder', library + '/');
    await session.waitFor('return document.querySelectorAll("#sources .source").length === 1', { timeout: 20000 });

    await session.click(await session.find('#search'));
    await session.waitFor('return document.querySelectorAll("#skills .skill").length === 2', { timeout: 30000 });
    assert.deepEqual(await session.exec(`return [...document.querySelectorAll('#skills .skill')]
      .map((c) => [c.querySelector('.name').textContent, c.querySelector('.desc').textContent])`), [
      ['release-notes', 'Drafts release notes from the changelog.'],
      ['tone-check', 'Checks the tone of a text.'],
    ]);

    await session.click(await cardButton('Install'));
    await session.waitFor(`return !!document.querySelector('#skills .skill .installed')`, { timeout: 20000 });
    assert.equal(readlinkSync(link), skillDir);
    assert.ok(program.windows().some((w) => w.id === settingsWin.id), 'the settings window stays open');
  });

  test('the skill file is opened from the editor, its description and a word changed, and saved', async () => {
    await session.switchTo(mainHandle);
    await program.open(win, skillMd);
    assert.deepEqual(await page(session), {
      name: 'release-notes',
      description: 'Drafts release notes from the changelog.',
      note: '+ 2 more keys preserved',
      markdown: bodyOf(readFileSync(skillMd, 'utf8')),
    });

    // A new description, typed over the old one.
    await session.click(await session.find('#fm-desc'));
    await keys(win, 'ctrl+a');
    await typeText(win, NEW_DESCRIPTION, inField(session, 'fm-desc', NEW_DESCRIPTION));
    await waitTitle(win, '● SKILL.md — PenRook');

    // Find and Replace: every "changelog" in the text becomes "history".
    await keys(win, 'ctrl+r');
    await session.waitFor('const d = document.getElementById("fr-dialog"); return !d.hidden && d.classList.contains("replace-mode") && document.activeElement.id === "fr-find"',
      { timeout: 15000 });
    await typeText(win, 'changelog', inField(session, 'fr-find', 'changelog'));
    await keys(win, 'Tab');
    await session.waitFor('return document.activeElement.id === "fr-replace"', { timeout: 15000 });
    await typeText(win, 'history', inField(session, 'fr-replace', 'history'));
    await session.click(await session.find('#fr-replace-all'));
    await session.waitFor('return document.getElementById("fr-status").textContent !== ""', { timeout: 10000 });
    assert.equal(await session.exec('return document.getElementById("fr-status").textContent'), 'Replaced 3 matches');
    await session.click(await session.find('#fr-close'));

    await keys(win, 'ctrl+s');
    await writtenFile(skillMd, SAVED);
    await waitTitle(win, 'SKILL.md — PenRook');
  });

  test('Save as PDF proposes the skill name beside the skill file; the PDF is written there', async () => {
    await keys(win, 'ctrl+shift+p');
    await program.answerDialog('Save');
    // Written in one piece once the page has rendered it.
    let size = -1;
    await until(() => {
      if (!existsSync(pdf())) return false;
      const now = statSync(pdf()).size;
      const stable = now > 0 && now === size;
      size = now;
      return stable;
    }, { timeout: 120000, interval: 1000, what: 'the PDF to be written' });
    assert.equal(windowTitle(win), 'SKILL.md — PenRook', 'exporting leaves the document as it was');
  });

  test('File → Open Recent reopens the saved skill file', async () => {
    await keys(win, 'ctrl+n');
    await waitTitle(win, 'Untitled — PenRook');
    await chooseByKeyboard(program.pid, win, ['File', 'Open Recent', 'SKILL.md']);
    await waitTitle(win, 'SKILL.md — PenRook');
    assert.deepEqual(await page(session), {
      name: 'release-notes',
      description: NEW_DESCRIPTION,
      note: '+ 2 more keys preserved',
      markdown: bodyOf(SAVED),
    });
  });

  test('the skill is removed in the settings window', async () => {
    const settingsWin = program.windows().find((w) => w.name === 'PenRook Settings');
    await focus(settingsWin);
    await toSettingsPage();
    await session.click(await cardButton('Remove'));
    await session.waitFor(`return !document.querySelector('#skills .skill .installed')`, { timeout: 20000 });
    assert.equal(await session.exec('return document.getElementById("status").textContent'), '');
    await session.switchTo(mainHandle);
  });

  test('the files on disk hold exactly what the work left', () => {
    assert.equal(readFileSync(skillMd, 'utf8'), SAVED);

    assert.throws(() => lstatSync(link), { code: 'ENOENT' }, 'the link is gone');
    assert.deepEqual(readdirSync(home.skillsDir), [], 'the skills folder stays, empty');

    assert.equal(readFileSync(home.settingsFile, 'utf8'), [
      '{',
      '  "sources": [',
      `    ${JSON.stringify(library)}`,
      '  ],',
      '  "recent": [',
      `    ${JSON.stringify(skillMd)}`,
      '  ],',
      '  "show_frontmatter": true',
      '}',
    ].join('\n'));

    // Only SKILL.md changed in the library, and the PDF was added beside it; nothing
    // else was added or removed.
    const after_ = listing(library);
    const changed = Object.keys({ ...before_, ...after_ }).filter((k) => before_[k] !== after_[k]);
    assert.deepEqual(changed, ['writing/release-notes/SKILL.md', 'writing/release-notes/release-notes.pdf']);
    const mode = before_['writing/release-notes/SKILL.md'].split(' ')[1];
    assert.match(after_['writing/release-notes/SKILL.md'], new RegExp(`^file ${mode} ${Buffer.byteLength(SAVED)} `),
      'rewritten in place, with its mode kept');
    assert.deepEqual(readdirSync(work), [], 'nothing lands in the folder the program was started from');
  });

  test('the PDF is one A4 page', () => {
    const info = execFileSync('pdfinfo', [pdf()], { encoding: 'utf8' });
    assert.match(info, /^Pages:\s+1$/m);
    assert.match(info, /^Page size:\s+595(\.2\d*)? x (842|841\.8\d*) pts \(A4\)$/m);
  });

  // The PDF holds the document's text, which poppler reads back.
  test('the PDF shows the name, the new description and the changed text', () => {
    const text = execFileSync('pdftotext', [pdf(), '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    for (const words of ['release-notes', NEW_DESCRIPTION, 'Read the history since the last tag',
      'Never invent a change that the history does not list.']) {
      assert.ok(text.includes(words), `"${words}" in: ${text}`);
    }
    assert.ok(!/changelog/i.test(text), 'no "changelog" left on the page');
  });
});
