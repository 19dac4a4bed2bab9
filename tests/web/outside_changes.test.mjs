// The page's side of a file changed by other programs and of unsaved text kept against
// a crash, with the native answers played by the fake bridge: what each file-changed
// event does to a clean and an edited document, the questions and what each answer
// calls, and when the recovery copy is written and dropped.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, runSettled, startBrowser, stopBrowser, until } from './lib/page.mjs';

let session;
let server;
before(async () => ({ server, session } = await startBrowser()));
after(() => stopBrowser({ server, session }));

const PATH = '/skills/notes/SKILL.md';
const V1 = '---\nname: notes\ndescription: One.\n---\n\nFirst text.\n';
const V2 = '---\nname: notes\ndescription: Two.\n---\n\nSecond text.\n';
const CHANGED = 'the file has changed on disk since it was read';

const run = (body, ...args) => runSettled(session, body, ...args);
const calls = (name) =>
  session.exec('return window.__calls.filter((c) => c.command === arguments[0]).map((c) => c.args);', name);
const look = () => session.exec(`
  const text = (id) => { const e = document.getElementById(id); return e.hidden ? null : e.textContent; };
  return { dirty, path: currentPath, body: editor.getMarkdown().trim(), desc: document.getElementById('fm-desc').value,
    message: text('message-bar') && document.getElementById('message-text').textContent,
    bar: text('disk-bar') && document.getElementById('disk-text').textContent,
    question: text('question') && document.getElementById('question-text').textContent };`);
const edit = () => run(`editor.wwEditor.view.dispatch(editor.wwEditor.view.state.tr.insertText(' typed', 2))`);

async function openV1(extra = {}) {
  await openEditor(session, server, { commands: { read_file: { results: [{ result: V1 }, { result: V2 }] }, ...extra } });
  await run(`await openPath(arguments[0])`, PATH);
}

describe('a file changed on disk', () => {
  it('binds the watch to the open file and lets it go at New', async () => {
    await openV1();
    await run('await doNew()');
    assert.deepEqual(await calls('watch_file'), [{ path: PATH }, { path: null }]);
  });

  it('reads a clean document again in place and says so; the document stays clean', async () => {
    await openV1();
    await run(`window.__emit('file-changed', { path: arguments[0], state: 'changed', stamp: 's2' })`, PATH);
    await until(async () => (await look()).body === 'Second text.');
    assert.deepEqual(await look(), { dirty: false, path: PATH, body: 'Second text.', desc: 'Two.',
      message: '\u201CSKILL.md\u201D in notes changed on disk and was reloaded.', bar: null, question: null });
  });

  it('never reloads over edits: the bar; Keep Mine accepts that version, Reload asks first', async () => {
    await openV1();
    await edit();
    const event = { path: PATH, state: 'changed', stamp: '2a:00000000000000ff' };
    await run(`window.__emit('file-changed', arguments[0])`, event);
    let now = await look();
    assert.equal(now.bar, '\u201CSKILL.md\u201D in notes changed on disk.');
    assert.equal(now.dirty, true);
    assert.match(now.body, /typed/);
    await run(`document.getElementById('disk-keep').click()`);
    assert.deepEqual(await calls('accept_disk_version'), [{ path: PATH, stamp: event.stamp }]);
    assert.equal((await look()).bar, null);

    await run(`window.__emit('file-changed', arguments[0])`, event);
    await run(`document.getElementById('disk-reload').click()`);
    await until(() => session.exec('return !document.getElementById("unsaved-question").hidden'));
    await run(`document.getElementById('unsaved-discard').click()`);
    await until(async () => (await look()).body === 'Second text.');
    now = await look();
    assert.equal(now.dirty, false);
    assert.equal(now.bar, null);
  });

  it('Compare shows yours beside the version on disk, or as one list; Reload and Keep Mine stay', async () => {
    await openV1();
    await edit();
    await run(`window.__emit('file-changed', { path: arguments[0], state: 'changed', stamp: 's2' })`, PATH);
    await run(`document.getElementById('disk-compare').click()`);
    await until(() => session.exec('return !document.getElementById("disk-diff").hidden'));
    const table = () => session.exec(`return [...document.querySelectorAll('#disk-diff-body tr')]
      .map((tr) => (tr.className ? '[' + tr.className + '] ' : '')
        + [...tr.children].map((td) => (td.className ? td.className + ':' : '') + td.textContent).join(' | '))`);
    const rows = await table();
    assert.equal(rows[0], '[dd-hunk] Line 1 of yours, line 1 on disk');
    assert.ok(rows.includes('dd-num:3 | dd-del:description: One. | dd-num:3 | dd-add:description: Two.'), rows.join('\n'));
    await run(`document.getElementById('disk-diff-unified').click()`);
    const unified = await table();
    assert.ok(unified.includes('[dd-del] dd-num:3 | dd-num: | dd-sign:\u2212 | description: One.'), unified.join('\n'));
    assert.ok(unified.includes('[dd-add] dd-num: | dd-num:3 | dd-sign:+ | description: Two.'), unified.join('\n'));
    // Read-only, and the document is as it was; the bar keeps its choices.
    assert.equal(await session.exec('return document.querySelector("#disk-diff [contenteditable], #disk-diff textarea, #disk-diff input")'), null);
    const now = await look();
    assert.equal(now.dirty, true);
    assert.match(now.body, /typed/);
    assert.equal(now.bar, '\u201CSKILL.md\u201D in notes changed on disk.');
    await run(`document.getElementById('disk-keep').click()`);
    assert.equal(await session.exec('return document.getElementById("disk-diff").hidden'), true);
  });

  it('an event for another file, or with nothing open, changes nothing', async () => {
    await openV1();
    await run(`window.__emit('file-changed', { path: '/other.md', state: 'changed', stamp: 'x' })`);
    assert.equal((await calls('read_file')).length, 1);
    await run('await doNew()');
    await run(`window.__emit('file-changed', { path: arguments[0], state: 'deleted', stamp: 'none' })`, PATH);
    assert.equal((await look()).dirty, false);
  });

  it('a deleted file leaves the document unsaved and bound, and says so', async () => {
    await openV1();
    await run(`window.__emit('file-changed', { path: arguments[0], state: 'deleted', stamp: 'none' })`, PATH);
    const now = await look();
    assert.equal(now.dirty, true);
    assert.equal(now.path, PATH);
    assert.equal(now.message, '\u201CSKILL.md\u201D in notes was deleted or moved away. Save writes it again.');
  });

  it('a save refused for an unseen change asks; Cancel writes nothing, Overwrite writes over it', async () => {
    await openV1({ write_file: { results: [{ error: CHANGED }, { error: CHANGED }, { result: null }] } });
    await edit();
    const saving = session.execAsync('window.__saved = doSave(); return true');
    await saving;
    await until(async () => (await look()).question);
    assert.equal((await look()).question,
      '\u201CSKILL.md\u201D in notes has changed on disk since it was opened. Overwrite it with your version?');
    assert.equal(await session.exec('return document.activeElement.id'), 'overwrite-cancel');
    await session.exec(`document.getElementById('question').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`);
    assert.equal(await session.execAsync('return await window.__saved'), false);
    assert.equal((await look()).dirty, true);

    await session.execAsync('window.__saved = doSave(); return true');
    await until(async () => (await look()).question);
    await run(`document.getElementById('overwrite-confirm').click()`);
    assert.equal(await session.execAsync('return await window.__saved'), true);
    const writes = await calls('write_file');
    assert.equal(writes.length, 3);
    assert.equal(writes[0].overwrite, undefined);
    assert.equal(writes[2].overwrite, true);
    assert.equal((await look()).dirty, false);
    assert.equal((await look()).message, null, 'a refusal the user answered is no error');
  });
});

describe('unsaved text kept against a crash', () => {
  it('is written two seconds after an edit and dropped by the save', async () => {
    await openV1();
    await edit();
    assert.deepEqual(await calls('recovery_save'), []);
    await until(async () => (await calls('recovery_save')).length === 1, { timeout: 5000 });
    const [copy] = await calls('recovery_save');
    assert.equal(copy.path, PATH);
    assert.match(copy.text, /^---\nname: notes\ndescription: One\.\n---\n\n/, 'the whole document as saved');
    assert.match(copy.text, /typed/);
    await run('await doSave()');
    assert.equal((await calls('recovery_drop')).length, 1);
  });

  it('that cannot be written is said once, and editing goes on', async () => {
    await openV1({ recovery_save: { error: 'Permission denied (os error 13)' } });
    await edit();
    await until(async () => (await look()).message, { timeout: 5000 });
    assert.equal((await look()).message,
      'Unsaved changes cannot be kept for recovery after a crash: Permission denied (os error 13)');
    await run(`document.getElementById('message-dismiss').click()`);
    await edit();
    await until(async () => (await calls('recovery_save')).length === 2, { timeout: 5000 });
    assert.equal((await look()).message, null);
    assert.equal((await look()).dirty, true);
  });

  const COPIES = [
    { id: 's9-a', path: PATH, exists: true, time: 1765757000, stamp: '5:0000000000000001', text: V2 },
    { id: 's9-b', path: '/gone/orphan.md', exists: false, time: 1765756000, stamp: '', text: '# Orphan\n' },
  ];

  it('offered at start, newest first: Discard removes it, Recover opens it unsaved and bound', async () => {
    await openEditor(session, server, { commands: { recovery_orphans: { result: COPIES } } });
    await until(async () => (await look()).question);
    assert.match((await look()).question, /^Recover unsaved changes to \u201C\/skills\/notes\/SKILL\.md\u201D from .+\?$/);
    assert.equal(await session.exec('return document.activeElement.id'), 'recovery-recover');
    await run(`document.getElementById('recovery-discard').click()`);
    assert.deepEqual(await calls('recovery_discard'), [{ id: 's9-a' }]);
    await until(async () => /\u201C\/gone\/orphan\.md\u201D/.test((await look()).question || ''));
    await run(`document.getElementById('recovery-recover').click()`);
    await until(async () => (await calls('recovery_discard')).length === 2);
    const now = await look();
    assert.equal(now.path, null, 'its file is gone: untitled');
    assert.equal(now.dirty, true);
    assert.equal(now.body, '# Orphan');
    assert.equal((await calls('recovery_save')).length, 1, 'its own copy before the old one goes');
  });

  it('Recover of a copy whose file is there binds it and accepts only the version it was based on', async () => {
    await openEditor(session, server, { commands: { recovery_orphans: { result: [COPIES[0]] } } });
    await until(async () => (await look()).question);
    await run(`document.getElementById('recovery-recover').click()`);
    await until(async () => (await calls('recovery_discard')).length === 1);
    const now = await look();
    assert.deepEqual([now.path, now.dirty, now.body, now.desc], [PATH, true, 'Second text.', 'Two.']);
    assert.deepEqual(await calls('accept_disk_version'), [{ path: PATH, stamp: COPIES[0].stamp }]);
    assert.deepEqual((await calls('watch_file')).at(-1), { path: PATH });
  });
});
