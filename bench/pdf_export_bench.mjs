// Save as PDF of PenRook against the engine's own vector print-to-PDF of the same
// rendered document, measured in one run.
//
//   xvfb-run -a node bench/pdf_export_bench.mjs build/penrook [rounds]
//
// (xvfb-run -a -s "-screen 0 1600x1000x24" gives the save dialog room to show whole;
// the keys reach it either way.)
//
// The document is the skill of tests/app/fixtures/pdf-skill.md repeated to about twenty
// A4 pages. PenRook opens it from the command line; each round presses Ctrl+Shift+P,
// accepts the proposed name in the real save dialog with Return, and times from that
// key to the moment the PDF on disk is complete (its end-of-file marker is written).
// That covers the layout and pagination, the engine's print, the finishing of the file
// (title, creator, text of glyph forms) and its replacement of the target.
//
// The peer, bench/print_to_pdf.c (built here into the temporary folder), loads the
// very block that the export prints (its header and the editor's HTML, taken from
// the running page) styled by the same GitHub stylesheet at the same 703 px width, and
// prints it with WebKitPrintOperation to GTK's "Print to File" printer on the same A4
// paper and margins. Top-level blocks are kept whole across pages (break-inside:
// avoid), as PenRook's pagination does. Its figure is the time from the print request
// to the operation's "finished" signal; the load before it is printed beside.
import { execFileSync, spawnSync } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, openSync, readSync, closeSync, readFileSync, renameSync, rmSync, statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
process.env.PENROOK_BINARY = resolve(process.argv[2] || join(root, 'build', 'penrook'));
const rounds = Number(process.argv[3] || 3);
const { launch, makeHome, sleep, until, xWindows: listWindows } = await import('../tests/app/lib/app.mjs');

const PAGE_H = (271 / 186) * 703;
const TARGET_PAGES = 20;

const xWindows = () => { try { return listWindows(); } catch { return []; } };
const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
const mib = (bytes) => `${(bytes / 1048576).toFixed(2)} MiB`;
const pageCount = (pdf) => Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }))[1]);

// True once the file ends with the PDF end-of-file marker.
function complete(file) {
  let fd;
  try {
    fd = openSync(file, 'r');
    const size = statSync(file).size;
    if (size < 16) return false;
    const tail = Buffer.alloc(Math.min(64, size));
    readSync(fd, tail, 0, tail.length, size - tail.length);
    return tail.toString('latin1').includes('%%EOF');
  } catch {
    return false;
  } finally {
    if (fd !== undefined) closeSync(fd);
  }
}

function buildPeer(work) {
  const source = join(root, 'bench', 'print_to_pdf.c');
  const binary = join(work, 'print_to_pdf');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], { encoding: 'utf8' })
    .trim().split(/\s+/);
  execFileSync('cc', ['-O2', '-o', binary, source, ...flags], { stdio: 'inherit' });
  return binary;
}

// The fixture's frontmatter, then its body as often as it takes to fill the pages.
function makeDocument() {
  const fixture = readFileSync(join(root, 'tests', 'app', 'fixtures', 'pdf-skill.md'), 'utf8');
  const end = fixture.indexOf('\n---\n', 4) + 5;
  const frontmatter = fixture.slice(0, end);
  const body = fixture.slice(end);
  const parts = [];
  for (let i = 1; i <= 4; i++) parts.push(body.replace(/^# (.*)$/m, `# $1, part ${i}`));
  return { frontmatter, text: frontmatter + parts.join('\n') };
}

const work = mkdtempSync(join(tmpdir(), 'penrook-pdf-bench-'));
const home = makeHome();
let session;
try {
  const peer = buildPeer(work);
  const docDir = join(work, 'doc');
  mkdirSync(docDir);
  const doc = makeDocument();
  writeFileSync(join(docDir, 'SKILL.md'), doc.text);
  const name = /^name:\s*(.+)$/m.exec(doc.frontmatter)[1].trim();

  session = await launch({ home, cwd: docDir, args: ['SKILL.md'] });
  await session.waitFor('return currentPath !== null && document.getElementById("fm-name").value !== ""',
    { timeout: 60000 });
  const editorWindow = await until(() => xWindows().find((w) => w.name === 'SKILL.md — PenRook'),
    { timeout: 60000, what: 'the editor window' });
  await session.exec(`window.__exportErrors = [];
    const log = console.error;
    console.error = (...a) => { window.__exportErrors.push(a.map((x) => String(x && x.message || x)).join(' ')); log.apply(console, a); };`);

  // The block that the export renders, and its paginated height.
  const rendered = await session.exec(`
    const c = buildPdfContainer();
    const html = c.innerHTML;
    c.style.position = 'absolute';
    c.style.visibility = 'hidden';
    document.body.appendChild(c);
    paginatePdfContainer(c);
    const height = c.getBoundingClientRect().height;
    c.remove();
    return { html, height };`);
  const expectedPages = Math.ceil(rendered.height / PAGE_H);

  const ours = [];
  const steps = [];
  let confirmation = null;
  let ourPdf;
  const oursRound = async (round) => {
    const out = join(docDir, `${name}.pdf`);
    xdotool('windowfocus', '--sync', editorWindow.id);
    await sleep(300);
    xdotool('key', '--clearmodifiers', 'ctrl+shift+p');
    const dialog = await until(() => xWindows().find((w) => w.name === 'Save'), { timeout: 60000, what: 'the save dialog' });
    xdotool('windowfocus', '--sync', dialog.id);
    await sleep(800);
    const started = performance.now();
    xdotool('key', '--clearmodifiers', 'Return');
    await until(async () => {
      if (complete(out)) return true;
      const errors = await session.exec('return window.__exportErrors');
      if (errors.length) throw new Error(`the export failed: ${errors}`);
      if (performance.now() - started > 10000 && xWindows().some((w) => w.id === dialog.id))
        throw new Error('the save dialog did not take the Return key');
      return false;
    }, { timeout: 600000, interval: 20, what: 'the PDF' });
    ours.push(performance.now() - started);
    if (round === 1) {
      confirmation = await session.exec(
        'const el = document.getElementById("pdf-progress"); return el ? el.textContent : null');
    }
    steps.push(await session.exec(`
      const marks = performance.getEntriesByType('mark').filter((m) => m.name.startsWith('pdf-export: '));
      performance.clearMarks();
      return marks.map((m, i) => [m.name.slice(12), i ? m.startTime - marks[i - 1].startTime : 0]);`));
    ourPdf = join(work, `penrook-${round}.pdf`);
    renameSync(out, ourPdf);
    console.error(`PenRook round ${round}: ${ours.at(-1).toFixed(0)} ms`);
  };

  for (let round = 1; round <= rounds; round++) await oursRound(round);

  const css = readFileSync(join(root, 'web', 'vendor', 'github-markdown-light.css'), 'utf8');
  const html = join(work, 'peer.html');
  writeFileSync(html, `<!doctype html><html><head><meta charset="utf-8"><style>${css}
body { margin: 0; }
.markdown-body { width: 703px; background: #fff; }
.markdown-body > * { break-inside: avoid; }
</style></head><body><div class="markdown-body">${rendered.html}</div></body></html>`);
  const peerPrint = [];
  const peerLoad = [];
  const peerPdf = join(work, 'webkit.pdf');
  for (let round = 1; round <= rounds; round++) {
    rmSync(peerPdf, { force: true });
    const r = spawnSync(peer, [html, peerPdf], { encoding: 'utf8', timeout: 600000 });
    const m = /load_ms=([\d.]+) print_ms=([\d.]+)/.exec(r.stdout || '');
    if (r.status !== 0 || !m || !existsSync(peerPdf)) throw new Error(`the peer failed: ${r.stderr || r.error}`);
    peerLoad.push(Number(m[1]));
    peerPrint.push(Number(m[2]));
    console.error(`WebKit print round ${round}: ${m[2]} ms (load ${m[1]} ms)`);
  }

  const peerSize = statSync(peerPdf).size;
  const ourSize = statSync(ourPdf).size;
  const rows = [
    ['', 'time (median)', 'all rounds', 'file size', 'pages'],
    ["PenRook Save as PDF (the engine's print, finished)", `${median(ours).toFixed(0)} ms`,
      ours.map((t) => t.toFixed(0)).join(' / '), mib(ourSize), String(pageCount(ourPdf))],
    ['WebKit print-to-PDF (vector)', `${median(peerPrint).toFixed(0)} ms`, peerPrint.map((t) => t.toFixed(0)).join(' / '),
      mib(peerSize), String(pageCount(peerPdf))],
  ];
  const widths = rows[0].map((_, i) => Math.max(...rows.map((r) => r[i].length)));
  console.log(`Document: ${rendered.height.toFixed(0)} px laid out at 703 px wide, ${expectedPages} A4 pages expected; ${rounds} rounds`);
  for (const r of rows) console.log(r.map((c, i) => (i === 0 ? c.padEnd(widths[i]) : c.padStart(widths[i]))).join('   '));
  console.log(`WebKit's load of the page before printing: median ${median(peerLoad).toFixed(0)} ms`);
  console.log(`PenRook: ${(median(ours) / median(peerPrint)).toFixed(2)} x the vector print's time (goal: at most 1.5 x), `
    + `${(ourSize / peerSize).toFixed(2)} x its size (goal: at most 1.2 x)`);
  const stepNames = steps[0].slice(1).map(([name]) => name);
  console.log(`Where PenRook's time goes (median ms from the step before): ${stepNames.map((name, i) =>
    `${name} ${median(steps.map((run) => run[i + 1][1])).toFixed(0)}`).join(', ')}`);
  console.log(`The editor's confirmation: ${JSON.stringify(confirmation)}`);
} finally {
  await session?.close();
  home.remove();
  rmSync(work, { recursive: true, force: true });
}
