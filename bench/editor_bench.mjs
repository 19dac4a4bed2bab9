// Opening and typing in PenRook's editor page against the same editor library alone
// (tests/web/fixtures/bare-editor.html: the same build and plugins, nothing of ours),
// on the same engine (MiniBrowser) in one run, at several document sizes and in both
// tabs.
//
//   xvfb-run -a node bench/editor_bench.mjs [sizes in KB, comma-separated] [keystrokes] [rounds]
//
// Open: PenRook's openPath of a skill file (with the test bridge standing in for the
// native part) against the library's setMarkdown of the same body, each up to the next
// painted frame. Keystroke: one character inserted at the end of a paragraph in the
// middle, as typing does (a transaction on the editor's view), up to the next painted
// frame, median of the keystrokes; PenRook's figure includes its own change handling
// (unsaved mark, title, word count scheduling).
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
process.env.PENROOK_ROOT ??= root;
const { openEditor, startBrowser, stopBrowser } = await import('../tests/web/lib/page.mjs');

const sizes = (process.argv[2] || '30,300,1024').split(',').map(Number);
const keystrokes = Number(process.argv[3] || 15);
const rounds = Number(process.argv[4] || 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

const dir = join(root, 'tests', 'web', 'fixtures', 'source_keeping');
const bodies = ['code-review.md', 'release-notes.md']
  .map((f) => readFileSync(join(dir, f), 'utf8').split('\n---\n').slice(1).join('\n---\n'));
function bodyOf(kb) {
  let body = '';
  for (let i = 0; body.length < kb * 1024; i++) body += bodies[i % bodies.length].replaceAll('# ', `# ${i} `) + '\n';
  return body;
}

// Page code shared by both pages: runs `load()` and waits for the next frame; then
// types `n` characters one at a time, each up to its frame. Results land in
// window.__bench, for the long runs that outlast a WebDriver script.
const MEASURE = `
  const [mode, n] = arguments;
  window.__bench = null;
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  (async () => {
    const t0 = performance.now();
    await window.__load();
    await frame();
    const open = performance.now() - t0;
    // Typing is timed once the page is at rest: PenRook counts words and prepares
    // saving in short slices after an open.
    const rest = window.__pending || (() => false);
    while (rest()) await new Promise((r) => setTimeout(r, 50));
    const view = mode === 'wysiwyg' ? editor.wwEditor.view : editor.mdEditor.view;
    let at = -1;
    const doc = view.state.doc;
    doc.forEach((node, pos, index) => {
      if (at < 0 && index > doc.childCount / 2 && node.isTextblock && node.content.size) at = pos + node.nodeSize - 1;
    });
    const keys = [];
    for (let i = 0; i < n; i++) {
      const t = performance.now();
      view.dispatch(view.state.tr.insertText('x', at + i));
      await frame();
      keys.push(performance.now() - t);
    }
    keys.sort((a, b) => a - b);
    window.__bench = { open, key: keys[Math.floor(keys.length / 2)] };
  })().catch((e) => { window.__bench = { error: String(e) }; });`;

async function measure(session, mode) {
  await session.exec(MEASURE, mode, keystrokes);
  const r = await session.waitFor('return window.__bench;', { timeout: 1800000, interval: 500 });
  if (r.error) throw new Error(r.error);
  return r;
}

const { server, session } = await startBrowser();
try {
  console.log(`${'document'.padEnd(10)}${'tab'.padEnd(10)}${'open: ours'.padStart(12)}${'alone'.padStart(10)}`
    + `${'ratio'.padStart(8)}${'key: ours'.padStart(12)}${'alone'.padStart(10)}${'ratio'.padStart(8)}`);
  for (const kb of sizes) {
    const body = bodyOf(kb);
    const text = `---\nname: bench\ndescription: A benchmark document.\n---\n${body}`;
    for (const mode of ['wysiwyg', 'markdown']) {
      // Each round measures both pages, one after the other; the medians are shown, as
      // one open of a large document varies by a quarter from run to run.
      const ours = [];
      const alone = [];
      for (let round = 0; round < rounds; round++) {
        await openEditor(session, server, {});
        await session.exec(`window.__setCommand('read_file', { result: arguments[0] });
          if (arguments[1] === 'markdown') editor.changeMode('markdown', true);
          window.__load = () => openPath('/bench/SKILL.md');`, text, mode);
        await session.execAsync(`const view = await import('./editor/view/editor_view.js');
          const text = await import('./editor/state/document_text.js');
          window.__pending = () => view.backgroundWorkPending() || text.textWorkPending();`);
        ours.push(await measure(session, mode));

        await session.navigate(server.url(`fixtures/bare-editor.html?mode=${mode}`));
        await session.waitFor('return !!window.editor;', { timeout: 60000 });
        await session.exec(`window.__body = arguments[0]; window.__load = () => editor.setMarkdown(window.__body, false);`, body);
        alone.push(await measure(session, mode));
      }
      const mid = (list, key) => median(list.map((r) => r[key]));
      const ms = (v) => `${v >= 100 ? v.toFixed(0) : v.toFixed(1)} ms`;
      const [oursOpen, aloneOpen, oursKey, aloneKey] = [mid(ours, 'open'), mid(alone, 'open'), mid(ours, 'key'), mid(alone, 'key')];
      console.log(`${`${kb} KB`.padEnd(10)}${mode.padEnd(10)}${ms(oursOpen).padStart(12)}${ms(aloneOpen).padStart(10)}`
        + `${(oursOpen / aloneOpen).toFixed(2).padStart(8)}${ms(oursKey).padStart(12)}${ms(aloneKey).padStart(10)}`
        + `${(oursKey / aloneKey).toFixed(2).padStart(8)}`);
    }
  }
} finally {
  await stopBrowser({ server, session });
}
