// How large a document each tab of the editor opens well: PenRook opens generated skill
// documents of growing size (headings, paragraphs, lists, code, links, as skills are
// written) in the rich tab and in the Markdown tab, and the time from the open to the
// shown document and the web process's memory (PSS and anonymous, after the open) are
// printed for each, beside the time of reading the same file in the page without an
// editor (the bridge's read alone). Each open gets `limit` seconds.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/large_file_bench.mjs build/penrook 1,2,5 1,5,10,20 [limit]
//   (sizes in MB for the rich tab, then for the Markdown tab)
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
process.env.PENROOK_BINARY = resolve(process.argv[2] || join(root, 'build', 'penrook'));
const richSizes = (process.argv[3] || '0.5,1,2').split(',').map(Number);
const markdownSizes = (process.argv[4] || '1,5,10,20').split(',').map(Number);
const limit = Number(process.argv[5] || 120);
const { launchProgram, makeHome } = await import('../tests/app/lib/app.mjs');

function descendants(pid) {
  let listed = '';
  try {
    listed = execFileSync('ps', ['-o', 'pid=', '--ppid', String(pid)], { encoding: 'utf8' });
  } catch {
    return [];
  }
  return listed.split('\n').map(Number).filter(Boolean).flatMap((child) => [child, ...descendants(child)]);
}
function webMemoryMiB(pid) {
  const web = descendants(pid).find((p) => {
    try { return readFileSync(`/proc/${p}/comm`, 'utf8').trim().startsWith('WebKitWebProces'); } catch { return false; }
  });
  if (!web) return { pss: NaN, anonymous: NaN };
  const rollup = readFileSync(`/proc/${web}/smaps_rollup`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)[1]) / 1024;
  return { pss: field('Pss'), anonymous: field('Anonymous') };
}

// A skill document of about `mb` megabytes.
export function skillDocument(mb) {
  const kind = process.env.KIND || '';
  const section = kind === 'plain' ? (i) => `Paragraph ${i} of plain text, with nothing in it but words to read.\n\n`
    : kind === 'headings' ? (i) => `## Step ${i}\n\nA paragraph of plain words.\n\n`
    : kind === 'code' ? (i) => '```sh\nscripts/run.sh --step ' + i + '\n```\n\n'
    : kind === 'links' ? (i) => `See the [guide](refs/guide-${i}.md) first.\n\n`
    : (i) => `## Step ${i}\n\nRead the [guide](refs/guide-${i}.md) before you start; keep `
    + `**each** change small and *checked*.\n\n- one item of the list\n- another, with \`code\`\n\n`
    + '```sh\nscripts/run.sh --step ' + i + '\n```\n\n';
  let out = '---\nname: large-skill\ndescription: A large skill document.\n---\n\n# Large skill\n\n';
  for (let i = 0; out.length < mb * 1e6; i++) out += section(i);
  return out;
}

const home = makeHome();
const { session, program } = await launchProgram({ home });
const rows = [];
async function measure(tab, mb) {
  const path = join(home.home, `doc-${tab}-${mb}.md`);
  writeFileSync(path, skillDocument(mb));
  await session.exec(`editor.changeMode(arguments[0], true); window.__opened = false;
    openPath(arguments[1]).then(() => { window.__opened = true; }, () => { window.__opened = true; });`,
  tab === 'rich' ? 'wysiwyg' : 'markdown', path);
  const t0 = Date.now();
  let ms = NaN;
  try {
    await session.waitFor('return window.__opened === true && currentPath === arguments[0]',
      { timeout: limit * 1000, interval: 50 }, path);
    await session.execAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
    ms = Date.now() - t0;
  } catch {
    // Past the limit.
  }
  const t1 = Date.now();
  await session.execAsync('await window.penrook.invoke("read_file", { path: a[0] });', path).catch(() => {});
  const readMs = Date.now() - t1;
  const mem = webMemoryMiB(program.pid);
  rows.push({ tab, mb, ms, readMs, ...mem, mode: await session.exec('return editor.isMarkdownMode() ? "markdown" : "rich"').catch(() => '?') });
  const r = rows.at(-1);
  console.log(`${tab.padEnd(9)} ${String(mb).padStart(5)} MB  open ${Number.isNaN(ms) ? `> ${limit} s` : `${ms} ms`}`.padEnd(38)
    + `  read alone ${readMs} ms  web process PSS ${r.pss.toFixed(0)} MiB, anonymous ${r.anonymous.toFixed(0)} MiB  (shown in: ${r.mode})`);
  await session.exec('doNew()').catch(() => {});
}
try {
  for (const mb of richSizes) await measure('rich', mb);
  for (const mb of markdownSizes) await measure('markdown', mb);
} finally {
  await program.quit().catch(() => {});
  await session.close().catch(() => {});
  home.remove();
}
