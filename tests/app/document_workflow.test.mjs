// The document workflow and the skill details bar as a new user meets them: a skill
// file given at launch, typing, Ctrl+S, Ctrl+N, Ctrl+O and Save As through the real
// file dialogs, the recent list, View → Show Skill Details through the real menu, and
// files that come back byte for byte when nothing in them was edited.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { launch, makeHome, sleep, until, xWindows } from './lib/app.mjs';
import { Program, keys, typeText, xdotool } from './lib/desktop.mjs';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), 'fixtures');
const fixture = (name) => readFileSync(join(FIXTURES, name), 'utf8');
const ATSPI_MENU = join(dirname(fileURLToPath(import.meta.url)), 'lib', 'atspi_menu.py');
const HAVE_ATSPI = spawnSync('/usr/bin/python3', ['-c', 'import pyatspi'], { stdio: 'ignore' }).status === 0;


// The program the current session started, told apart from any other on the display.
let program = null;
function adopt(session) {
  program = new Program(session);
  return session;
}

// Menu choices by keyboard, as the toolkit offers them: F10 opens the bar on its first
// menu (PenRook), Right moves along the bar, Down walks the items, Right opens a submenu.
async function viewShowSkillDetails(win) {
  await keys(win, 'F10');
  await sleep(400);
  xdotool('key', 'Right', 'Right', 'Right');
  await sleep(300);
  xdotool('key', 'Down');
  await sleep(300);
  xdotool('key', 'Return');
}

async function openRecentEntry(win, n) {
  await keys(win, 'F10');
  await sleep(400);
  xdotool('key', 'Right');
  await sleep(300);
  xdotool('key', 'Down', 'Down', 'Down');
  await sleep(300);
  xdotool('key', 'Right');
  await sleep(400);
  for (let i = 1; i < n; i++) xdotool('key', 'Down');
  xdotool('key', 'Return');
}

// The menu bar as the accessibility bus shows it.
function menuEntries() {
  const out = execFileSync('/usr/bin/python3', [ATSPI_MENU, 'list', '--pid', String(program.pid)], { encoding: 'utf8' });
  return JSON.parse(out);
}

const editorWindow = () => until(() => program.windows().find((w) => w.name.endsWith('— PenRook') && w.width >= 1100),
  { timeout: 30000, what: 'the editor window' });

// Quit PenRook (Ctrl+Q) as a user would and wait until it has ended.
async function quit(session, win) {
  if (!session) return;
  try {
    if (program) await program.quit(win);
  } finally {
    await session.close();
  }
}

// The skill file as saved: the recomposed block and the body's heading, before the
// paragraph that the tests edit.
const SAVED_SKILL_HEAD = [
  '---',
  'name: release-notes',
  'description: Writes release notes from a changelog.',
  'license: MIT',
  'allowed-tools: Read, Write',
  '---',
  '',
  '# Release notes',
  '',
];

const windowTitle = (win) => xdotool('getwindowname', win.id);

async function waitTitle(win, title) {
  await until(() => windowTitle(win) === title, { timeout: 15000, what: `the window title "${title}"` });
}

const page = (session) => session.exec(`return {
  name: document.getElementById('fm-name').value,
  description: document.getElementById('fm-desc').value,
  note: document.getElementById('fm-note').textContent,
  barShown: getComputedStyle(document.getElementById('fm-bar')).display !== 'none',
  words: document.querySelector('.wordcount-toolbar-item').textContent,
  markdown: editor.getMarkdown(),
}`);

// Clicks into the editor's text (at its last paragraph when there is one) and moves
// the caret to the end of that line.
async function clickIntoEditor(session, win) {
  const hasParagraph = await session.exec('return !!document.querySelector(".toastui-editor-ww-container .ProseMirror > p")');
  await session.click(await session.find(hasParagraph
    ? '.toastui-editor-ww-container .ProseMirror > p:last-of-type'
    : '.toastui-editor-ww-container .ProseMirror'));
  await keys(win, 'End');
}

// Backdates the file so that a new write shows in its modification time even when it
// writes the same bytes.
function backdate(path) {
  const past = new Date(Date.now() - 3600 * 1000);
  utimesSync(path, past, past);
  return past.getTime();
}

async function waitWritten(path, since) {
  await until(() => existsSync(path) && (since === undefined || statSync(path).mtimeMs > since + 1000),
    { timeout: 20000, what: `${path} to be written` });
  await sleep(300);
}

describe('document workflow', () => {
  let home;
  let work;
  let session;
  let win;
  let skillPath;
  let notesPath;
  const skillText = fixture('workflow-skill.md');

  before(async () => {
    home = makeHome();
    work = join(home.home, 'work');
    mkdirSync(work);
    skillPath = join(work, 'SKILL.md');
    notesPath = join(work, 'notes.md');
    writeFileSync(skillPath, skillText);
    writeFileSync(notesPath, fixture('workflow-notes.md'));
    session = adopt(await launch({ home, cwd: work, args: [skillPath] }));
    win = await editorWindow();
  });
  after(async () => {
    await quit(session, win);
    home?.remove();
  });

  test('a skill file given at launch fills the bar and names the window', async () => {
    await waitTitle(win, 'SKILL.md — PenRook');
    assert.deepEqual(await page(session), {
      name: 'release-notes',
      description: 'Writes release notes from a changelog.',
      note: '+ 2 more keys preserved',
      barShown: true,
      words: '9 words',
      markdown: '# Release notes\n\nWrite the notes in short sentences.',
    });
  });

  test('typing marks the window; Ctrl+S writes the block recomposed with the edit and the mark goes', async () => {
    await clickIntoEditor(session, win);
    await typeText(win, ' Keep them friendly.');
    await waitTitle(win, '● SKILL.md — PenRook');
    assert.equal(readFileSync(skillPath, 'utf8'), skillText, 'nothing written before saving');

    const since = backdate(skillPath);
    await keys(win, 'ctrl+s');
    await waitWritten(skillPath, since);
    assert.equal(readFileSync(skillPath, 'utf8'), [
      ...SAVED_SKILL_HEAD,
      'Write the notes in short sentences. Keep them friendly.',
    ].join('\n'));
    await waitTitle(win, 'SKILL.md — PenRook');
  });

  test('Save As of a saved file proposes that file; confirming the replacement rewrites it', async () => {
    const saved = readFileSync(skillPath, 'utf8');
    const since = backdate(skillPath);
    await keys(win, 'ctrl+shift+s');
    await until(() => program.windows().some((w) => w.name === 'Save'), { timeout: 30000, what: 'the Save dialog' });
    await sleep(400);
    xdotool('windowfocus', '--sync', program.windows().find((w) => w.name === 'Save').id);
    await sleep(300);
    xdotool('key', '--clearmodifiers', 'Return');
    // The dialog asks, in an untitled window of its own, before replacing a file.
    const question = await until(() => program.windows().find((w) => w.name === ''),
      { timeout: 15000, what: 'the question whether to replace SKILL.md' });
    xdotool('windowfocus', '--sync', question.id);
    await sleep(300);
    xdotool('key', '--clearmodifiers', 'Return');
    await waitWritten(skillPath, since);
    assert.equal(readFileSync(skillPath, 'utf8'), saved);
    assert.deepEqual(readdirSync(work).sort(), ['SKILL.md', 'notes.md']);
    await waitTitle(win, 'SKILL.md — PenRook');
  });

  test('Ctrl+N empties the document, the bar and the word count', async () => {
    await keys(win, 'ctrl+n');
    await waitTitle(win, 'Untitled — PenRook');
    assert.deepEqual(await page(session), {
      name: '', description: '', note: '', barShown: true, words: '0 words', markdown: '',
    });
  });

  test('Ctrl+O through the dialog replaces unsaved changes with the chosen file', async () => {
    await clickIntoEditor(session, win);
    await typeText(win, 'Scratch text');
    await waitTitle(win, '● Untitled — PenRook');
    await keys(win, 'ctrl+o');
    await program.answerDialog('Open', notesPath);
    await waitTitle(win, 'notes.md — PenRook');
    assert.deepEqual(await page(session), {
      name: '',
      description: '',
      note: '',
      barShown: true,
      words: '11 words',
      markdown: '# Meeting notes\n\nAgreed on *three* changes for the next release.',
    });
    assert.equal(await session.exec('return currentPath'), notesPath);
  });

  test('saving an unbound document asks where; cancelled it writes nothing, then document.md in the working folder', async () => {
    await keys(win, 'ctrl+n');
    await waitTitle(win, 'Untitled — PenRook');
    await clickIntoEditor(session, win);
    await typeText(win, 'Fresh thoughts');
    await waitTitle(win, '● Untitled — PenRook');

    // Ctrl+S of a document that has no file yet asks like Save As; Escape cancels.
    await keys(win, 'ctrl+s');
    await program.answerDialog('Save', null);
    await sleep(500);
    assert.equal(windowTitle(win), '● Untitled — PenRook');
    assert.ok(!existsSync(join(work, 'document.md')));

    // Save As proposes document.md in the folder the program was started from.
    await keys(win, 'ctrl+shift+s');
    await program.answerDialog('Save');
    await waitWritten(join(work, 'document.md'));
    assert.equal(readFileSync(join(work, 'document.md'), 'utf8'), 'Fresh thoughts');
    await waitTitle(win, 'document.md — PenRook');
    assert.equal(await session.exec('return currentPath'), join(work, 'document.md'));
  });

  test('the opened files are remembered, newest first, and listed under File → Open Recent', async () => {
    // Saving does not make a file recent; opening does.
    await until(() => existsSync(home.settingsFile), { timeout: 10000, what: 'the settings file' });
    assert.equal(readFileSync(home.settingsFile, 'utf8'), [
      '{',
      '  "sources": [],',
      '  "recent": [',
      `    ${JSON.stringify(notesPath)},`,
      `    ${JSON.stringify(skillPath)}`,
      '  ],',
      '  "show_frontmatter": true',
      '}',
    ].join('\n'));
    if (!HAVE_ATSPI) return;
    const recent = menuEntries().filter((e) => e.path[0] === 'File' && e.path[1] === 'Open Recent' && e.path.length === 3);
    assert.deepEqual(recent.map((e) => e.label), ['notes.md', 'SKILL.md', '', 'Clear Menu']);
  });

  test('View → Show Skill Details hides the bar; a save with the bar hidden keeps the block', async () => {
    await viewShowSkillDetails(win);
    await session.waitFor('return getComputedStyle(document.getElementById("fm-bar")).display === "none"', { timeout: 15000 });
    await until(() => readFileSync(home.settingsFile, 'utf8').includes('"show_frontmatter": false'),
      { timeout: 10000, what: 'the choice to be saved' });
    if (HAVE_ATSPI) {
      const item = menuEntries().find((e) => e.path.join('/') === 'View/Show Skill Details');
      assert.equal(item.checked, false);
    }

    // The second recent entry is the skill file; it opens with the bar still hidden.
    await openRecentEntry(win, 2);
    await waitTitle(win, 'SKILL.md — PenRook');
    const shown = await page(session);
    assert.equal(shown.barShown, false);
    assert.equal(shown.name, 'release-notes');
    assert.equal(shown.note, '+ 2 more keys preserved');

    await clickIntoEditor(session, win);
    await typeText(win, ' Link each change.');
    await waitTitle(win, '● SKILL.md — PenRook');
    const since = backdate(skillPath);
    await keys(win, 'ctrl+s');
    await waitWritten(skillPath, since);
    assert.equal(readFileSync(skillPath, 'utf8'), [
      ...SAVED_SKILL_HEAD,
      'Write the notes in short sentences. Keep them friendly. Link each change.',
    ].join('\n'));
    await waitTitle(win, 'SKILL.md — PenRook');
    // Reopening moved the skill file to the head of the list.
    assert.deepEqual(JSON.parse(readFileSync(home.settingsFile, 'utf8')).recent, [skillPath, notesPath]);
  });

  test('the hidden bar stays hidden after a restart, and the menu shows it again', async () => {
    await quit(session, win);
    session = null;

    session = adopt(await launch({ home, cwd: work, args: [skillPath] }));
    win = await editorWindow();
    await waitTitle(win, 'SKILL.md — PenRook');
    await session.waitFor('return getComputedStyle(document.getElementById("fm-bar")).display === "none"', { timeout: 15000 });
    const hidden = await page(session);
    assert.equal(hidden.name, 'release-notes', 'the block is split off while the bar is hidden');
    assert.equal(hidden.markdown.startsWith('# Release notes'), true);
    if (HAVE_ATSPI) {
      const item = menuEntries().find((e) => e.path.join('/') === 'View/Show Skill Details');
      assert.equal(item.checked, false);
    }

    await viewShowSkillDetails(win);
    await session.waitFor('return getComputedStyle(document.getElementById("fm-bar")).display !== "none"', { timeout: 15000 });
    await until(() => readFileSync(home.settingsFile, 'utf8').includes('"show_frontmatter": true'),
      { timeout: 10000, what: 'the choice to be saved' });
    assert.equal(windowTitle(win), 'SKILL.md — PenRook', 'toggling the bar changes nothing in the document');
  });
});

describe('untouched text stays untouched', () => {
  // A typical skill file: snake_case names, a table, nested lists, fenced code, an HTML
  // comment and escapes, all of which the editor would write differently.
  const lf = fixture('workflow-typical-skill.md');
  const blockEnd = lf.indexOf('\n---\n', 3) + 5;
  const block = lf.slice(0, blockEnd);
  const bodyLf = lf.slice(blockEnd + 1);
  const crlf = (s) => s.replace(/\n/g, '\r\n');
  const DESCRIPTION = 'description: Builds weekly CSV reports from the sales_data folder; use when asked for a report_summary.';
  const withDescription = (s) => s.replace(DESCRIPTION, `${DESCRIPTION} Also charts.`);

  // [case, file text, expected after a save without edits, expected after the
  // description field gained " Also charts."]
  const cases = [
    ['a skill file with LF line breaks', lf, lf, withDescription(lf)],
    // The block is always written with LF; the body keeps its CR LF.
    ['a skill file with CR LF line breaks', crlf(lf), `${block}\n${crlf(bodyLf)}`, `${withDescription(block)}\n${crlf(bodyLf)}`],
    ['a Markdown file with CR LF line breaks and no block', crlf(bodyLf), crlf(bodyLf),
      `---\ndescription: Also charts.\n---\n\n${crlf(bodyLf)}`],
  ];

  let home;
  let work;
  let session;
  let win;

  before(async () => {
    home = makeHome();
    work = join(home.home, 'work');
    mkdirSync(work);
    session = adopt(await launch({ home, cwd: work }));
    win = await editorWindow();
  });
  after(async () => {
    await quit(session, win);
    home?.remove();
  });

  async function openThroughDialog(path) {
    await keys(win, 'ctrl+o');
    await program.answerDialog('Open', path);
    await session.waitFor('return currentPath === arguments[0] && !dirty', { timeout: 15000 }, path);
    await waitTitle(win, `${path.split('/').pop()} — PenRook`);
  }

  async function saveAndRead(path) {
    const since = backdate(path);
    await keys(win, 'ctrl+s');
    await waitWritten(path, since);
    await waitTitle(win, `${path.split('/').pop()} — PenRook`);
    return readFileSync(path);
  }

  cases.forEach(([what, text, unedited, edited], i) => {
    test(`${what}: opened and saved without edits`, async () => {
      const path = join(work, `untouched-${i}.md`);
      writeFileSync(path, text);
      await openThroughDialog(path);
      assert.deepEqual((await saveAndRead(path)).toString('utf8'), unedited);
      assert.deepEqual(await saveAndRead(path), Buffer.from(unedited, 'utf8'), 'a second save writes the same bytes');
    });

    test(`${what}: only the description field edited`, async () => {
      const path = join(work, `described-${i}.md`);
      writeFileSync(path, text);
      await openThroughDialog(path);
      await session.click(await session.find('#fm-desc'));
      await keys(win, 'End');
      await typeText(win, i === 2 ? 'Also charts.' : ' Also charts.');
      await waitTitle(win, `● described-${i}.md — PenRook`);
      assert.equal((await saveAndRead(path)).toString('utf8'), edited);
    });
  });
});
