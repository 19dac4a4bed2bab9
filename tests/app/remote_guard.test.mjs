// A document's remote content stays blocked whatever becomes of the engine's content
// filter: with a cache folder that cannot be written, the filter cannot be stored, and
// the program still fetches nothing from the network, says why Load cannot lift the
// block, and still exports the PDF. With a writable cache, Load does fetch, which shows
// that the test's server sees the program's requests.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchProgram, makeHome, until } from './lib/app.mjs';
import { editorWindow, keys, pressUntil, xWindows } from './lib/desktop.mjs';

// A 1x1 PNG.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

// The document's image, once the engine has finished with it (loaded or refused).
const imageSettled = (session) => session.exec(`
  const img = document.querySelector('#editor .toastui-editor-ww-container img');
  return !!img && img.complete;`);
const remoteBarShown = (session) => session.exec('return !document.getElementById("remote-bar").hidden');
const messageBar = (session) => session.exec(`
  return { shown: !document.getElementById('message-bar').hidden,
    text: document.getElementById('message-text').textContent };`);

describe('remote content when the content filter cannot be stored', () => {
  let server;
  const requests = [];
  const homes = [];
  let base;
  before(async () => {
    server = createServer((req, res) => {
      requests.push(req.url);
      res.writeHead(200, { 'content-type': 'image/png', 'access-control-allow-origin': '*' });
      res.end(PIXEL);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${server.address().port}`;
  });
  after(() => {
    // The engine keeps its connections open; they would hold the server.
    server.closeAllConnections();
    server.close();
    for (const home of homes) home.remove();
  });

  // The program started on a document with a remote image, its image settled and the
  // remote-content bar shown.
  async function openRemoteDocument(env) {
    const home = makeHome();
    homes.push(home);
    const doc = join(home.home, 'remote.md');
    writeFileSync(doc, `# Remote\n\n![x](${base}/img.png)\n`);
    const { session, program } = await launchProgram({ home, args: [doc], env: env(home) });
    const win = await editorWindow({ program, title: 'remote.md — PenRook' });
    await until(async () => await remoteBarShown(session) && await imageSettled(session),
      { timeout: 30000, what: 'the image to settle and the remote-content bar' });
    return { home, session, program, win };
  }

  test('with a writable cache, nothing loads until Load, and Load fetches the image', async () => {
    requests.length = 0;
    const { session, program, win } = await openRemoteDocument(() => ({}));
    try {
      assert.deepEqual(requests, []);
      await session.click(await session.find('#remote-load'));
      await until(() => requests.includes('/img.png'), { timeout: 20000, what: 'the image to load' });
      assert.equal(await remoteBarShown(session), false);
      assert.equal((await messageBar(session)).shown, false);
    } finally {
      await program.quit(win);
      await session.close();
    }
  });

  test('with a cache that is a file, nothing is fetched, Load says why, and the PDF export works', async () => {
    requests.length = 0;
    const { home, session, program, win } = await openRemoteDocument((h) => {
      const cache = join(h.home, 'cache-is-a-file');
      writeFileSync(cache, '');
      return { XDG_CACHE_HOME: cache };
    });
    try {
      assert.deepEqual(requests, []);
      // The pages' policy then blocks the network as well, and still runs their own scripts only.
      assert.equal(await session.execAsync("return (await fetch('settings.html')).headers.get('Content-Security-Policy')"),
        "default-src penrook: data: blob: about:; style-src penrook: data: blob: 'unsafe-inline'; "
        + "script-src penrook:; object-src 'none'; base-uri 'none'; form-action penrook:");
      // Even the page's own fetch is refused.
      assert.equal(await session.execAsync(`try { await fetch(arguments[0] + '/probe.png'); return 'loaded'; }
        catch (_) { return 'refused'; }`, base), 'refused');

      await session.click(await session.find('#remote-load'));
      await until(async () => (await messageBar(session)).shown, { timeout: 20000, what: 'the message bar' });
      // The reason names the folder that could not be made.
      assert.match((await messageBar(session)).text,
        /^Could not load remote content: the content blocker could not be set up \(.*\/cache-is-a-file\/app\.penrook\.PenRook\/content-filters: .+\)$/);
      assert.equal(await remoteBarShown(session), true, 'the block stays, and the bar offers Load still');
      // The image asked for again is refused again.
      await session.exec(`const img = document.querySelector('#editor .toastui-editor-ww-container img');
        img.setAttribute('src', img.getAttribute('src') + '?again'); return true`);
      await until(() => imageSettled(session), { timeout: 20000, what: 'the image asked again to settle' });
      assert.deepEqual(requests, []);

      // The export's page and everything it prints come from the app's own scheme,
      // which the guard lets through.
      await session.exec(`window.__exportProblems = [];
        for (const level of ['error', 'warn']) {
          const log = console[level];
          console[level] = (...a) => { window.__exportProblems.push(a.map((x) => String(x && x.message || x)).join(' ')); log.apply(console, a); };
        }
        return true`);
      await keys(win, 'ctrl+shift+p');
      const dialog = await until(() => xWindows().find((w) => w.name === 'Save'),
        { timeout: 30000, what: 'the save dialog' });
      await pressUntil(dialog, 'Return', () => !xWindows().some((w) => w.id === dialog.id), 'the save dialog to close');
      const pdf = join(home.home, 'remote.pdf');
      await until(async () => (await session.exec('return window.__exportProblems.length')) > 0
        || (await messageBar(session)).text === `PDF saved to ${pdf}`, { timeout: 120000, what: 'the export to end' });
      assert.deepEqual(await session.exec('return window.__exportProblems'), []);
      assert.ok(existsSync(pdf) && statSync(pdf).size > 0);
      assert.equal(readFileSync(pdf).subarray(0, 5).toString('latin1'), '%PDF-');
      assert.deepEqual(requests, []);
    } finally {
      await program.quit(win);
      await session.close();
    }
  });
});
