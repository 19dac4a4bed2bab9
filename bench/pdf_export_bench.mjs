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
// The export lays out and prints the pages while the dialog is open, so after the
// answer there is only the finished draft to write. The export's own work (the layout
// and pagination, the engine's print, the finishing of the file: title, creator, text
// of glyph forms, links, each font file once and cut down to the glyphs drawn; and its
// replacement of the target) is also timed on its own, without the dialog, as the
// export does it when the document changed while the dialog was open.
//
// The peer, bench/print_to_pdf.c (built here into the temporary folder), loads the
// very block that the export prints (its header and the editor's HTML, taken from
// the running page) styled by the same GitHub and code-colour stylesheets at the same
// 703 px width, and prints it with WebKitPrintOperation to GTK's "Print to File"
// printer on the same A4 paper and margins. Top-level blocks are kept whole across pages (break-inside:
// avoid), as PenRook's pagination does. Its figure is the time from the print request
// to the operation's "finished" signal; the load before it is printed beside.
import { execFileSync, spawnSync } from 'node:child_process';
import {
  copyFileSync, existsSync, mkdirSync, mkdtempSync, openSync, readSync, closeSync, readFileSync, renameSync, rmSync, statSync,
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

// Chinese prose (with the English names a skill keeps) for the same shape of document.
const ZH = ['这个技能把一个版本中合并的改动整理成用户几分钟就能读完的说明。', '它读取 Git 的提交历史，按程序的部分分组，',
  '再用平实的话重写每一条，并略去只有开发者关心的内容。', '结果是放在 CHANGELOG 旁边的 Markdown 文件，可以直接审阅。',
  '当发布分支切出、维护者需要下一版的说明、或者旧版本缺少说明时使用它。', '安全公告不要用它处理，它们有自己的模板和审查流程。'];
function chinese(line, i) {
  const prose = (n) => Array.from({ length: n }, (_, k) => ZH[(i + k) % ZH.length]).join('');
  const words = Math.max(1, Math.round(line.length / 60));
  if (/^#+ /.test(line)) return `${line.match(/^#+ /)[0]}${ZH[i % ZH.length].slice(0, 8)}`;
  if (/^\|[ -:|]+\|$/.test(line) || /^```/.test(line) || !line.trim()) return line;
  if (line.startsWith('|')) return line.split('|').map((c, k) => (c.trim() ? ` ${ZH[(i + k) % ZH.length].slice(0, 6)} ` : c)).join('|');
  const lead = /^(\s*(?:[-*+]|\d+\.)\s+)/.exec(line);
  return (lead ? lead[1] : '') + prose(words);
}

// The fixture's frontmatter, then its body as often as it takes to fill the pages; in
// Chinese, each line of prose is Chinese of about the same height on the page.
function makeDocument(script) {
  const fixture = readFileSync(join(root, 'tests', 'app', 'fixtures', 'pdf-skill.md'), 'utf8');
  const end = fixture.indexOf('\n---\n', 4) + 5;
  const frontmatter = fixture.slice(0, end);
  let inCode = false;
  const body = script === 'chinese' ? fixture.slice(end).split('\n').map((line, i) => {
    if (line.startsWith('```')) inCode = !inCode;
    return inCode && !line.startsWith('```') ? line : chinese(line, i);
  }).join('\n') : fixture.slice(end);
  const parts = [];
  for (let i = 1; i <= 4; i++) parts.push(body.replace(/^# (.*)$/m, `# $1, part ${i}`));
  return { frontmatter, text: frontmatter + parts.join('\n') };
}

const work = mkdtempSync(join(tmpdir(), 'penrook-pdf-bench-'));
const peer = buildPeer(work);
const summary = [];
try {
  for (const script of ['latin', 'chinese']) summary.push(await benchDocument(script));
} finally {
  rmSync(work, { recursive: true, force: true });
}
console.log('\nSide by side, one run:');
for (const r of summary) {
  console.log(`${r.script.padEnd(8)} PenRook ${(r.ours / r.peer).toFixed(2)} x the engine's print time from the Return key `
    + `(${(r.afterDialog / r.peer).toFixed(2)} x from the dialog's answer; its own work ${(r.work / r.peer).toFixed(2)} x), `
    + `${(r.ourSize / r.pages / 1024).toFixed(1)} KiB a page (${r.pages} pages; the engine's own print `
    + `${(r.peerSize / r.peerPages / 1024).toFixed(1)} KiB a page); fonts: ${r.fonts}`);
}

// One document (Latin or Chinese prose): PenRook's rounds, then the peer's.
async function benchDocument(script) {
const home = makeHome();
let session;
try {
  console.log(`\n${script} document`);
  const docDir = join(work, `doc-${script}`);
  mkdirSync(docDir);
  const doc = makeDocument(script);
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
  const dialogMs = [];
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
    // The time from the Return key to the page's first step is the save dialog's own
    // (from the key to its answer) and the answer's way to the page.
    dialogMs.push(await session.exec(`const m = performance.getEntriesByName('pdf-export: start')[0];
      return m ? performance.timeOrigin + m.startTime : NaN`) - (performance.timeOrigin + started));
    if (round === 1) {
      confirmation = await session.exec(
        'const el = document.getElementById("pdf-progress"); return el ? el.textContent : null');
    }
    steps.push(await session.exec(`
      const marks = performance.getEntriesByType('mark').filter((m) => m.name.startsWith('pdf-export: '));
      performance.clearMarks();
      // From the dialog's answer on: the draft's steps before it overlap the dialog.
    const after = marks.slice(marks.findIndex((m) => m.name === 'pdf-export: start'));
    return after.map((m, i) => [m.name.slice(12), i ? m.startTime - after[i - 1].startTime : 0]);`));
    ourPdf = join(work, `penrook-${script}-${round}.pdf`);
    renameSync(out, ourPdf);
    console.error(`PenRook round ${round}: ${ours.at(-1).toFixed(0)} ms; steps ${JSON.stringify(steps.at(-1))}`);
  };

  for (let round = 1; round <= rounds; round++) await oursRound(round);

  // The export's own work, none of it hidden behind the dialog: the page's layout and
  // links, the engine's print, the finishing and the write, one after the other, as
  // the export does them when the document changed while the dialog was open.
  const ownWork = [];
  for (let round = 1; round <= rounds; round++) {
    const out = join(docDir, `work-${round}.pdf`);
    ownWork.push(await session.execAsync(`
      const started = performance.now();
      const container = await fillPrintArea();
      const area = container.parentElement;
      area.classList.add('print-measuring');
      let links;
      try { links = pdfLinks(container); } finally { area.classList.remove('print-measuring'); }
      await window.penrook.printPdf(arguments[0], pdfTitle(), links);
      return performance.now() - started;`, out));
    console.error(`PenRook's work round ${round}: ${ownWork.at(-1).toFixed(0)} ms`);
  }

  // The code blocks' syntax colours too, as the export prints them: the engine writes a
  // font once for each colour it is drawn in, so leaving them out would spare the peer work.
  const css = ['github-markdown-light.css', 'prism.css']
    .map((f) => readFileSync(join(root, 'web', 'vendor', f), 'utf8')).join('\n');
  const html = join(work, 'peer.html');
  writeFileSync(html, `<!doctype html><html><head><meta charset="utf-8"><style>${css}
body { margin: 0; }
.markdown-body { width: 703px; background: #fff; }
.markdown-body > * { break-inside: avoid; }
</style></head><body><div class="markdown-body">${rendered.html}</div></body></html>`);
  const peerPrint = [];
  const peerLoad = [];
  const peerPdf = join(work, `webkit-${script}.pdf`);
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
  console.log(`PenRook from the Return key: ${(median(ours) / median(peerPrint)).toFixed(2)} x the vector print's time (goal: at most 1.5 x), `
    + `${(ourSize / peerSize).toFixed(2)} x its size (goal: at most 1.2 x)`);
  const stepNames = steps[0].slice(1).map(([name]) => name);
  console.log(`Of PenRook's time, from the Return key to the export's first step (the save dialog's answer): `
    + `median ${median(dialogMs).toFixed(0)} ms; from there to the complete file: ${(median(ours) - median(dialogMs)).toFixed(0)} ms, `
    + `${((median(ours) - median(dialogMs)) / median(peerPrint)).toFixed(2)} x the engine's print`);
  console.log(`PenRook's own work (layout, the engine's print, finishing, writing), run without the dialog: `
    + `median ${median(ownWork).toFixed(0)} ms (${ownWork.map((t) => t.toFixed(0)).join(' / ')}), `
    + `${(median(ownWork) / median(peerPrint)).toFixed(2)} x the engine's print; while the dialog is open, it is done `
    + 'before the answer');
  const stepMs = (name) => median(steps.flatMap((run) => run.filter(([n]) => n === name).map(([, ms]) => ms)));
  console.log(`Where PenRook's time goes (median ms from the step before): ${stepNames.map((name) =>
    `${name} ${stepMs(name).toFixed(0)}`).join(', ')}`);
  console.log(`The editor's confirmation: ${JSON.stringify(confirmation)}`);
  if (process.env.BENCH_KEEP) copyFileSync(ourPdf, join(process.env.BENCH_KEEP, `penrook-${script}.pdf`));
  // The kinds of font in PenRook's file (Type 3 glyphs are drawn, not text).
  const fonts = [...new Set(execFileSync('pdffonts', [ourPdf], { encoding: 'utf8' }).split('\n').slice(2)
    .filter(Boolean).map((l) => `${l.split(/\s+/)[0].replace(/^[A-Z]{6}\+/, '')} ${/Type 3|CID TrueType|TrueType|CID Type 0C|Type 1C|Type 1/.exec(l)?.[0] || '?'}`))].join(', ');
  return {
    script, ours: median(ours), afterDialog: median(ours) - median(dialogMs), work: median(ownWork), peer: median(peerPrint),
    ourSize, peerSize, pages: pageCount(ourPdf),
    peerPages: pageCount(peerPdf), fonts,
  };
} finally {
  await session?.close();
  home.remove();
}
}
