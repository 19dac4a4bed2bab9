// The open document and the world around it: real programs (git, a rename over the
// file, rm) change the file while PenRook has it open, and the program is killed
// while text is unsaved. Nothing the user typed and nothing another program wrote is
// lost without a word.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { inEditor, launchProgram, makeHome, until } from './lib/app.mjs';
import { editorWindow, keys, typeText, waitTitle } from './lib/desktop.mjs';

const V1 = '---\nname: notes\ndescription: First version.\n---\n\n# Notes\n\nThe first version.\n';
const V2 = '---\nname: notes\ndescription: Second version.\n---\n\n# Notes\n\nThe second version.\n';

const messageBar = (session) => session.exec(`
  const bar = document.getElementById('message-bar');
  return bar.hidden ? null : document.getElementById('message-text').textContent;`);
const diskBar = (session) => session.exec(`
  const bar = document.getElementById('disk-bar');
  return bar.hidden ? null : document.getElementById('disk-text').textContent;`);
const questionText = (session) => session.exec(`
  const q = document.getElementById('question');
  return q.hidden ? null : document.getElementById('question-text').textContent;`);
const press = (session, id) => session.exec(`document.getElementById('${id}').click(); return true`);
const state = (session) => session.exec(
  'return { path: currentPath, dirty, text: editor.getMarkdown(), desc: document.getElementById("fm-desc").value }');

// Another program saves by writing a new file and renaming it over the old one.
function renameOver(path, text) {
  writeFileSync(`${path}.theirs`, text);
  renameSync(`${path}.theirs`, path);
}

async function typeAtEnd(session, win, text) {
  await session.click(await session.find('.toastui-editor-ww-container .ProseMirror > p:last-of-type'));
  await keys(win, 'ctrl+End');
  await typeText(win, text, inEditor(session, text.trim()));
}

describe('a file changed by other programs while open', () => {
  let home;
  let dir;
  let doc;
  let session;
  let program;
  let win;
  const git = (...args) => execFileSync('git', ['-C', dir, ...args], { encoding: 'utf8' });

  before(async () => {
    home = makeHome();
    dir = join(home.home, 'skills', 'notes');
    doc = join(dir, 'SKILL.md');
    mkdirSync(dir, { recursive: true });
    git('init', '-q');
    git('config', 'user.email', 'test@example.com');
    git('config', 'user.name', 'Test');
    writeFileSync(doc, V1);
    git('add', 'SKILL.md');
    git('commit', '-qm', 'first');
    writeFileSync(doc, V2);
    git('commit', '-qam', 'second');
    ({ session, program } = await launchProgram({ home, args: [doc] }));
    win = await editorWindow({ program, title: 'SKILL.md — PenRook' });
  });
  after(async () => {
    await program.quit(win);
    await session.close();
    home.remove();
  });

  test('a clean document follows git checkout: reloaded, clean, and said', async () => {
    git('checkout', '-q', 'HEAD~1', '--', 'SKILL.md');
    const shown = await until(async () => {
      const s = await state(session);
      return s.text.includes('The first version.') && s;
    }, { what: 'the reload' });
    assert.equal(shown.dirty, false);
    assert.equal(shown.desc, 'First version.');
    assert.equal(await messageBar(session), '\u201CSKILL.md\u201D in notes changed on disk and was reloaded.');
    await waitTitle(win, 'SKILL.md — PenRook');
    // A reload is not an edit: undo has nothing to take back.
    await keys(win, 'ctrl+z');
    assert.equal((await state(session)).dirty, false);
    assert.equal(readFileSync(doc, 'utf8'), V1);
  });

  test('an edited document is never reloaded over: the bar, then Save asks', async () => {
    await typeAtEnd(session, win, ' Mine.');
    await waitTitle(win, '\u25CF SKILL.md \u2014 PenRook');
    renameOver(doc, V2);
    assert.equal(await until(() => diskBar(session), { what: 'the bar' }), '\u201CSKILL.md\u201D in notes changed on disk.');
    assert.ok((await state(session)).text.includes('Mine.'), 'the edits stay');
    assert.equal(readFileSync(doc, 'utf8'), V2, 'the file waits for the user');

    await keys(win, 'ctrl+s');
    assert.equal(await until(() => questionText(session), { what: 'the overwrite question' }),
      '\u201CSKILL.md\u201D in notes has changed on disk since it was opened. Overwrite it with your version?');
    await keys(win, 'Escape');
    await until(async () => (await questionText(session)) === null, { what: 'the question to close' });
    assert.equal(readFileSync(doc, 'utf8'), V2, 'Cancel writes nothing');
    assert.equal((await state(session)).dirty, true);

    await keys(win, 'ctrl+s');
    await until(() => questionText(session), { what: 'the question again' });
    await press(session, 'overwrite-confirm');
    await waitTitle(win, 'SKILL.md \u2014 PenRook');
    assert.match(readFileSync(doc, 'utf8'), /The first version\. Mine\.\n$/);
    assert.equal(await diskBar(session), null);
  });

  test('Keep Mine: the next Save overwrites that version without asking', async () => {
    await typeAtEnd(session, win, ' Again.');
    renameOver(doc, V2);
    await until(() => diskBar(session), { what: 'the bar' });
    await press(session, 'disk-keep');
    assert.equal(await diskBar(session), null);
    await keys(win, 'ctrl+s');
    await waitTitle(win, 'SKILL.md \u2014 PenRook');
    assert.equal(await questionText(session), null);
    assert.match(readFileSync(doc, 'utf8'), /Mine\. Again\.\n$/);
  });

  test('Reload asks about the edits, then shows the file', async () => {
    await typeAtEnd(session, win, ' Lost.');
    writeFileSync(doc, V2);  // written in place this time
    await until(() => diskBar(session), { what: 'the bar' });
    await press(session, 'disk-reload');
    await until(() => program.asking(), { what: 'the unsaved question' });
    await press(session, 'unsaved-discard');
    const shown = await until(async () => {
      const s = await state(session);
      return s.text.includes('The second version.') && s;
    }, { what: 'the reload' });
    assert.equal(shown.dirty, false);
    assert.equal(readFileSync(doc, 'utf8'), V2);
  });

  test('a deleted file leaves the document unsaved, and Save writes it again', async () => {
    rmSync(doc);
    assert.match(await until(() => messageBar(session), { what: 'the message' }),
      /^\u201CSKILL\.md\u201D in notes was deleted or moved away\. Save writes it again\.$/);
    await waitTitle(win, '\u25CF SKILL.md \u2014 PenRook');
    await keys(win, 'ctrl+s');
    await waitTitle(win, 'SKILL.md \u2014 PenRook');
    assert.equal(readFileSync(doc, 'utf8'), V2);
  });
});

describe('unsaved text after the program is killed', () => {
  let home;
  let doc;
  before(() => {
    home = makeHome();
    doc = join(home.home, 'draft.md');
    writeFileSync(doc, '# Draft\n\nOn disk.\n');
  });
  after(() => home.remove());

  const copies = () => (existsSync(home.recoveryDir)
    ? readdirSync(home.recoveryDir).filter((n) => n.endsWith('.json')) : []);

  // Starts PenRook on `args`, types `text` into the document and kills the program once
  // the recovery copy holds it.
  async function typeAndKill(args, text) {
    const { session, program } = await launchProgram({ home, args });
    const win = await editorWindow({ program });
    await typeAtEnd(session, win, text);
    await until(() => copies().some((n) => readFileSync(join(home.recoveryDir, n), 'utf8').includes(text.trim())),
      { what: 'the recovery copy', timeout: 20000 });
    process.kill(program.pid, 'SIGKILL');
    await until(() => !program.alive(), { what: 'the program to die' });
    await session.close().catch(() => {});
  }

  async function startAsked() {
    const { session, program } = await launchProgram({ home });
    const win = await editorWindow({ program });
    const asked = await until(() => questionText(session), { what: 'the recovery question' });
    return { session, program, win, asked };
  }

  test('is offered at the next start and Recover brings it back, bound and unsaved', async () => {
    await typeAndKill([doc], ' Typed before the crash.');
    const { session, program, win, asked } = await startAsked();
    try {
      assert.equal(asked.startsWith(`Recover unsaved changes to \u201C${doc}\u201D from `), true, asked);
      assert.match(asked, /\?$/);
      await press(session, 'recovery-recover');
      const s = await until(async () => {
        const now = await state(session);
        return now.text.includes('Typed before the crash.') && now;
      }, { what: 'the recovered text' });
      assert.equal(s.path, doc);
      assert.equal(s.dirty, true);
      await waitTitle(win, '\u25CF draft.md \u2014 PenRook');
      await keys(win, 'ctrl+s');
      await waitTitle(win, 'draft.md \u2014 PenRook');
      assert.match(readFileSync(doc, 'utf8'), /On disk\. Typed before the crash\.\n$/);
      await until(() => copies().length === 0, { what: 'the copies to go after the save' });
    } finally {
      await program.quit(win);
      await session.close();
    }
    assert.deepEqual(copies(), []);
  });

  // Recover, then Ctrl+S: the overwrite question, and Cancel writes nothing.
  async function saveAsksAndCancelKeeps(run, path, onDisk) {
    await keys(run.win, 'ctrl+s');
    const name = path.slice(path.lastIndexOf('/') + 1);
    assert.equal(await until(() => questionText(run.session), { what: 'the overwrite question' }),
      `\u201C${name}\u201D has changed on disk since it was opened. Overwrite it with your version?`);
    await keys(run.win, 'Escape');
    await until(async () => (await questionText(run.session)) === null, { what: 'the question to close' });
    assert.equal(readFileSync(path, 'utf8'), onDisk, 'Cancel writes nothing');
    assert.equal((await state(run.session)).dirty, true);
  }

  test('a copy whose file changed since opens as edited text whose first Save asks', async () => {
    await typeAndKill([doc], ' Before the change.');
    const theirs = '# Draft\n\nChanged by another program.\n';
    writeFileSync(doc, theirs);
    const run = await startAsked();
    try {
      assert.match(run.asked, /The file has changed on disk since; saving will ask before overwriting it\.$/);
      await press(run.session, 'recovery-recover');
      await until(async () => (await state(run.session)).text.includes('Before the change.'), { what: 'the recovered text' });
      await saveAsksAndCancelKeeps(run, doc, theirs);
    } finally {
      await run.program.quit(run.win).catch(() => {});
      await run.session.close();
    }
  });

  test('a copy that names a file with no version of it (planted), or was written by others, never aims a save', async () => {
    for (const n of copies()) rmSync(join(home.recoveryDir, n));
    mkdirSync(home.recoveryDir, { recursive: true, mode: 0o700 });
    const target = join(home.home, 'passwd');
    const original = 'root:x:0:0:root:/root:/bin/bash\n';
    writeFileSync(target, original);
    const copy = (path, text) => JSON.stringify({ version: 1, path, time: 1765757000, text });
    writeFileSync(join(home.recoveryDir, 's1-planted.json'), copy(target, 'pwned\n'), { mode: 0o600 });
    // Writable by others: passed over, never offered.
    writeFileSync(join(home.recoveryDir, 's2-shared.json'), copy(doc, 'shared\n'));
    execFileSync('chmod', ['0666', join(home.recoveryDir, 's2-shared.json')]);
    const run = await startAsked();
    try {
      assert.equal(run.asked.startsWith(`Recover unsaved changes to \u201C${target}\u201D from `), true, run.asked);
      await press(run.session, 'recovery-recover');
      await until(async () => (await state(run.session)).text.includes('pwned'), { what: 'the recovered text' });
      await saveAsksAndCancelKeeps(run, target, original);
      // No second question: the shared copy was never offered.
      assert.equal(await questionText(run.session), null);
    } finally {
      await run.program.quit(run.win).catch(() => {});
      await run.session.close();
    }
    rmSync(join(home.recoveryDir, 's2-shared.json'));
  });

  test('Discard leaves no copy; a copy whose file is gone opens untitled', async () => {
    await typeAndKill([doc], ' Thrown away.');
    let run = await startAsked();
    await press(run.session, 'recovery-discard');
    await until(() => copies().length === 0, { what: 'the copy to go' });
    assert.equal((await state(run.session)).dirty, false);
    await run.program.quit(run.win);
    await run.session.close();

    await typeAndKill([doc], ' Orphaned.');
    rmSync(doc);
    run = await startAsked();
    try {
      await press(run.session, 'recovery-recover');
      const s = await until(async () => {
        const now = await state(run.session);
        return now.text.includes('Orphaned.') && now;
      }, { what: 'the recovered text' });
      assert.equal(s.path, null);
      await waitTitle(run.win, '\u25CF Untitled \u2014 PenRook');
    } finally {
      await run.program.quit(run.win);
      await run.session.close();
    }
  });
});
