// The document workflow and the skill details bar as a new user meets them: a skill
// file given at launch, typing, Ctrl+S, Ctrl+N, Ctrl+O and Save As through the real
// file dialogs, the recent list, View → Show Skill Details through the real menu, and
// files that come back byte for byte when nothing in them was edited.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, utimesSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import {
  bridgeSettled, inEditor, inField, launchProgram, makeHome, readSettings, until, writtenFile,
} from './lib/app.mjs';
import { chooseByKeyboard, editorWindow, keys, readBar, requireAtspi, typeText, waitTitle, windowTitle } from './lib/desktop.mjs';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), 'fixtures');
const fixture = (name) => readFileSync(join(FIXTURES, name), 'utf8');

// The program the current session started, told apart from any other on the display.
let program = null;
async function start(options) {
  let session;
  ({ session, program } = await launchProgram(options));
  return session;
}

const menuItem = async (path) => (await readBar(program.pid)).find((e) => e.path.join('/') === path);

// Quit PenRook (Ctrl+Q) as a user would and wait until it has ended.
async function quit(session, win) {
  if (!session) return;
  try {
    if (program) await program.quit(win);
  } finally {
    await session.close();
  }
}

// The skill file as saved: the block as read (its keys in their order) and the body's
// heading, before the paragraph that the tests edit.
const SAVED_SKILL_HEAD = [
  '---',
  'license: MIT',
  'name: release-notes',
  'description: Writes release notes from a changelog.',
  'allowed-tools: Read, Write',
  '---',
  '',
  '# Release notes',
  '',
];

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

// Ctrl+S; resolves with the file's bytes once it holds `expected` and the window's
// title has lost the unsaved mark.
async function saveAndRead(win, path, expected) {
  const since = backdate(path);
  await keys(win, 'ctrl+s');
  await writtenFile(path, expected, { since });
  await waitTitle(win, `${basename(path)} — PenRook`);
  return readFileSync(path);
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
    requireAtspi();
    session = await start({ home, cwd: work, args: [skillPath] });
    win = await editorWindow({ program });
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
      markdown: '\n# Release notes\n\nWrite the notes in short sentences.\n',
    });
  });

  test('typing marks the window; Ctrl+S writes the block as read with the edited body and the mark goes', async () => {
    await clickIntoEditor(session, win);
    await typeText(win, ' Keep them friendly.', inEditor(session, ' Keep them friendly.'));
    await waitTitle(win, '● SKILL.md — PenRook');
    assert.equal(readFileSync(skillPath, 'utf8'), skillText, 'nothing written before saving');

    const saved = [
      ...SAVED_SKILL_HEAD,
      'Write the notes in short sentences. Keep them friendly.',
      '',
    ].join('\n');
    assert.equal((await saveAndRead(win, skillPath, saved)).toString('utf8'), saved);
  });

  test('Save As of a saved file proposes that file; confirming the replacement rewrites it', async () => {
    const saved = readFileSync(skillPath, 'utf8');
    const since = backdate(skillPath);
    await keys(win, 'ctrl+shift+s');
    // The dialog asks before replacing a file; the answer is yes.
    await program.answerDialog('Save', undefined, { replace: true });
    await writtenFile(skillPath, saved, { since });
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

  test('Ctrl+O through the dialog asks about unsaved changes; Don\'t Save replaces them with the chosen file', async () => {
    await clickIntoEditor(session, win);
    await typeText(win, 'Scratch text', inEditor(session, 'Scratch text'));
    await waitTitle(win, '● Untitled — PenRook');
    await keys(win, 'ctrl+o');
    await program.answerDialog('Open', notesPath);
    await until(() => program.asking(), { timeout: 20000, what: 'the unsaved-changes question' });
    assert.equal(await session.exec('return document.getElementById("unsaved-text").textContent'),
      'Save changes to \u201CUntitled\u201D before closing?');
    await session.click(await session.find('#unsaved-discard'));
    await waitTitle(win, 'notes.md — PenRook');
    assert.deepEqual(await page(session), {
      name: '',
      description: '',
      note: '',
      barShown: true,
      words: '11 words',
      markdown: '# Meeting notes\n\nAgreed on *three* changes for the next release.\n',
    });
    assert.equal(await session.exec('return currentPath'), notesPath);
  });

  test('saving an unbound document asks where; cancelled it writes nothing, then document.md in the home folder', async () => {
    await keys(win, 'ctrl+n');
    await waitTitle(win, 'Untitled — PenRook');
    await clickIntoEditor(session, win);
    await typeText(win, 'Fresh thoughts', inEditor(session, 'Fresh thoughts'));
    await waitTitle(win, '● Untitled — PenRook');

    // Ctrl+S of a document that has no file yet asks like Save As; Escape cancels.
    await keys(win, 'ctrl+s');
    await program.answerDialog('Save', null);
    // A write after the cancelled dialog would be a bridge call of the page.
    await bridgeSettled(session);
    assert.equal(windowTitle(win), '● Untitled — PenRook');
    assert.ok(!existsSync(join(home.home, 'document.md')));

    // Save As proposes document.md in the home folder: neither in the folder of the
    // document shown before nor in the one the program was started from (both "work").
    await keys(win, 'ctrl+shift+s');
    await program.answerDialog('Save');
    await writtenFile(join(home.home, 'document.md'), 'Fresh thoughts');
    assert.equal(readFileSync(join(home.home, 'document.md'), 'utf8'), 'Fresh thoughts');
    assert.ok(!existsSync(join(work, 'document.md')));
    await waitTitle(win, 'document.md — PenRook');
    assert.equal(await session.exec('return currentPath'), join(home.home, 'document.md'));
  });

  test('the opened files are remembered, newest first, and listed under File → Open Recent', async () => {
    // Saving does not make a file recent; opening does.
    const settings = [
      '{',
      '  "sources": [],',
      '  "recent": [',
      `    ${JSON.stringify(notesPath)},`,
      `    ${JSON.stringify(skillPath)}`,
      '  ],',
      '  "show_frontmatter": true',
      '}',
    ].join('\n');
    await writtenFile(home.settingsFile, settings);
    assert.equal(readFileSync(home.settingsFile, 'utf8'), settings);
    const recent = (await readBar(program.pid)).filter((e) => e.path[0] === 'File' && e.path[1] === 'Open Recent' && e.path.length === 3);
    assert.deepEqual(recent.map((e) => e.label), ['notes.md', 'SKILL.md', '', 'Clear Menu']);
  });

  test('View → Show Skill Details hides the bar; a save with the bar hidden keeps the block', async () => {
    await chooseByKeyboard(program.pid, win, ['View', 'Show Skill Details']);
    await session.waitFor('return getComputedStyle(document.getElementById("fm-bar")).display === "none"', { timeout: 15000 });
    await until(() => readSettings(home)?.show_frontmatter === false, { timeout: 10000, what: 'the choice to be saved' });
    assert.equal((await menuItem('View/Show Skill Details')).checked, false);

    // The second recent entry is the skill file; it opens with the bar still hidden.
    await chooseByKeyboard(program.pid, win, ['File', 'Open Recent', 'SKILL.md']);
    await waitTitle(win, 'SKILL.md — PenRook');
    const shown = await page(session);
    assert.equal(shown.barShown, false);
    assert.equal(shown.name, 'release-notes');
    assert.equal(shown.note, '+ 2 more keys preserved');

    await clickIntoEditor(session, win);
    await typeText(win, ' Link each change.', inEditor(session, ' Link each change.'));
    await waitTitle(win, '● SKILL.md — PenRook');
    const saved = [
      ...SAVED_SKILL_HEAD,
      'Write the notes in short sentences. Keep them friendly. Link each change.',
      '',
    ].join('\n');
    assert.equal((await saveAndRead(win, skillPath, saved)).toString('utf8'), saved);
    // Reopening moved the skill file to the head of the list.
    await until(() => readSettings(home)?.recent?.[0] === skillPath, { timeout: 10000, what: 'the recent list to change' });
    assert.deepEqual(JSON.parse(readFileSync(home.settingsFile, 'utf8')).recent, [skillPath, notesPath]);
  });

  test('the hidden bar stays hidden after a restart, and the menu shows it again', async () => {
    await quit(session, win);
    session = null;

    session = await start({ home, cwd: work, args: [skillPath] });
    win = await editorWindow({ program });
    await waitTitle(win, 'SKILL.md — PenRook');
    await session.waitFor('return getComputedStyle(document.getElementById("fm-bar")).display === "none"', { timeout: 15000 });
    const hidden = await page(session);
    assert.equal(hidden.name, 'release-notes', 'the block is split off while the bar is hidden');
    assert.equal(hidden.markdown.startsWith('\n# Release notes'), true);
    assert.equal((await menuItem('View/Show Skill Details')).checked, false);

    await chooseByKeyboard(program.pid, win, ['View', 'Show Skill Details']);
    await session.waitFor('return getComputedStyle(document.getElementById("fm-bar")).display !== "none"', { timeout: 15000 });
    await until(() => readSettings(home)?.show_frontmatter === true, { timeout: 10000, what: 'the choice to be saved' });
    assert.equal(windowTitle(win), 'SKILL.md — PenRook', 'toggling the bar changes nothing in the document');
  });
});

describe('untouched text stays untouched', () => {
  // A typical skill file: snake_case names, a table, nested lists, fenced code, an HTML
  // comment and escapes, all of which the editor would write differently.
  const lf = fixture('workflow-typical-skill.md');
  const blockEnd = lf.indexOf('\n---\n', 3) + 5;
  const bodyLf = lf.slice(blockEnd + 1);
  const crlf = (s) => s.replace(/\n/g, '\r\n');
  const DESCRIPTION = 'description: Builds weekly CSV reports from the sales_data folder; use when asked for a report_summary.';
  const withDescription = (s) => s.replace(DESCRIPTION, `${DESCRIPTION} Also charts.`);

  // [case, file text, expected after a save without edits, expected after the
  // description field gained " Also charts."]
  const cases = [
    ['a skill file with LF line breaks', lf, lf, withDescription(lf)],
    // The block keeps its CR LF, in the edited line too.
    ['a skill file with CR LF line breaks', crlf(lf), crlf(lf), crlf(withDescription(lf))],
    // A new block takes the body's line breaks and adds no blank line.
    ['a Markdown file with CR LF line breaks and no block', crlf(bodyLf), crlf(bodyLf),
      `---\r\ndescription: Also charts.\r\n---\r\n${crlf(bodyLf)}`],
  ];

  let home;
  let work;
  let session;
  let win;

  before(async () => {
    home = makeHome();
    work = join(home.home, 'work');
    mkdirSync(work);
    requireAtspi();
    session = await start({ home, cwd: work });
    win = await editorWindow({ program });
  });
  after(async () => {
    await quit(session, win);
    home?.remove();
  });

  async function openThroughDialog(path) {
    await program.open(win, path);
    await session.waitFor('return currentPath === arguments[0] && !dirty', { timeout: 15000 }, path);
  }

  cases.forEach(([what, text, unedited, edited], i) => {
    test(`${what}: opened and saved without edits`, async () => {
      const path = join(work, `untouched-${i}.md`);
      writeFileSync(path, text);
      await openThroughDialog(path);
      assert.deepEqual((await saveAndRead(win, path, unedited)).toString('utf8'), unedited);
      assert.deepEqual(await saveAndRead(win, path, unedited), Buffer.from(unedited, 'utf8'), 'a second save writes the same bytes');
    });

    test(`${what}: only the description field edited`, async () => {
      const path = join(work, `described-${i}.md`);
      writeFileSync(path, text);
      await openThroughDialog(path);
      await session.click(await session.find('#fm-desc'));
      // The description field wraps its text over lines: Ctrl+End reaches the end of it.
      await keys(win, 'ctrl+End');
      const typed = i === 2 ? 'Also charts.' : ' Also charts.';
      await typeText(win, typed, inField(session, 'fm-desc', typed));
      await waitTitle(win, `● described-${i}.md — PenRook`);
      assert.equal((await saveAndRead(win, path, edited)).toString('utf8'), edited);
    });
  });
});
