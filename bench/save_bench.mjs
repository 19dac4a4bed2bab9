// The cost of saving from the rich tab while keeping the source of every unchanged
// block, beside the editor's own whole-document Markdown of the same document, in one
// run of the same page.
//
//   xvfb-run -a node bench/save_bench.mjs [megabytes] [rounds]
//
// The document is the skill files of tests/web/fixtures/source_keeping repeated to
// about one megabyte. It is opened through the page's own open path (with the test
// bridge standing in for the native part), one word is typed into a paragraph in the
// middle, and each round times:
//   - ours, first save: the Markdown that Save writes, right after the edit (this
//     maps the loaded source to its blocks, once per opened document);
//   - ours, later save: the same after a second one-word edit;
//   - the editor alone: its own whole-document Markdown of the same document.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
process.env.PENROOK_ROOT ??= root;
const { openEditor, startBrowser, stopBrowser } = await import('../tests/web/lib/page.mjs');

// Runs page code that may take longer than one WebDriver script may: it is started,
// and its result is polled for.
async function inPage(session, body, ...args) {
  await session.exec(`window.__out = undefined;
    (async () => { ${body} })(...arguments).then((v) => { window.__out = { v }; },
      (e) => { window.__out = { e: String(e) }; });`, ...args);
  const out = await session.waitFor('return window.__out;', { timeout: 1800000, interval: 500 });
  if (out.e) throw new Error(out.e);
  return out.v;
}

const megabytes = Number(process.argv[2] || 1);
const rounds = Number(process.argv[3] || 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

const dir = join(root, 'tests', 'web', 'fixtures', 'source_keeping');
const bodies = ['code-review.md', 'release-notes.md']
  .map((f) => readFileSync(join(dir, f), 'utf8').split('\n---\n').slice(1).join('\n---\n'));
let body = '';
for (let i = 0; body.length < megabytes * 1048576; i++) body += bodies[i % bodies.length].replaceAll('# ', `# ${i} `) + '\n';
const text = `---\nname: big\ndescription: A large document.\n---\n${body}`;

const { server, session } = await startBrowser();
try {
  await openEditor(session, server, {});
  await session.exec(`window.__setCommand('read_file', { result: arguments[0] });`, text);
  const openMs = await inPage(session, `const t = performance.now(); await openPath('/big/SKILL.md');
    return performance.now() - t;`);
  const rows = { first: [], later: [], editor: [] };
  for (let r = 0; r < rounds; r++) {
    await inPage(session, `await openPath('/big/SKILL.md')`);
    const times = await inPage(session, `
      const sk = await import('./editor/state/source_keeping.js');
      const { composeContent } = await import('./editor/frontmatter/frontmatter.js');
      const view = editor.wwEditor.view;
      const typeWord = () => {
        const doc = view.state.doc;
        let at = -1;
        doc.forEach((node, pos, index) => {
          if (at < 0 && index > doc.childCount / 2 && node.type.name === 'paragraph' && node.content.size) {
            at = pos + node.nodeSize - 1;
          }
        });
        view.dispatch(view.state.tr.insertText(' word', at));
      };
      const time = async (fn) => { const t = performance.now(); const out = await fn(); return [performance.now() - t, out]; };
      typeWord();
      const [first, saved] = await time(composeContent);
      typeWord();
      const [later] = await time(composeContent);
      const [alone, whole] = await time(() => sk.editorMarkdown());
      return { first, later, alone, savedLength: saved.length, wholeLength: whole.length };`);
    rows.first.push(times.first);
    rows.later.push(times.later);
    rows.editor.push(times.alone);
    if (r === 0) {
      console.log(`document: ${(text.length / 1048576).toFixed(2)} MiB, opened in ${(openMs / 1000).toFixed(1)} s; `
        + `saved text ${times.savedLength} chars, the editor's own ${times.wholeLength} chars`);
    }
  }
  const row = (label, xs) => console.log(`${label.padEnd(52)}${median(xs).toFixed(0).padStart(10)}`);
  console.log(`${''.padEnd(52)}${'ms (median)'.padStart(10)}`);
  row('ours: Save text, first save after opening', rows.first);
  row('ours: Save text, a later save', rows.later);
  row('editor alone: its whole-document Markdown', rows.editor);
} finally {
  await stopBrowser({ server, session });
}
