// Skill frontmatter in the running program. A description written as a folded YAML
// block, one that only lenient YAML readers accept (a quoted value going on at the
// first column) and a quoted value over three lines in a block that no YAML reader
// accepts: the bar shows each whole, one word of it is changed with real key presses,
// Ctrl+S writes it, and the file then says exactly that to the yaml package and to
// the catalogue's libyaml while every other key and the body keep their bytes. Repair
// and its undo, and a few thousand generated blocks that the bar and the catalogue
// must read alike, before and after an edit.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import YAML from 'yaml';
import { inField, invoke, launchProgram, makeHome, until } from './lib/app.mjs';
import { editorWindow, keys, requireAtspi, typeText, waitTitle } from './lib/desktop.mjs';
import { generateBlocks, newDescription } from './lib/frontmatter_blocks.mjs';

const BLOCK = [
  '---',
  'name: release-notes',
  'description: >-',
  '  Drafts release notes from merged pull requests.',
  '  Use when the user asks for a changelog',
  '  or for the notes of a tagged version.',
  'license: MIT',
  'metadata:',
  '  owner: docs_team',
  '  version: "1.4"',
  '---',
  '',
].join('\n');
// Escapes and underscores that the editor would write differently.
const BODY = '\n# Release notes\n\nGroup the *merged* pull_requests by area.\n\n* one\n* two\n';
const FOLDED = 'Drafts release notes from merged pull requests. Use when the user asks for a changelog'
  + ' or for the notes of a tagged version.';
const EDITED = FOLDED.replace(/version\.$/, 'release.');

// The block's data and the body of the file's text.
function split(text) {
  const m = /^---\n([\s\S]*?)\n---\n?/.exec(text);
  assert.ok(m, `a frontmatter block:\n${text}`);
  return { data: YAML.parse(m[1], { schema: 'failsafe', uniqueKeys: true }), body: text.slice(m[0].length) };
}

describe('a folded description edited in the running program', () => {
  let home;
  let session;
  let program;
  let win;
  let skillPath;

  before(async () => {
    home = makeHome();
    const work = join(home.home, 'work');
    mkdirSync(work);
    skillPath = join(work, 'SKILL.md');
    writeFileSync(skillPath, BLOCK + BODY);
    requireAtspi();
    ({ session, program } = await launchProgram({ home, cwd: work, args: [skillPath] }));
    win = await editorWindow({ program });
  });
  after(async () => {
    try {
      if (program) await program.quit(win);
    } finally {
      await session?.close();
      home?.remove();
    }
  });

  test('the bar shows the folded text; one word changed and saved is all that changes', async () => {
    await waitTitle(win, 'SKILL.md — PenRook');
    assert.deepEqual(await session.exec(`return [document.getElementById('fm-name').value,
      document.getElementById('fm-desc').value, document.getElementById('fm-note').textContent]`),
    ['release-notes', FOLDED, '+ 2 more keys preserved']);

    // The last word, "version.", typed over as "release.".
    await session.click(await session.find('#fm-desc'));
    await keys(win, 'ctrl+End');
    await keys(win, ...Array('version.'.length).fill('BackSpace'));
    await typeText(win, 'release.', inField(session, 'fm-desc', 'release.'));
    assert.equal(await session.exec(`return document.getElementById('fm-desc').value`), EDITED);
    await waitTitle(win, '● SKILL.md — PenRook');

    await keys(win, 'ctrl+s');
    // The unsaved mark goes once the write has been answered.
    await waitTitle(win, 'SKILL.md — PenRook');
    const saved = split(readFileSync(skillPath, 'utf8'));
    const before = split(BLOCK + BODY);
    assert.equal(saved.data.description, EDITED);
    assert.deepEqual(saved.data, { ...before.data, description: EDITED });
    assert.equal(saved.body, before.body, 'the body keeps its bytes');
  });
});

// Only lenient readers accept it: the quoted description goes on at the first column,
// with a list line, trailing double spaces and a flow-style mapping after it.
const LENIENT = ['---', 'name: radio-notes', 'description: "Summarises radio traffic.  ',
  '- use when a channel is named;  ', '(2) exports the log."', 'metadata: {"tool": {"emoji": "📡"}}',
  'license: MIT', '---', '', '# Radio', ''].join('\n');
const LENIENT_SHOWN = 'Summarises radio traffic. - use when a channel is named; (2) exports the log.';
const LENIENT_DATA = { name: 'radio-notes', description: LENIENT_SHOWN, metadata: { tool: { emoji: '📡' } }, license: 'MIT' };
// No YAML reader accepts it (the last line); the quoted value spans three lines.
const INVALID = ['---', 'name: three-lines', 'description: "Reads a quoted value', '  over three lines',
  '  and keeps it whole."', 'usage: Use when: broken', '---', '', '# Three', ''].join('\n');
const INVALID_SHOWN = 'Reads a quoted value over three lines and keeps it whole.';

describe('blocks that strict YAML rejects, in the running program', () => {
  let home;
  let session;
  let program;
  let win;
  let work;

  // A skill folder of its own for `text`; its SKILL.md path.
  const skill = (folder, text) => {
    mkdirSync(join(work, folder), { recursive: true });
    const path = join(work, folder, 'SKILL.md');
    writeFileSync(path, text);
    return path;
  };
  const open = async (path) => {
    await session.execAsync('await openPath(arguments[0]);', path);
    await waitTitle(win, 'SKILL.md — PenRook');
  };
  const bar = () => session.exec(`return [document.getElementById('fm-name').value,
    document.getElementById('fm-desc').value, document.getElementById('fm-warning').hidden ? '' :
    document.getElementById('fm-warning').textContent];`);
  // The last word of the description typed over with real key presses, then Ctrl+S.
  const retypeLastWord = async (word, typed) => {
    await session.click(await session.find('#fm-desc'));
    await keys(win, 'ctrl+End');
    await keys(win, ...Array(word.length).fill('BackSpace'));
    await typeText(win, typed, inField(session, 'fm-desc', typed));
    await waitTitle(win, '● SKILL.md — PenRook');
    await keys(win, 'ctrl+s');
    await waitTitle(win, 'SKILL.md — PenRook');
  };
  // The catalogue's record of the skill in `folder`: its own reading, by libyaml.
  const catalogued = async (folder) => {
    const { ok } = await invoke(session, 'scan_skills', { roots: [join(work, folder)] });
    assert.equal(ok.length, 1);
    return ok[0];
  };
  const content = (text) => /^---\r?\n([\s\S]*?)\r?\n---/.exec(text)[1];

  before(async () => {
    home = makeHome();
    work = join(home.home, 'work');
    mkdirSync(work);
    requireAtspi();
    ({ session, program } = await launchProgram({ home, cwd: work }));
    win = await editorWindow({ program });
  });
  after(async () => {
    try {
      if (program) await program.quit(win);
    } finally {
      await session?.close();
      home?.remove();
    }
  });

  test('a description only lenient readers accept shows whole; one word changed is saved as that value', async () => {
    const path = skill('radio-notes', LENIENT);
    await open(path);
    const [name, description, warning] = await bar();
    assert.deepEqual([name, description], ['radio-notes', LENIENT_SHOWN]);
    assert.match(warning, /^Frontmatter is not valid YAML \(line 4\): /);

    await retypeLastWord('log.', 'notes.');
    const edited = LENIENT_SHOWN.replace(/log\.$/, 'notes.');
    const saved = readFileSync(path, 'utf8');
    const data = YAML.parse(content(saved), { schema: 'failsafe', uniqueKeys: true });
    assert.deepEqual(data, { ...LENIENT_DATA, description: edited });
    assert.ok(saved.endsWith('\n---\n\n# Radio\n'), 'the body keeps its bytes');
    const record = await catalogued('radio-notes');
    assert.deepEqual([record.name, record.description], ['radio-notes', edited]);
    assert.ok(!record.problems.some((p) => p.rule === 'invalid-yaml'), 'the catalogue reads it as valid YAML');
  });

  test('a quoted value over three lines in a block no reader accepts is replaced whole', async () => {
    const path = skill('three-lines', INVALID);
    await open(path);
    assert.deepEqual((await bar()).slice(0, 2), ['three-lines', INVALID_SHOWN]);

    await retypeLastWord('whole.', 'intact.');
    const edited = INVALID_SHOWN.replace(/whole\.$/, 'intact.');
    const saved = readFileSync(path, 'utf8').split('\n');
    const was = INVALID.split('\n');
    // The three lines of the old value gave way to one; every other line is as it was.
    assert.deepEqual([...saved.slice(0, 2), ...saved.slice(3)], [...was.slice(0, 2), ...was.slice(5)]);
    assert.equal(YAML.parse(saved[2]).description, edited);
    const record = await catalogued('three-lines');
    assert.deepEqual([record.name, record.description], ['three-lines', edited]);
    assert.ok(record.problems.some((p) => p.rule === 'invalid-yaml'), 'still not valid YAML for the catalogue');
  });

  test('Repair writes valid YAML with the same data; Ctrl+Z before saving restores the original bytes', async () => {
    const path = skill('radio-repair', LENIENT);
    await open(path);
    await session.click(await session.find('#fm-repair'));
    await waitTitle(win, '● SKILL.md — PenRook');
    assert.equal((await bar())[2], '', 'the warning is gone');
    await keys(win, 'ctrl+s');
    await waitTitle(win, 'SKILL.md — PenRook');
    const repaired = readFileSync(path, 'utf8');
    assert.deepEqual(YAML.parse(content(repaired), { schema: 'failsafe', uniqueKeys: true }), LENIENT_DATA);
    assert.ok(repaired.endsWith('\n---\n\n# Radio\n'), 'the body keeps its bytes');
    assert.ok(!(await catalogued('radio-repair')).problems.some((p) => p.rule === 'invalid-yaml'));

    const other = skill('three-repair', INVALID);
    await open(other);
    await session.click(await session.find('#fm-repair'));
    await waitTitle(win, '● SKILL.md — PenRook');
    await keys(win, 'ctrl+z');
    await waitTitle(win, 'SKILL.md — PenRook');
    assert.match((await bar())[2], /^Frontmatter is not valid YAML/);
    assert.equal(await session.execAsync('return composeContent();'), INVALID);
    await keys(win, 'ctrl+s');
    await until(() => readFileSync(other, 'utf8') === INVALID, { what: 'the original bytes in the file' });
  });

  test('a few thousand generated blocks: the bar and the catalogue read each alike, before and after an edit', async () => {
    const blocks = generateBlocks(3000);
    const gen = join(work, 'generated');
    const edits = join(work, 'edited');
    blocks.forEach((b) => {
      mkdirSync(join(gen, b.name), { recursive: true });
      writeFileSync(join(gen, b.name, 'SKILL.md'), b.text);
    });
    // The page's reading of every block and of its text after the description edit, as
    // the page asks the core for them through the bridge.
    const page = await session.execAsync(`
      const [texts, root, names] = arguments;
      const invoke = (command, args) => window.penrook.invoke(command, args);
      const family = (fm) => (fm.valid_yaml ? 'valid' : fm.lenient ? 'lenient' : 'invalid');
      const reading = async (text, folder) => {
        const fm = await invoke('frontmatter_read', { text });
        const problems = await invoke('lint_skill_text', { text, folder });
        return { name: fm.name, description: fm.description, family: family(fm),
          problems: problems.map((p) => (p.rule === 'invalid-yaml' && fm.lenient ? p.text : p.rule)) };
      };
      const out = [];
      for (const [i, text] of texts.entries()) {
        const before = await reading(text, root + '/' + names[i]);
        const description = newDescriptionFor(before.description, i);
        const written = await invoke('frontmatter_edit', { text, description });
        out.push({ before, written, after: await reading(written, root + '/' + names[i]), description });
      }
      return out;
      function newDescriptionFor(old, i) { return (${newDescription.toString()})(old, i); }`,
    blocks.map((b) => b.text), gen, blocks.map((b) => b.name));
    page.forEach((p, i) => {
      mkdirSync(join(edits, blocks[i].name), { recursive: true });
      writeFileSync(join(edits, blocks[i].name, 'SKILL.md'), p.written);
    });
    const native = async (root) => {
      const { ok } = await invoke(session, 'scan_skills', { roots: [root] });
      return new Map(ok.map((r) => [r.dir.slice(root.length + 1), r]));
    };
    const catalogue = await native(gen);
    const catalogueEdited = await native(edits);
    const reads = (record, lenient) => ({ name: record.name, description: record.description,
      problems: record.problems.map((p) => (p.rule === 'invalid-yaml' && lenient ? p.text : p.rule)) });
    let checked = 0;
    blocks.forEach((b, i) => {
      const p = page[i];
      assert.equal(p.before.family, b.family, `${b.name} (${b.shape}): the family it was made as`);
      const lenientBefore = p.before.family === 'lenient';
      assert.deepEqual(reads(catalogue.get(b.name), lenientBefore),
        { name: p.before.name || b.name, description: p.before.description, problems: p.before.problems }, `${b.name} (${b.shape})`);
      // The edit reads back exactly, in both readers, and leaves the name alone; a
      // block that lenient readers accepted still is.
      assert.equal(p.after.description, p.description, `${b.name}: edited`);
      assert.equal(p.after.name, p.before.name, `${b.name}: name kept`);
      if (b.family !== 'invalid') assert.notEqual(p.after.family, 'invalid', `${b.name}: still readable`);
      const lenientAfter = p.after.family === 'lenient';
      assert.deepEqual(reads(catalogueEdited.get(b.name), lenientAfter),
        { name: p.after.name || b.name, description: p.description, problems: p.after.problems }, `${b.name}: edited, catalogue`);
      if (p.after.family === 'valid') {
        assert.equal(YAML.parse(content(p.written), { schema: 'failsafe', uniqueKeys: true }).description, p.description);
      }
      checked += 1;
    });
    assert.equal(checked, 3000);
  });
});
