// A skill whose description is a folded YAML block, in the running program: the bar
// shows the folded text, one word of it is changed with real key presses, Ctrl+S
// writes it, and the file then says exactly that while every other key and the body
// keep their bytes.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import YAML from 'yaml';
import { inField, launchProgram, makeHome } from './lib/app.mjs';
import { editorWindow, keys, requireAtspi, typeText, waitTitle } from './lib/desktop.mjs';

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
