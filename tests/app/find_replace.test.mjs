// Find and replace as a user meets it in the running program: Ctrl+F and Ctrl+R from
// the keyboard, the query typed into the dialog, the engine's own find-in-page, Replace
// All, and Ctrl+S writing the edited skill back to its file.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { bridgeSettled, launch, makeHome, until } from './lib/app.mjs';
import { editorWindow as findEditorWindow, keys as press, typeText as type, xWindows } from './lib/desktop.mjs';

const FRONTMATTER = '---\nname: changelog-helper\ndescription: Turns a draft changelog into release notes.\n---\n';
const SKILL = `${FRONTMATTER}
# Changelog helper

Read the draft first. Every Draft entry needs a date and an author, and an Entry without them waits.

- keep the release_tag in the title
- a DRAFT is never published
- one ENTRY for each change
`;

describe('find and replace in the running program', () => {
  let home;
  let file;
  let session;
  let editorWindow;

  before(async () => {
    home = makeHome();
    const dir = mkdtempSync(join(home.home, 'work-'));
    file = join(dir, 'SKILL.md');
    writeFileSync(file, SKILL);
    session = await launch({ home, cwd: dir, args: ['SKILL.md'] });
    await session.waitFor('return currentPath !== null && editor.getMarkdown().includes("Changelog helper")',
      { timeout: 30000 });
    editorWindow = await findEditorWindow({ title: 'SKILL.md — PenRook' });
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  const windowTitle = () => xWindows().find((w) => w.id === editorWindow.id)?.name;

  // Keys pressed in the editor window, as at the keyboard.
  const keys = (key) => press(editorWindow, key);
  // Text typed into the focused field of the dialog, once the field shows it.
  const typeText = (text) => type(editorWindow, text,
    () => session.exec('return document.activeElement.value === arguments[0]', text));
  // Ctrl+F or Ctrl+R, once the dialog has opened in its mode with the focus on the query.
  async function openDialog(key) {
    await keys(key);
    await session.waitFor(`const d = document.getElementById('fr-dialog');
      return !d.hidden && d.classList.contains('replace-mode') === arguments[0] && document.activeElement.id === 'fr-find'`,
    { timeout: 10000 }, key === 'ctrl+r');
  }
  // Tab from the query to the replacement.
  async function toReplacement() {
    await keys('Tab');
    await session.waitFor('return document.activeElement.id === "fr-replace"', { timeout: 10000 });
  }

  const dialog = () => session.exec(`
    const d = document.getElementById('fr-dialog');
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return {
      open: !d.hidden && shown('fr-dialog'),
      replaceMode: d.classList.contains('replace-mode'),
      active: [...d.querySelectorAll('.active')].map((e) => e.id),
      replaceShown: shown('fr-replace') && shown('fr-replace-all'),
      focus: document.activeElement.id,
      find: document.getElementById('fr-find').value,
      status: document.getElementById('fr-status').textContent,
    };`);

  const clickButton = async (id) => session.click(await session.find(`#${id}`));

  test('Ctrl+F and Ctrl+R open the dialog in their modes, Escape closes it', async () => {
    // A word selected in the document becomes the query.
    await session.exec(`
      const h1 = document.querySelector('.toastui-editor-ww-container h1');
      const text = h1.firstChild;
      const range = document.createRange();
      range.setStart(text, text.data.indexOf('helper'));
      range.setEnd(text, text.data.indexOf('helper') + 'helper'.length);
      getSelection().removeAllRanges();
      getSelection().addRange(range);`);
    const cases = [
      // keys, replace mode, active tab
      ['ctrl+f', false, 'fr-tab-find'],
      ['ctrl+r', true, 'fr-tab-replace'],
      ['ctrl+f', false, 'fr-tab-find'],
    ];
    for (const [key, replaceMode, tab] of cases) {
      await openDialog(key);
      assert.deepEqual(await dialog(), {
        open: true, replaceMode, active: [tab], replaceShown: replaceMode, focus: 'fr-find', find: 'helper', status: '',
      }, key);
    }
    await keys('Escape');
    await session.waitFor('return document.getElementById("fr-dialog").hidden', { timeout: 10000 });
    assert.equal(await session.exec('return document.getElementById("editor").contains(document.activeElement)'), true,
      'the focus is back in the editor');
    assert.equal(windowTitle(), 'SKILL.md — PenRook');
    assert.equal(await session.exec('return dirty'), false);
  });

  test('Find Next walks through the matches on the page with Enter, any case, and never edits', async () => {
    const markdown = await session.exec('return editor.getMarkdown()');
    await openDialog('ctrl+f');
    await typeText('ENTRY');
    const seen = [];
    // The match marked on the page, and where the focus is.
    const selection = () => session.exec(`
        const current = CSS.highlights.get('fr-current');
        const r = current && [...current][0];
        if (!r) return null;
        const block = r.startContainer.parentElement.closest('p, li, h1');
        return { text: String(r), inEditor: document.getElementById('editor').contains(r.startContainer),
          where: block ? block.textContent.slice(0, 12) + '@' + r.startOffset : null,
          focus: document.activeElement.id, status: document.getElementById('fr-status').textContent };`);
    for (let i = 0; i < 4; i++) {
      const before = JSON.stringify(await selection());
      await keys('Return');
      // Each press moves the mark on to another match; the focus stays in the dialog.
      const hit = await until(async () => {
        const now = await selection();
        return JSON.stringify(now) !== before && now;
      }, { timeout: 10000, what: `the selection to move after press ${i + 1}` }).catch(() => selection());
      assert.ok(hit, `press ${i + 1}: something is selected`);
      assert.equal(hit.text.toLowerCase(), 'entry', `press ${i + 1}`);
      assert.equal(hit.inEditor, true, `press ${i + 1}: the match is in the document, not the dialog`);
      assert.equal(hit.focus, 'fr-find', `press ${i + 1}`);
      assert.equal(hit.status, `${(i % 3) + 1} of 3`, `press ${i + 1}`);
      seen.push(hit.where);
    }
    // Three matches in the body; the fourth press wraps around to the first.
    assert.equal(new Set(seen.slice(0, 3)).size, 3, `distinct matches: ${seen}`);
    assert.equal(seen[3], seen[0], 'wraps to the first match');

    await openDialog('ctrl+f');
    await typeText('zebra');
    await keys('Return');
    await session.waitFor('return document.getElementById("fr-status").textContent === "No matches"', { timeout: 10000 });

    assert.equal(await session.exec('return editor.getMarkdown()'), markdown, 'Enter never reached the text');
    assert.equal(await session.exec('return dirty'), false);
    assert.equal(windowTitle(), 'SKILL.md — PenRook');
    await keys('Escape');
  });

  test('Enter on a phrase of the description shows it there and never edits the bar or the file', async () => {
    const bytes = readFileSync(file);
    const description = 'Turns a draft changelog into release notes.';
    await openDialog('ctrl+f');
    await typeText('release notes');
    for (let i = 0; i < 5; i++) await keys('Return');
    // Keys reach the page in order: once a key typed after the presses shows, all five
    // Enter presses were handled where the focus was.
    await keys('space');
    await session.waitFor('return document.getElementById("fr-find").value === "release notes "', { timeout: 10000 });
    await keys('BackSpace');
    await keys('Return');
    await session.waitFor('return document.getElementById("fr-status").textContent === "1 of 1"', { timeout: 10000 });
    assert.deepEqual(await session.exec(`return { focus: document.activeElement.id, match: frCurrentMatch(),
      description: document.getElementById('fm-desc').value, dirty, markdown: editor.getMarkdown() }`), {
      focus: 'fr-find',
      match: { scope: 'description', start: 29, end: 42, text: 'release notes' },
      description,
      dirty: false,
      markdown: await session.exec('return editor.getMarkdown()'),
    });
    assert.equal(windowTitle(), 'SKILL.md — PenRook');
    assert.deepEqual(readFileSync(file), bytes, 'the file is untouched');

    // Escape takes the focus to the match, selected in the description.
    await keys('Escape');
    await session.waitFor('return document.activeElement.id === "fm-desc"', { timeout: 10000 });
    assert.deepEqual(await session.exec(`const d = document.getElementById('fm-desc');
      return [d.selectionStart, d.selectionEnd, d.value, dirty];`), [29, 42, description, false]);
  });

  test('Replace All without a match says "No matches" and leaves the title clean', async () => {
    const markdown = await session.exec('return editor.getMarkdown()');
    const mtime = statSync(file).mtimeMs;
    await openDialog('ctrl+r');
    await typeText('zebra');
    await toReplacement();
    await typeText('horse');
    await clickButton('fr-replace-all');
    await session.waitFor('return document.getElementById("fr-status").textContent === "No matches"', { timeout: 10000 });
    // A change of the title or a write would be a bridge call of the page.
    await bridgeSettled(session);
    assert.equal(windowTitle(), 'SKILL.md — PenRook');
    assert.equal(await session.title(), 'SKILL.md — PenRook');
    assert.equal(await session.exec('return dirty'), false);
    assert.equal(await session.exec('return editor.getMarkdown()'), markdown);
    assert.equal(statSync(file).mtimeMs, mtime);
    await keys('Escape');
  });

  test('Replace All edits the body and the description, and Ctrl+S writes both to the file', async () => {
    const cases = [
      // query as typed, replacement, status (three in the body, one in the description)
      ['DRAFT', 'final copy', 'Replaced 4 matches'],
      // Typed as it looks on screen; the source holds the underscore escaped.
      ['release_tag', 'version', 'Replaced 1 match'],
    ];
    for (const [query, replacement, status] of cases) {
      await openDialog('ctrl+r');
      await typeText(query);
      await toReplacement();
      await typeText(replacement);
      assert.deepEqual(await session.exec(`return [document.getElementById('fr-find').value,
        document.getElementById('fr-replace').value]`), [query, replacement], 'the fields hold the typed texts');
      await clickButton('fr-replace-all');
      await session.waitFor('return document.getElementById("fr-status").textContent === arguments[0]',
        { timeout: 10000 }, status);
    }
    await until(() => windowTitle() === '● SKILL.md — PenRook', { timeout: 10000, what: 'the unsaved mark' });
    await keys('Escape');

    await keys('ctrl+s');
    await until(() => windowTitle() === 'SKILL.md — PenRook', { timeout: 15000, what: 'the title without the mark' });
    const saved = readFileSync(file, 'utf8');
    // The description's match was replaced too; the block keeps its form otherwise.
    const block = FRONTMATTER.replace('a draft', 'a final copy');
    assert.ok(saved.startsWith(block), `frontmatter:\n${saved}`);
    assert.deepEqual(await session.execAsync(`const fm = await readFrontmatter(arguments[0]);
      return [fm.name, fm.description];`, saved), ['changelog-helper', 'Turns a final copy changelog into release notes.']);
    const body = saved.slice(block.length);
    assert.doesNotMatch(body, /draft/i);
    assert.doesNotMatch(body, /release/);
    assert.match(body, /Read the final copy first\. Every final copy entry needs a date and an author,/);
    assert.match(body, /keep the version in the title/);
    assert.match(body, /a final copy is never published/);
    assert.doesNotMatch(body, /\\/, 'no escape left behind by the replacement');
    assert.equal(await session.exec('return dirty'), false);
  });

  test('Ctrl+Z and Ctrl+Shift+Z in the description undo and redo the typing there', async () => {
    const markdown = await session.exec('return editor.getMarkdown()');
    const read = await session.exec(`const d = document.getElementById('fm-desc');
      d.focus(); d.setSelectionRange(d.value.length, d.value.length); return d.value;`);
    const description = () => session.exec('return document.getElementById("fm-desc").value');
    await type(editorWindow, ' Twice', async () => (await description()) === `${read} Twice`);
    await keys('ctrl+z');
    await until(async () => (await description()) === read, { timeout: 10000, what: 'the typing undone' });
    await keys('ctrl+shift+z');
    await until(async () => (await description()) === `${read} Twice`, { timeout: 10000, what: 'the typing redone' });
    await keys('ctrl+z');
    await until(async () => (await description()) === read, { timeout: 10000, what: 'the typing undone again' });
    assert.equal(await session.exec('return editor.getMarkdown()'), markdown, 'the body is untouched');
  });
});
