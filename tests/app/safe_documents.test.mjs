// The user's work is never lost and a document never reaches out: a save on a full
// disk keeps the file and says why, quitting with unsaved edits asks, links in the
// Preview never replace the editor page, and remote content waits for Load.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { inEditor, launchProgram, makeHome, until } from './lib/app.mjs';
import { editorWindow, keys, typeText, waitTitle } from './lib/desktop.mjs';

// A 1x1 PNG.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

const messageBar = (session) => session.exec(`
  const bar = document.getElementById('message-bar');
  return { shown: !bar.hidden, text: document.getElementById('message-text').textContent };`);
const asking = (session) => session.exec('return !document.getElementById("unsaved-question").hidden');
const question = (session) => session.exec('return document.getElementById("unsaved-text").textContent');
const press = (session, id) => session.exec(`document.getElementById('${id}').click(); return true`);

// A document of lines, `size` bytes long.
function lines(size, fill) {
  let text = '';
  for (let i = 0; text.length < size; i++) text += `${fill} line ${i} ${'x'.repeat(60)}\n`;
  return text.slice(0, size);
}

async function clickIntoEditor(session, win) {
  await session.click(await session.find('.toastui-editor-ww-container .ProseMirror > p:last-of-type'));
  await keys(win, 'End');
}

describe('a save on a full disk', () => {
  let home;
  let disk;
  before(() => {
    home = makeHome();
    disk = join(home.home, 'small-disk');
    mkdirSync(disk);
    // The test runs as root in CI, where the mount is allowed.
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', disk]);
  });
  after(() => {
    try { execFileSync('umount', [disk]); } catch {}
    home.remove();
  });

  test('shows the error, keeps the file whole and the document unsaved', async () => {
    const doc = join(disk, 'notes.md');
    const original = lines(40 * 1024, 'old');
    writeFileSync(doc, original);
    const { session, program } = await launchProgram({ home, args: [doc] });
    const win = await editorWindow({ program, title: 'notes.md — PenRook' });
    try {
      // The document grows to 100 KB; a typed word makes it an edit of the user's.
      // Built in the page: a 100 KB script argument can stall the automation channel.
      await session.exec(`let text = '';
        for (let i = 0; text.length < 100 * 1024; i++) text += 'new line ' + i + ' ' + 'x'.repeat(60) + '\\n\\n';
        editor.setMarkdown(text, false); return true`);
      await clickIntoEditor(session, win);
      await typeText(win, ' grown', inEditor(session, 'grown'));
      await waitTitle(win, '● notes.md — PenRook');
      for (let attempt = 0; attempt < 2; attempt++) {
        await keys(win, 'ctrl+s');
        const bar = await until(async () => { const b = await messageBar(session); return b.shown && b; },
          { timeout: 20000, what: 'the error bar' });
        assert.match(bar.text, /^Could not save “notes\.md”: No space left on device/);
        assert.equal(readFileSync(doc, 'utf8'), original);
        assert.deepEqual(execFileSync('ls', ['-A', disk], { encoding: 'utf8' }).trim().split('\n'), ['notes.md']);
        assert.equal(await session.exec('return dirty'), true);
        await press(session, 'message-dismiss');
        assert.equal((await messageBar(session)).shown, false);
      }
      await waitTitle(win, '● notes.md — PenRook');
    } finally {
      await program.quit(win);
      await session.close();
    }
  });
});

describe('unsaved edits', () => {
  let home;
  before(() => { home = makeHome(); });
  after(() => home.remove());

  test('Ctrl+Q asks; Cancel keeps the program and the text; Don\'t Save quits', async () => {
    const doc = join(home.home, 'draft.md');
    writeFileSync(doc, '# Draft\n\nFirst words.\n');
    const { session, program } = await launchProgram({ home, args: [doc] });
    const win = await editorWindow({ program, title: 'draft.md — PenRook' });
    try {
      await clickIntoEditor(session, win);
      await typeText(win, ' more', inEditor(session, 'more'));
      await keys(win, 'ctrl+q');
      await until(() => asking(session), { timeout: 20000, what: 'the question' });
      assert.equal(await question(session), 'Save changes to \u201Cdraft.md\u201D before closing?');
      await press(session, 'unsaved-cancel');
      assert.equal(await asking(session), false);
      assert.ok(program.alive());
      assert.match(await session.exec('return editor.getMarkdown()'), /First words\. more/);
      assert.equal(await session.exec('return dirty'), true);

      // New asks too, and Cancel keeps the document.
      await keys(win, 'ctrl+n');
      await until(() => asking(session), { timeout: 20000, what: 'the question for New' });
      await press(session, 'unsaved-cancel');
      assert.match(await session.exec('return editor.getMarkdown()'), /more/);

      await keys(win, 'ctrl+q');
      await until(() => asking(session), { timeout: 20000, what: 'the question again' });
      // The answer quits the program, which may end before the click is answered.
      await press(session, 'unsaved-discard').catch(() => {});
      await until(() => !program.alive(), { timeout: 30000, what: 'the program to end' });
      assert.equal(readFileSync(doc, 'utf8'), '# Draft\n\nFirst words.\n');
    } finally {
      await program.quit(null);
      await session.close().catch(() => {});
    }
  });
});

describe('links in the Preview', () => {
  let home;
  let dir;
  before(() => {
    home = makeHome();
    dir = join(home.home, 'skill');
    mkdirSync(dir);
    writeFileSync(join(dir, 'SKILL.md'),
      '# Skill\n\n[sibling](reference.md) and [page](index.html) and [empty]() and [web](https://example.invalid/x)\n');
    writeFileSync(join(dir, 'reference.md'), '# Reference\n');
  });
  after(() => home.remove());

  test('index.html, empty and relative links keep the page; a sibling opens after the question', async () => {
    const { session, program } = await launchProgram({ home, args: [join(dir, 'SKILL.md')] });
    const win = await editorWindow({ program, title: 'SKILL.md — PenRook' });
    try {
      await session.exec("editor.changeMode('markdown', true); return true");
      const preview = await until(async () => {
        const tabs = await session.exec(`return Array.from(document.querySelectorAll('.toastui-editor-tabs .tab-item'))
          .findIndex((t) => t.textContent.trim() === 'Preview')`);
        return tabs >= 0 ? tabs : null;
      }, { timeout: 10000, what: 'the Preview tab' });
      await session.exec(`document.querySelectorAll('.toastui-editor-tabs .tab-item')[${preview}].click(); return true`);
      const link = (text) => session.exec(`return Array.from(document.querySelectorAll('.toastui-editor-md-preview a'))
        .find((a) => a.textContent === arguments[0]) || null`, text);
      await until(() => link('page'), { timeout: 10000, what: 'the rendered links' });

      const href = await session.exec('return location.href');
      for (const text of ['page', 'empty']) {
        const anchor = await link(text);
        if (!anchor) continue;  // a link the sanitiser dropped cannot be clicked
        await session.click(Object.values(anchor)[0]);
      }
      // Edit, then click the sibling: the question comes, Cancel keeps everything.
      await session.exec('editor.setMarkdown(editor.getMarkdown() + "\\nedited\\n", false); return true');
      await until(() => session.exec('return dirty'), { timeout: 5000, what: 'the edit' });
      await session.click(Object.values(await link('sibling'))[0]);
      await until(() => asking(session), { timeout: 10000, what: 'the question' });
      await press(session, 'unsaved-cancel');
      assert.equal(await session.exec('return location.href'), href);
      assert.equal(await session.exec('return currentPath'), join(dir, 'SKILL.md'));
      assert.match(await session.exec('return editor.getMarkdown()'), /edited/);

      await session.click(Object.values(await link('sibling'))[0]);
      await until(() => asking(session), { timeout: 10000, what: 'the question again' });
      await press(session, 'unsaved-discard');
      await waitTitle(win, 'reference.md — PenRook');
      assert.equal(await session.exec('return currentPath'), join(dir, 'reference.md'));
      assert.equal(await session.exec('return location.href'), href);

      // A reload is refused by the shell: the page and its state stay.
      await session.exec('location.reload(); return true');
      await session.exec('return 1');
      assert.equal(await session.exec('return currentPath'), join(dir, 'reference.md'));
    } finally {
      await program.quit(win);
      await session.close();
    }
  });
});

describe('remote content of a document', () => {
  let home;
  let server;
  const requests = [];
  before(async () => {
    home = makeHome();
    server = createServer((req, res) => {
      requests.push(req.url);
      if (req.url.endsWith('.csv')) {
        res.writeHead(200, { 'content-type': 'text/csv', 'access-control-allow-origin': '*' });
        res.end(',a\nx,1\n');
        return;
      }
      res.writeHead(200, { 'content-type': 'image/png' });
      res.end(PIXEL);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  });
  after(() => {
    // The engine keeps its connections open; they would hold the server.
    server.closeAllConnections();
    server.close();
    home.remove();
  });

  test('makes no request until Load is chosen', async () => {
    const base = `http://127.0.0.1:${server.address().port}`;
    const doc = join(home.home, 'tracked.md');
    writeFileSync(doc, [
      '# Remote', '', `![pixel](${base}/image.png)`, '',
      `<div style="background:url(${base}/background.png)">styled</div>`, '',
      '$$chart', `url: ${base}/data.csv`, '$$', '',
    ].join('\n'));
    const { session, program } = await launchProgram({ home, args: [doc] });
    const win = await editorWindow({ program, title: 'tracked.md — PenRook' });
    try {
      await until(() => session.exec('return !document.getElementById("remote-bar").hidden'),
        { timeout: 20000, what: 'the remote-content bar' });
      assert.equal(await session.exec('return document.getElementById("remote-bar").textContent.replace(/\\s+/g, " ").trim()'),
        'Remote images and data blocked \u2014 Load');
      // The Preview renders the raw HTML and the chart as well.
      await session.exec("editor.changeMode('markdown', true); return true");
      await session.exec(`Array.from(document.querySelectorAll('.toastui-editor-tabs .tab-item'))
        .find((t) => t.textContent.trim() === 'Preview').click(); return true`);
      await until(() => session.exec(`const p = document.querySelector('.toastui-editor-md-preview');
        return !!p && p.textContent.includes('styled') && !!p.querySelector('img')`),
        { timeout: 20000, what: 'the rendered Preview' });
      // Even a fetch of the page's own is refused by the engine.
      assert.equal(await session.execAsync(`try { await fetch(arguments[0] + '/probe.png'); return 'loaded'; } catch (_) { return 'refused'; }`, base), 'refused');
      assert.deepEqual(requests, []);

      await session.click(await session.find('#remote-load'));
      await until(() => requests.includes('/image.png'), { timeout: 20000, what: 'the image to load' });
      assert.equal(await session.exec('return document.getElementById("remote-bar").hidden'), true);
    } finally {
      await program.quit(win);
      await session.close();
    }
  });
});
