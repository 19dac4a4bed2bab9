// The document workflow: New, Open, Save, Save As, files handed over from outside, the
// pending file at start, the menu's payloads, and saving a file that was not edited.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import YAML from 'yaml';
import {
  EDITOR_READY, answerDontSave, openEditor, runSettled, startBrowser, stopBrowser,
} from './lib/page.mjs';

const FIXTURES = join(fileURLToPath(new URL('.', import.meta.url)), 'fixtures', 'skills');
const UNTITLED = 'Untitled \u2014 PenRook';
const MD_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown', 'txt'] }];
const SAVE_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown'] }];

let session;
let server;
before(async () => ({ server, session } = await startBrowser()));
after(() => stopBrowser({ server, session }));

// The page with the fake bridge, which records the unhandled promise rejections: they
// would mean a failure that the page did not take care of.
// New and every open ask before they replace unsaved edits; here the user always
// answers Don't Save, and every question asked is recorded in window.__asked.
const openPage = async (fake = {}, ready = EDITOR_READY) => {
  await openEditor(session, server, fake, ready);
  await answerDontSave(session);
};

// A picture of the document state that every operation must leave consistent.
const STATE = `updateWordCount(); return { path: currentPath, dirty, title: document.title,
  markdown: editor.getMarkdown(), name: document.getElementById('fm-name').value,
  description: document.getElementById('fm-desc').value, other: rooms.frontmatter.fmOtherKeys, had: rooms.frontmatter.hadFrontmatter,
  note: document.getElementById('fm-note').textContent,
  count: document.querySelector('.wordcount-toolbar-item').textContent };`;
const state = () => session.exec(STATE);

const run = (body, ...args) => runSettled(session, body, ...args);

const calls = (name) =>
  session.exec(`return window.__calls.filter((c) => c.command === arguments[0]).map((c) => c.args);`, name);
const dialogs = () => session.exec(`return window.__dialogs.slice();`);

const SKILL = '---\nname: pdf-tools\ndescription: Use for PDFs\nlicense: MIT\n---\n\n# PDF tools\n\nExtract text.\n';

describe('New', () => {
  it('empties the editor and the bar and leaves an unbound, clean document', async () => {
    await openPage({ commands: { read_file: { result: SKILL } } });
    await run(`await openPath('/skills/pdf/SKILL.md');
      editor.setMarkdown('edited body'); document.getElementById('fm-name').value = 'changed';`);
    assert.equal((await state()).dirty, true);
    await run(`window.__emit('menu', 'new')`);
    assert.deepEqual(await state(), { path: null, dirty: false, title: UNTITLED, markdown: '', name: '',
      description: '', other: 0, had: false, note: '', count: '0 words' });
    assert.equal(await session.execAsync('return composeContent();'), '');
    assert.deepEqual(await dialogs(), []);
  });
});

describe('Open', () => {
  it('opens the chosen file, as a path or as a record, and records it as recent', async () => {
    await openPage({
      commands: { read_file: { result: SKILL } },
      dialog: { open: ['/skills/pdf/SKILL.md', { path: '/notes/todo.markdown' }] },
    });
    await run(`editor.setMarkdown('unsaved work')`);
    await run(`window.__emit('menu', 'open')`);
    assert.deepEqual(await state(), { path: '/skills/pdf/SKILL.md', dirty: false, title: 'SKILL.md \u2014 PenRook',
      markdown: '\n# PDF tools\n\nExtract text.\n', name: 'pdf-tools', description: 'Use for PDFs',
      other: 1, had: true, note: '+ 1 more key preserved', count: '5 words' });
    assert.equal(await session.exec('return window.__titles.at(-1);'), 'SKILL.md \u2014 PenRook');

    await run(`window.__emit('menu', 'open')`);
    assert.equal((await state()).path, '/notes/todo.markdown');
    assert.deepEqual(await dialogs(), [
      { kind: 'open', options: { multiple: false, filters: MD_FILTERS } },
      { kind: 'open', options: { multiple: false, filters: MD_FILTERS } },
    ]);
    assert.deepEqual(await calls('read_file'), [{ path: '/skills/pdf/SKILL.md' }, { path: '/notes/todo.markdown' }]);
    assert.deepEqual(await calls('add_recent'), [{ path: '/skills/pdf/SKILL.md' }, { path: '/notes/todo.markdown' }]);
  });

  it('leaves everything as it was when the dialog is cancelled or the file cannot be read', async () => {
    await openPage({ commands: { read_file: { result: SKILL } }, dialog: { open: [null, '/gone.md'] } });
    await run(`await openPath('/skills/pdf/SKILL.md'); editor.setMarkdown('changed body');`);
    const before = await state();
    assert.equal(before.title, '\u25CF SKILL.md \u2014 PenRook');

    await run(`window.__emit('menu', 'open')`);
    assert.deepEqual(await state(), before, 'cancelled dialog');
    assert.equal((await calls('read_file')).length, 1);

    await run(`window.__setCommand('read_file', { error: 'No such file or directory (os error 2)' });
      window.__emit('menu', 'open')`);
    assert.deepEqual(await state(), before, 'failed read through Open');
    await run(`window.__emit('open-file', '/also/gone.md')`);
    assert.deepEqual(await state(), before, 'failed read through open-file');
    assert.deepEqual(await calls('add_recent'), [{ path: '/skills/pdf/SKILL.md' }]);
    assert.deepEqual(await session.exec('return window.__rejections;'), []);
  });

  it('replaces a changed document from open-file after the question, and ignores an empty payload', async () => {
    await openPage({ commands: { read_file: { result: 'Outside text\n' }, add_recent: { error: 'cannot save settings' } } });
    await run(`editor.setMarkdown('unsaved'); window.__emit('open-file', '')`);
    assert.equal((await state()).markdown, 'unsaved');
    await run(`window.__emit('open-file', '/from/finder.md')`);
    const s = await state();
    assert.deepEqual([s.path, s.dirty, s.markdown, s.title], ['/from/finder.md', false, 'Outside text\n',
      'finder.md \u2014 PenRook']);
    assert.deepEqual(await dialogs(), []);
    // add_recent failed; the open stands and nothing is left unhandled.
    assert.deepEqual(await session.exec('return window.__rejections;'), []);
  });

  it('lets the open that completes last decide the document', async () => {
    await openPage({ commands: { read_file: { hold: true } } });
    await session.exec(`openPath('/first.md'); openPath('/second.md');`);
    await session.waitFor(`return window.__held('read_file') === 2;`);
    await run(`window.__release('read_file', { result: 'first text' })`);
    await run(`window.__release('read_file', { result: 'second text' })`);
    const s = await state();
    assert.deepEqual([s.path, s.markdown, s.dirty], ['/second.md', 'second text', false]);
  });
});

describe('Save and Save As', () => {
  it('writes a bound document to its path, also when it is clean', async () => {
    await openPage({ commands: { read_file: { result: SKILL } } });
    await run(`await openPath('/skills/pdf/SKILL.md')`);
    await run(`window.__emit('menu', 'save')`);
    await run(`editor.setMarkdown('# New body'); window.__emit('menu', 'save')`);
    const writes = await calls('write_file');
    assert.deepEqual(writes, [
      { path: '/skills/pdf/SKILL.md', contents: SKILL },
      { path: '/skills/pdf/SKILL.md',
        contents: '---\nname: pdf-tools\ndescription: Use for PDFs\nlicense: MIT\n---\n\n# New body' },
    ]);
    const s = await state();
    assert.deepEqual([s.path, s.dirty, s.title], ['/skills/pdf/SKILL.md', false, 'SKILL.md \u2014 PenRook']);
    assert.deepEqual(await dialogs(), []);
  });

  it('asks for a path for an unbound document, proposing document.md', async () => {
    await openPage({ dialog: { save: [null, '/out/first'] } });
    await run(`editor.setMarkdown('draft')`);
    const before = await state();
    await run(`window.__emit('menu', 'save')`);
    assert.deepEqual(await state(), before, 'cancelled');
    await run(`window.__emit('menu', 'save')`);
    assert.deepEqual(await dialogs(), [
      { kind: 'save', options: { defaultPath: 'document.md', filters: SAVE_FILTERS } },
      { kind: 'save', options: { defaultPath: 'document.md', filters: SAVE_FILTERS } },
    ]);
    // The path is used as chosen, without adding an extension.
    assert.deepEqual(await calls('write_file'), [{ path: '/out/first', contents: 'draft' }]);
    const s = await state();
    assert.deepEqual([s.path, s.dirty, s.title], ['/out/first', false, 'first \u2014 PenRook']);
  });

  it('proposes the full current path for Save As and binds to the path chosen', async () => {
    await openPage({ commands: { read_file: { result: 'text\n' } }, dialog: { save: [null, '/elsewhere/copy.md'] } });
    await run(`await openPath('/home/me/notes.md'); editor.setMarkdown('changed');`);
    await run(`window.__emit('menu', 'save_as')`);
    assert.equal((await state()).path, '/home/me/notes.md');
    assert.deepEqual(await calls('write_file'), []);
    await run(`window.__emit('menu', 'save_as')`);
    assert.deepEqual((await dialogs()).map((d) => d.options.defaultPath), ['/home/me/notes.md', '/home/me/notes.md']);
    assert.deepEqual(await calls('write_file'), [{ path: '/elsewhere/copy.md', contents: 'changed' }]);
    const s = await state();
    assert.deepEqual([s.path, s.dirty, s.title], ['/elsewhere/copy.md', false, 'copy.md \u2014 PenRook']);
  });

  it('keeps the binding and the unsaved mark when a write fails', async () => {
    await openPage({
      commands: { read_file: { result: 'text\n' }, write_file: { error: 'Permission denied (os error 13)' } },
      dialog: { save: ['/new/place.md', '/other.md'] },
    });
    await run(`editor.setMarkdown('unbound draft')`);
    const unbound = await state();
    await run(`window.__emit('menu', 'save')`);
    assert.deepEqual(await state(), unbound, 'unbound Save');

    await run(`await openPath('/home/me/notes.md'); editor.setMarkdown('bound draft');`);
    const bound = await state();
    assert.equal(bound.title, '\u25CF notes.md \u2014 PenRook');
    await run(`window.__emit('menu', 'save')`);
    assert.deepEqual(await state(), bound, 'bound Save');
    await run(`window.__emit('menu', 'save_as')`);
    assert.deepEqual(await state(), bound, 'Save As');
    assert.equal((await calls('write_file')).length, 3);
    assert.deepEqual(await session.exec('return window.__rejections;'), []);
  });
});

describe('menu payloads', () => {
  it('hands each known payload to its operation and ignores any other', async () => {
    await openPage({ commands: { read_file: { result: SKILL } } });
    // The place in the document is told to the native side once the moves pause: told
    // now, so that it is not counted below.
    await run(`await openPath('/skills/pdf/SKILL.md'); editor.setMarkdown('changed'); await rememberPlace();`);
    const before = await state();
    // The recovery copy of the edit may be written meanwhile; nothing else may be called.
    const COUNT = `return window.__calls.filter((c) => c.command !== 'recovery_save').length;`;
    const callCount = await session.exec(COUNT);
    for (const payload of ['', 'bogus', 'NEW', 'open ', 'save-as', 'recent::/x.md', 'toggle_fm', null, 42,
      { payload: 'new' }, ['new']]) {
      await run(`window.__emit('menu', arguments[0])`, payload);
      assert.deepEqual(await state(), before, JSON.stringify(payload));
    }
    assert.equal(await session.exec(COUNT), callCount);
    assert.deepEqual(await dialogs(), []);

    // The find dialog and the printing operations are reached, each seen by its effect:
    // the dialog in its mode, the engine's print called, the PDF's save dialog asked.
    const seen = await session.execAsync(`
      const seen = [];
      const dialog = document.getElementById('fr-dialog');
      for (const p of ['find', 'replace']) {
        dialog.hidden = true;
        window.__emit('menu', p);
        if (!dialog.hidden) seen.push('find:' + dialog.classList.contains('replace-mode'));
      }
      closeFindReplace();
      window.print = () => seen.push('print');
      window.__emit('menu', 'print');
      window.__setDialog('save', [null]);
      const asked = window.__dialogs.length;
      window.__emit('menu', 'save_pdf');
      await new Promise((r) => setTimeout(r, 0));
      if (window.__dialogs.slice(asked).some((d) => d.kind === 'save')) seen.push('pdf');
      return seen;`);
    assert.deepEqual(seen, ['find:false', 'find:true', 'print', 'pdf']);
  });
});

describe('pending file at start', () => {
  const cases = [
    { what: 'a pending file is opened',
      commands: { take_pending_file: { result: '/launch/SKILL.md' }, read_file: { result: SKILL } },
      path: '/launch/SKILL.md', name: 'pdf-tools', reads: 1 },
    { what: 'no pending file leaves the initial document',
      commands: { take_pending_file: { result: null } }, path: null, name: '', reads: 0 },
    { what: 'a pending file that cannot be read leaves the initial document',
      commands: { take_pending_file: { result: '/launch/locked.md' }, read_file: { error: 'Permission denied (os error 13)' } },
      path: null, name: '', reads: 1 },
    { what: 'a failing take_pending_file leaves the initial document',
      commands: { take_pending_file: { error: 'lock poisoned' } }, path: null, name: '', reads: 0 },
  ];
  it('takes the pending file once and opens it, or keeps the initial document', async () => {
    for (const c of cases) {
      await openPage({ commands: c.commands },
        `typeof editor !== 'undefined' && !!editor && window.__calls.some((x) => x.command === 'take_pending_file')`);
      await run('');
      if (c.path) await session.waitFor(`return currentPath === arguments[0];`, {}, c.path);
      const s = await state();
      assert.deepEqual([s.path, s.name, s.dirty], [c.path, c.name, false], c.what);
      if (!c.path) assert.equal(s.markdown.trimEnd(), '# Untitled\n\nStart writing\u2026', c.what);
      assert.equal((await calls('take_pending_file')).length, 1, c.what);
      assert.equal((await calls('read_file')).length, c.reads, c.what);
      assert.deepEqual(await session.exec('return window.__rejections;'), [], c.what);
    }
  });
});

describe('untouched text stays untouched', () => {
  // Typical skill files whose bodies the editor would write back differently: escaped
  // underscores, other list markers, table rulers, code fences, CR LF line breaks.
  const files = [
    'snake-case-names.md',
    'tables-and-lists.md',
    'code-and-comments.md',
    'plain-notes.md',
    'windows-crlf.md',
    'plain-crlf.md',
  ];

  // The block and the body of a document text.
  const split = (text) => {
    const m = /^---\r?\n([\s\S]*?)\r?\n---\r?\n?/.exec(text);
    return m ? { content: m[1], body: text.slice(m[0].length) } : { content: '', body: text };
  };
  const yamlOf = (content) => YAML.parse(content, { schema: 'failsafe' }) ?? {};

  it('writes the body as read until the body is edited', async () => {
    await openPage({ commands: { read_file: { result: '' } } });
    for (const file of files) {
      const text = await readFile(join(FIXTURES, file), 'utf8');
      const r = await session.execAsync(`
        window.__setCommand('read_file', { result: arguments[0] });
        await openPath('/skills/' + arguments[1]);
        const body = (await readFrontmatter(arguments[0])).body;
        return { rewritten: rooms.sourceKeeping.editorMarkdown() !== body.trim(), plain: await composeContent(), dirty };`,
      text, file);
      // The editor would rewrite each of these bodies; the mend is what keeps them.
      assert.equal(r.rewritten, true, `${file}: the editor rewrites this body`);
      // The block and the body come back byte for byte, CR LF included.
      assert.equal(r.plain, text, `${file}: open and save`);
      assert.equal(r.dirty, false, file);

      // Editing the bar rewrites the description and still keeps the body's bytes and
      // every other key; a file without a block gains one in its own line breaks.
      const barEdited = await session.execAsync(`
        const d = document.getElementById('fm-desc');
        d.value = 'Edited description'; d.dispatchEvent(new Event('input'));
        return composeContent();`);
      const was = split(text);
      const now = split(barEdited);
      assert.equal(now.body, was.body, `${file}: body after editing the description`);
      assert.deepEqual(yamlOf(now.content), { ...yamlOf(was.content), description: 'Edited description' }, file);
      if (!was.content) {
        const eol = text.includes('\r\n') ? '\r\n' : '\n';
        assert.equal(barEdited, `---${eol}description: Edited description${eol}---${eol}${text}`, file);
      }
    }
  });

  it('writes the editor\'s Markdown once the body is edited, and through Save', async () => {
    const text = await readFile(join(FIXTURES, 'snake-case-names.md'), 'utf8');
    await openPage({ commands: { read_file: { result: text } } });
    await run(`await openPath('/skills/csv/SKILL.md')`);
    await run(`window.__emit('menu', 'save')`);
    const el = await session.find('.toastui-editor-ww-container .ProseMirror');
    await session.exec('editor.moveCursorToEnd(true);');
    await session.type(el, ' Added_word');
    await session.waitFor('return dirty;');
    // The edited last paragraph is written by the editor; every block before it is
    // the file's own text.
    const shown = await session.exec('return editor.getMarkdown();');
    assert.match(shown, /Added\\_word\n$/);
    await run(`window.__emit('menu', 'save')`);
    const writes = await calls('write_file');
    const block = /^---\n[\s\S]*?\n---\n/.exec(text)[0];
    assert.deepEqual(writes.map((w) => w.contents), [text, block + shown]);
    const untouched = text.slice(0, text.trimEnd().lastIndexOf('\n\n'));
    assert.ok(writes[1].contents.startsWith(untouched), 'the blocks before the edit as read');
    assert.equal((await state()).dirty, false);
  });

  it('forgets the text as read on New', async () => {
    await openPage({ commands: { read_file: { result: 'Kept_as_read\n' } } });
    await run(`await openPath('/a.md'); doNew(); editor.setMarkdown('Kept_as_read');`);
    // After New the earlier file's text is no longer the document's.
    assert.equal(await session.execAsync('return composeContent();'), 'Kept_as_read');
  });
});

describe('where an opened document starts', () => {
  const LONG = `# Top\n\n${Array.from({ length: 300 }, (_, i) => `Line ${i} of a long skill.`).join('\n\n')}\n`;
  const where = () => session.exec(`
    const scrolled = [...document.querySelectorAll('#editor .ProseMirror, #editor .toastui-editor')]
      .filter((e) => e.getClientRects().length > 0).map((e) => e.scrollTop);
    return { selection: editor.getSelection(), scrolled: Math.max(0, ...scrolled) };`);

  for (const [mode, top] of [['markdown', [[1, 1], [1, 1]]], ['wysiwyg', [1, 1]]]) {
    it(`opens at its top in the ${mode} tab, though the last document ended at its bottom`, async () => {
      await openPage({ commands: { read_file: { result: LONG } } });
      await run(`editor.changeMode(arguments[0], true)`, mode);
      await run(`await openPath('/skills/first/SKILL.md')`);
      await run(`editor.moveCursorToEnd(true)`);
      assert.ok((await where()).scrolled > 0, 'the first document was scrolled to its end');
      await run(`await openPath('/skills/long/SKILL.md')`);
      assert.deepEqual(await where(), { selection: top, scrolled: 0 });
    });
  }
});
