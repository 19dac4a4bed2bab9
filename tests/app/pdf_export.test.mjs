// Save as PDF as a user meets it: a skill opened from the command line, Ctrl+Shift+P,
// the proposed name accepted in the real save dialog, and the written PDF checked with
// poppler's tools: paper, page count, the skill's header on page one, and no line of
// text cut where one page ends and the next begins.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { inField, launch, makeHome, sleep, until } from './lib/app.mjs';
import { editorWindow as findEditorWindow, keys, pressUntil, typeText, xWindows } from './lib/desktop.mjs';

const FIXTURE = new URL('./fixtures/pdf-skill.md', import.meta.url);
const SKILL_NAME = 'release-notes-writer';
const SKILL_DESC = 'Drafts release notes from merged changes, grouped by area, in the voice of the project.';

// The document is laid out 703 px wide for a 186 mm content box, i.e. at 96 px per
// inch; one page's content box holds this many px of it.
const PAGE_H = (271 / 186) * 703;
// Pages are rendered at 192 dpi: two image rows per px of the laid-out document.
const DPI = 192;
const PX = DPI / 96;
const MM = DPI / 25.4;
const CONTENT = { top: 12 * MM, bottom: (297 - 14) * MM, left: 12 * MM, right: (210 - 12) * MM };
// Moved blocks start 4 px below a seam and every page keeps 10 px free at its foot,
// less a fraction of a px of drift per page; these strips must stay blank.
const SEAM_TOP_PX = 3;
const SEAM_BOTTOM_PX = 6;
const BLANK = 230; // darkest grey still counted as paper (JPEG noise, very light rules)

// A binary greyscale PGM as written by pdftoppm -gray.
function readPgm(file) {
  const buf = readFileSync(file);
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(buf.subarray(0, 64).toString('latin1'));
  assert.ok(header, `${file} is not an 8-bit PGM`);
  const [whole, width, height] = header;
  const data = buf.subarray(whole.length);
  const at = (x, y) => data[y * +width + x];
  return { width: +width, height: +height, at };
}

// The darkest pixel of rows y0..y1 (inclusive) across the content box, and where it is.
function darkest(img, y0, y1) {
  let min = 255;
  let where = null;
  const x0 = Math.ceil(CONTENT.left);
  const x1 = Math.floor(CONTENT.right);
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x < x1; x++) {
      const v = img.at(x, y);
      if (v < min) { min = v; where = { x, y }; }
    }
  }
  return { min, where };
}

// Columns of rows y0..y1 that hold a pixel darker than `threshold`: first and last.
function inkColumns(img, y0, y1, threshold) {
  let left = Infinity;
  let right = -Infinity;
  let min = 255;
  for (let y = Math.round(y0); y <= Math.round(y1); y++) {
    for (let x = Math.ceil(CONTENT.left); x < Math.floor(CONTENT.right); x++) {
      const v = img.at(x, y);
      min = Math.min(min, v);
      if (v < threshold) { left = Math.min(left, x); right = Math.max(right, x); }
    }
  }
  return { left, right, min };
}

const pdfInfo = (file) => execFileSync('pdfinfo', [file], { encoding: 'utf8' });

// Waits until the PDF is there and complete: poppler reads it and its size holds still.
async function writtenPdf(file, session) {
  let last = -1;
  await until(async () => {
    const failed = await session.exec('return window.__exportErrors.slice()');
    if (failed.length) throw new Error(`the page logged: ${JSON.stringify(failed)}`);
    if (!existsSync(file)) return false;
    const size = statSync(file).size;
    const settled = size === last && size > 0;
    last = size;
    if (!settled) return false;
    try { pdfInfo(file); return true; } catch { return false; }
  }, { timeout: 180000, interval: 500, what: `${file} to be written` });
}

// pdfinfo's paper and page count, and one JPEG image per page at 192 ppi: the
// document rasterised at twice its 96 px per inch layout.
function checkPaper(pdf, pages) {
  const info = pdfInfo(pdf);
  const size = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
  assert.ok(size, info);
  assert.ok(Math.abs(+size[1] - 595.276) < 0.5 && Math.abs(+size[2] - 841.89) < 0.5, `A4 portrait: ${size[0]}`);
  assert.match(info, /Page rot:\s+0\b/);
  assert.equal(Number(/Pages:\s+(\d+)/.exec(info)[1]), pages);
  const images = execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' })
    .split('\n').slice(2).filter(Boolean).map((l) => l.trim().split(/\s+/));
  assert.deepEqual(images.map((c) => Number(c[0])), Array.from({ length: pages }, (_, i) => i + 1), 'one image a page');
  for (const c of images) {
    assert.equal(c[8], 'jpeg', `page ${c[0]} encoding`);
    assert.deepEqual([c[12], c[13]], ['192', '192'], `page ${c[0]} resolution`);
  }
}

// A fresh home with `fixture` as SKILL.md in a folder of its own, opened in the built
// program. A failed export only reaches the page's console, so its errors and warnings
// are kept on the page (window.__exportErrors, window.__exportWarnings) for the tests'
// messages.
async function openSkill(fixture, folderPrefix) {
  const home = makeHome();
  const dir = mkdtempSync(join(home.home, folderPrefix));
  const file = join(dir, 'SKILL.md');
  copyFileSync(fixture, file);
  // The file as it was before the program ever saw it.
  const original = { bytes: readFileSync(file), mtime: statSync(file).mtimeMs };
  const session = await launch({ home, cwd: dir, args: ['SKILL.md'] });
  await session.waitFor('return currentPath !== null && document.getElementById("fm-name").value !== ""',
    { timeout: 30000 });
  const editorWindow = await findEditorWindow({ title: 'SKILL.md — PenRook' });
  await session.exec(`window.__exportErrors = [];
    window.__exportWarnings = [];
    const keep = (list, log) => (...a) => { list.push(a.map((x) => String(x && x.message || x)).join(' ')); log.apply(console, a); };
    console.error = keep(window.__exportErrors, console.error);
    console.warn = keep(window.__exportWarnings, console.warn);`);
  return { home, dir, original, session, editorWindow };
}

describe('Save as PDF in the running program', () => {
  let home;
  let dir;
  let skillFile;
  let original;
  let session;
  let editorWindow;

  before(async () => {
    ({ home, dir, original, session, editorWindow } = await openSkill(FIXTURE, 'work-'));
    skillFile = join(dir, 'SKILL.md');
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  // What the user sees of the document: the window's title and the file on disk.
  async function documentState() {
    return {
      windowTitle: xWindows().find((w) => w.id === editorWindow.id)?.name,
      pageTitle: await session.title(),
      dirty: await session.exec('return dirty'),
      path: await session.exec('return currentPath'),
      file: readFileSync(skillFile).equals(original.bytes) && statSync(skillFile).mtimeMs === original.mtime,
    };
  }

  // Ctrl+Shift+P in the editor window; resolves with the save dialog's window.
  async function saveAsPdf() {
    await keys(editorWindow, 'ctrl+shift+p');
    return until(() => xWindows().find((w) => w.name === 'Save'), { timeout: 30000, what: 'the save dialog' });
  }

  // Presses `key` in the dialog until it has closed.
  const answer = (dialog, key) =>
    pressUntil(dialog, key, () => !xWindows().some((w) => w.id === dialog.id), 'the save dialog to close');

  // The paginated layout of the export, measured in the page the way the export lays
  // it out: height, blocks moved, blocks taller than a page, and the header's boxes
  // relative to the top left corner of the document.
  const layout = () => session.exec(`
    const H = arguments[0];
    const c = buildPdfContainer();
    c.style.position = 'absolute';
    c.style.left = '0';
    c.style.top = '0';
    c.style.visibility = 'hidden';
    document.body.appendChild(c);
    try {
      const blocks = Array.from(c.children);
      const moved = paginatePdfContainer(c);
      const origin = c.getBoundingClientRect();
      const rel = (r) => ({ top: r.top - origin.top, bottom: r.bottom - origin.top,
        left: r.left - origin.left, right: r.right - origin.left });
      const textBox = (el) => { const r = document.createRange(); r.selectNodeContents(el); return rel(r.getBoundingClientRect()); };
      const header = c.querySelector(':scope > .fm-print');
      const h1 = header && header.querySelector('h1');
      const p = header && header.querySelector('p');
      return {
        height: origin.height, moved,
        tall: blocks.filter((b) => b.getBoundingClientRect().height > H).length,
        header: header && { box: rel(header.getBoundingClientRect()),
          name: h1 && { text: h1.textContent, box: textBox(h1) },
          desc: p && { text: p.textContent, box: textBox(p) } },
      };
    } finally {
      c.remove();
    }`, PAGE_H);

  // Renders every page and checks the header on page one and the strips on both
  // sides of every seam.
  function checkPages(pdf, pages, header) {
    const prefix = join(dir, 'page');
    for (const f of readdirSync(dir)) if (f.startsWith('page-')) rmSync(join(dir, f));
    execFileSync('pdftoppm', ['-r', String(DPI), '-gray', pdf, prefix]);
    const files = readdirSync(dir).filter((f) => f.startsWith('page-')).sort();
    assert.equal(files.length, pages);
    const imgs = files.map((f) => readPgm(join(dir, f)));

    // Page one opens with the skill's name in the heading's dark ink, then the
    // description in grey, then the header's rule across the content box.
    const first = imgs[0];
    const y = (px) => CONTENT.top + px * PX;
    const x = (px) => CONTENT.left + px * PX;
    assert.ok(darkest(first, Math.ceil(CONTENT.top), Math.floor(y(header.name.box.top)) - 1).min >= BLANK,
      'nothing above the skill name');
    const name = inkColumns(first, y(header.name.box.top), y(header.name.box.bottom), 128);
    assert.ok(name.min < 80, `the name is set in dark ink (darkest ${name.min})`);
    assert.ok(Math.abs(name.left - x(header.name.box.left)) <= 8 && Math.abs(name.right - x(header.name.box.right)) <= 8,
      `the name's ink spans ${name.left}..${name.right}, its text ${x(header.name.box.left)}..${x(header.name.box.right)}`);
    const desc = inkColumns(first, y(header.desc.box.top), y(header.desc.box.bottom), 170);
    assert.ok(desc.min > 50 && desc.min < 140, `the description is grey (darkest ${desc.min})`);
    assert.ok(Math.abs(desc.left - x(header.desc.box.left)) <= 8 && Math.abs(desc.right - x(header.desc.box.right)) <= 8,
      `the description's ink spans ${desc.left}..${desc.right}, its text ${x(header.desc.box.left)}..${x(header.desc.box.right)}`);
    const ruleRows = [];
    for (let r = Math.floor(y(header.desc.box.bottom)); r <= Math.ceil(y(header.box.bottom)) + 1; r++) {
      let grey = 0;
      const x0 = Math.ceil(CONTENT.left) + 2;
      const x1 = Math.floor(CONTENT.right) - 2;
      for (let c = x0; c < x1; c++) if (first.at(c, r) >= 190 && first.at(c, r) <= 240) grey++;
      if (grey >= 0.98 * (x1 - x0)) ruleRows.push(r);
    }
    assert.ok(ruleRows.length >= 1, 'the header ends with a rule across the page');

    // The seams: the foot of every page but the last and the head of every page but
    // the first are paper.
    const topRows = [Math.ceil(CONTENT.top), Math.ceil(CONTENT.top) + SEAM_TOP_PX * PX - 1];
    const bottomRows = [Math.ceil(CONTENT.bottom - SEAM_BOTTOM_PX * PX), Math.floor(CONTENT.bottom) - 1];
    for (let i = 0; i < imgs.length; i++) {
      assert.ok(Math.abs(imgs[i].width - 210 * MM) < 1.5, `page ${i + 1} is ${imgs[i].width} px wide`);
      if (i < imgs.length - 1) {
        const foot = darkest(imgs[i], ...bottomRows);
        assert.ok(foot.min >= BLANK,
          `page ${i + 1}: ink ${foot.min} at ${JSON.stringify(foot.where)} in the last ${SEAM_BOTTOM_PX} px above the bottom margin`);
      }
      if (i > 0) {
        const head = darkest(imgs[i], ...topRows);
        assert.ok(head.min >= BLANK,
          `page ${i + 1}: ink ${head.min} at ${JSON.stringify(head.where)} in the first ${SEAM_TOP_PX} px below the top margin`);
      }
      // Not a blank capture: each page carries part of the document.
      assert.ok(darkest(imgs[i], Math.ceil(CONTENT.top), Math.floor(CONTENT.bottom) - 1).min < 80, `page ${i + 1} holds text`);
    }
  }

  test('Ctrl+Shift+P saves the skill as "<name>.pdf": A4, paginated, headed by the skill, no line cut', async () => {
    const before = await documentState();
    assert.equal(before.dirty, false);
    assert.equal(before.windowTitle, 'SKILL.md — PenRook');

    const measured = await layout();
    const pages = Math.ceil(measured.height / PAGE_H);
    const fill = (measured.height / PAGE_H) % 1;
    // The fixture is meant to show pagination at work: five pages or more, blocks that
    // had to be moved off a seam, none too tall to be moved, and a last page neither
    // nearly empty nor nearly full, so that the page count is not a matter of rounding.
    assert.ok(pages >= 5 && pages <= 8, `the fixture fills ${measured.height} px: ${pages} pages`);
    assert.ok(measured.moved >= 3, `only ${measured.moved} blocks moved`);
    assert.equal(measured.tall, 0, 'no block taller than a page');
    assert.ok(fill > 0.05 && fill < 0.95, `last page filled to ${fill}`);
    assert.deepEqual([measured.header?.name?.text, measured.header?.desc?.text], [SKILL_NAME, SKILL_DESC]);

    const dialog = await saveAsPdf();
    await answer(dialog, 'Return');
    const pdf = join(dir, `${SKILL_NAME}.pdf`);
    await writtenPdf(pdf, session);
    assert.deepEqual(readdirSync(dir).sort(), ['SKILL.md', `${SKILL_NAME}.pdf`]);
    assert.equal(readFileSync(pdf).subarray(0, 5).toString('latin1'), '%PDF-');

    checkPaper(pdf, pages);
    checkPages(pdf, pages, measured.header);

    assert.deepEqual(await documentState(), before, 'the document is untouched');
    assert.equal(await session.exec(`return document.querySelectorAll(
      'body > .markdown-body, body > .html2pdf__overlay').length`), 0, 'nothing of the export stays in the page');
  });

  test('unsaved edits go into the PDF and stay unsaved; a cancelled dialog writes nothing', async () => {
    // Rename the skill in the details bar, from the keyboard.
    await session.exec('const f = document.getElementById("fm-name"); f.focus(); f.select();');
    await typeText(editorWindow, 'notes-draft', inField(session, 'fm-name', 'notes-draft'));
    await until(() => xWindows().some((w) => w.id === editorWindow.id && w.name === '● SKILL.md — PenRook'),
      { timeout: 15000, what: 'the unsaved mark in the window title' });
    const edited = await documentState();
    assert.equal(edited.dirty, true);
    assert.equal(edited.file, true, 'nothing saved yet');
    const listing = readdirSync(dir).sort();

    await answer(await saveAsPdf(), 'Escape');
    await sleep(2000); // nothing shows that a cancelled export will not render and write after all
    assert.deepEqual(readdirSync(dir).sort(), listing, 'a cancelled dialog writes nothing');
    assert.deepEqual(await documentState(), edited);

    const measured = await layout();
    assert.equal(measured.header.name.text, 'notes-draft');
    const pages = Math.ceil(measured.height / PAGE_H);
    await answer(await saveAsPdf(), 'Return');
    const pdf = join(dir, 'notes-draft.pdf');
    await writtenPdf(pdf, session);
    checkPaper(pdf, pages);
    // The header's ink matches the new, narrower name.
    checkPages(pdf, pages, measured.header);
    assert.deepEqual(await documentState(), edited, 'still unsaved, the file untouched');
  });
});

// A skill with a 340-character code line, tagged code blocks, a table wider than the
// page and headings: the PDF's text layer holds the words of each page in reading
// order, every character of the long line and none of the editor's language badges.
describe('the PDF text of the running program', () => {
  const FIXTURE_SEARCH = new URL('./fixtures/pdf-search.md', import.meta.url);
  const NAME = 'change-summariser';
  const TAGS = ['json', 'python', 'yaml'];
  let home;
  let dir;
  let session;
  let editorWindow;

  before(async () => {
    ({ home, dir, session, editorWindow } = await openSkill(FIXTURE_SEARCH, 'search-'));
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  test('pdftotext finds each page\'s words in reading order, the whole long code line and no language tag', async () => {
    // The words of the laid-out blocks, page by page (tables aside: poppler reads
    // their cells column by column), and where the long line's last token lies.
    const expected = await session.exec(`
      const H = arguments[0];
      const c = buildPdfContainer();
      c.style.cssText += '; position: absolute; left: 0; top: 0; visibility: hidden';
      document.body.appendChild(c);
      try {
        paginatePdfContainer(c);
        const origin = c.getBoundingClientRect();
        const pages = [];
        for (const el of c.children) {
          if (el.tagName === 'TABLE' || !el.textContent.trim()) continue;
          const page = Math.floor((el.getBoundingClientRect().top - origin.top) / H);
          (pages[page] = pages[page] || []).push(...el.innerText.split(/\\s+/).filter(Boolean));
        }
        const text = c.innerText;
        return { pages, height: origin.height, badges: c.querySelectorAll('[data-language]').length, text };
      } finally {
        c.remove();
      }`, PAGE_H);
    const pages = Math.ceil(expected.height / PAGE_H);
    assert.ok(pages >= 3, `the fixture fills ${pages} pages`);
    assert.ok(expected.badges >= 3, 'the fixture tags its code blocks');
    for (const tag of TAGS) assert.ok(!new RegExp(`\\b${tag}\\b`).test(expected.text), `"${tag}" is only a tag`);

    await keys(editorWindow, 'ctrl+shift+p');
    const dialog = await until(() => xWindows().find((w) => w.name === 'Save'), { timeout: 30000, what: 'the save dialog' });
    await pressUntil(dialog, 'Return', () => !xWindows().some((w) => w.id === dialog.id), 'the save dialog to close');
    const pdf = join(dir, `${NAME}.pdf`);
    await writtenPdf(pdf, session);
    // The rasterised pages are as before: A4, one JPEG at 192 ppi each.
    checkPaper(pdf, pages);
    const status = await session.exec('const el = document.getElementById("pdf-progress"); return el && el.textContent');
    assert.equal(status, `Saved ${NAME}.pdf \u2014 ${pages} pages`);

    const all = [];
    for (let p = 1; p <= pages; p++) {
      const words = execFileSync('pdftotext', ['-f', String(p), '-l', String(p), pdf, '-'], { encoding: 'utf8' })
        .split(/\s+/).filter(Boolean);
      all.push(...words);
      let at = 0;
      for (const word of expected.pages[p - 1] || []) {
        const found = words.indexOf(word, at);
        assert.ok(found >= 0, `page ${p}: "${word}" missing after word ${at}: ${JSON.stringify(words.slice(at, at + 12))}`);
        at = found + 1;
      }
    }
    assert.ok(all.includes('final_marker_token)'), 'the last token of the long code line');
    assert.ok(all.includes('pelican.'), 'the last word of the document');
    assert.ok(all.includes('heading8'), 'the wide table\'s last column');
    assert.deepEqual(all.filter((w) => TAGS.includes(w)), [], 'no language tag');
  });
});

// The pages are painted by the engine in the built program: a hidden view lays the
// paginated document out as the editor page measured it and snaps one page at a time.
// When that view lays it out otherwise, the export falls back to the rasteriser.
describe('the pages painted by the engine', () => {
  let home;
  let dir;
  let session;
  let editorWindow;

  before(async () => {
    ({ home, dir, session, editorWindow } = await openSkill(FIXTURE, 'engine-'));
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  // The laid-out height of the export's block, as the export measures it: once its
  // images have loaded.
  const laidOutHeight = () => session.execAsync(`
    const c = buildPdfContainer();
    c.style.cssText += '; position: absolute; left: 0; top: 0; visibility: hidden';
    document.body.appendChild(c);
    try {
      await Promise.all(Array.from(c.querySelectorAll('img'),
        (img) => img.complete || new Promise((done) => { img.onload = img.onerror = done; })));
      paginatePdfContainer(c);
      return c.getBoundingClientRect().height;
    } finally {
      c.remove();
    }`);

  // Saves the PDF from the keyboard; resolves with its path and the export's steps.
  async function exportPdf() {
    await session.exec('performance.clearMarks(); window.__exportWarnings.length = 0;');
    await keys(editorWindow, 'ctrl+shift+p');
    const dialog = await until(() => xWindows().find((w) => w.name === 'Save'), { timeout: 30000, what: 'the save dialog' });
    await pressUntil(dialog, 'Return', () => !xWindows().some((w) => w.id === dialog.id), 'the save dialog to close');
    const pdf = join(dir, `${SKILL_NAME}.pdf`);
    await writtenPdf(pdf, session);
    await until(() => session.exec('const el = document.getElementById("pdf-progress"); return !!el && el.dataset.state === "done"'),
      { timeout: 30000, what: 'the confirmation' });
    const steps = await session.exec(`return performance.getEntriesByType('mark')
      .filter((m) => m.name.startsWith('pdf-export: ')).map((m) => m.name.slice(12))`);
    const warnings = await session.exec('return window.__exportWarnings.slice()');
    return { pdf, steps, warnings };
  }

  // Width and height in px of each page's image.
  const pageImages = (pdf) => execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' })
    .split('\n').slice(2).filter(Boolean).map((l) => l.trim().split(/\s+/)).map((c) => [Number(c[3]), Number(c[4])]);

  test('the built program has the engine paint the pages: full pages of 1406 x 2048 px, the text selectable', async () => {
    // The rasteriser has copied the document before (the fixture holds an image), as an
    // export that fell back would have: the image of a block made afterwards is not
    // there at once, and the export must measure the block with it all the same.
    await session.execAsync(`
      const c = buildPdfContainer();
      await html2pdf().set({ html2canvas: { scale: 1, useCORS: true } }).from(c).outputPdf('blob');
      return true;`);
    const { pdf, steps, warnings } = await exportPdf();
    const height = await laidOutHeight();
    const rows = 2 * Math.ceil(height);
    const pages = Math.ceil(rows / 2048);
    assert.ok(steps.includes('painted by the engine'), `the steps: ${steps}`);
    assert.ok(!steps.includes('rasterised'), `the steps: ${steps}`);
    assert.deepEqual(warnings, []);
    checkPaper(pdf, pages);
    const expected = Array.from({ length: pages }, (_, i) => [1406, Math.min(2048, rows - i * 2048)]);
    assert.deepEqual(pageImages(pdf), expected);
    // Each page is snapped once the view shows it: no two pages carry the same picture.
    const prefix = join(dir, 'image');
    execFileSync('pdfimages', ['-j', pdf, prefix]);
    const jpegs = readdirSync(dir).filter((f) => f.startsWith('image-')).map((f) => readFileSync(join(dir, f)));
    assert.equal(jpegs.length, pages);
    assert.equal(new Set(jpegs.map((b) => createHash('sha256').update(b).digest('hex'))).size, pages, 'pages differ');
    for (const f of readdirSync(dir)) if (f.startsWith('image-')) rmSync(join(dir, f));
    const text = execFileSync('pdftotext', ['-f', '1', '-l', '1', pdf, '-'], { encoding: 'utf8' });
    assert.ok(text.includes(SKILL_NAME), `page one's text: ${text.slice(0, 200)}`);
    assert.ok(text.replace(/\s+/g, ' ').includes('grouped by area'), `page one's text: ${text.slice(0, 200)}`);
    rmSync(pdf);
  });

  test('the address the PDF is posted to writes only what carries the export\'s header', async () => {
    const target = join(dir, 'posted.bin');
    const post = (init) => session.execAsync(`
      const url = 'penrook://app/.write-file?path=' + encodeURIComponent(arguments[0]);
      return fetch(url, arguments[1]).then((r) => r.status, (e) => 'failed: ' + e);`, target, init);
    // A form, or a page of another origin without a preflight, sends no such header.
    assert.equal(await post({ method: 'POST', body: 'plain' }), 403);
    assert.equal(await post({ method: 'GET', headers: { 'X-PenRook-Write': '1' } }), 403);
    assert.ok(!existsSync(target), 'nothing written');
    assert.equal(await session.execAsync(`
      const url = 'penrook://app/.write-file?path=' + encodeURIComponent(arguments[0]);
      return fetch(url, { method: 'POST', headers: { 'X-PenRook-Write': '1' }, body: new Uint8Array([0, 37, 255]) })
        .then((r) => r.status);`, target), 200);
    assert.deepEqual([...readFileSync(target)], [0, 37, 255]);
    rmSync(target);
  });

  test('a document the hidden view lays out otherwise is rasterised as before', async () => {
    // A rule only the editor page has: the hidden view's layout comes out shorter.
    await session.exec(`const style = document.createElement('style');
      style.id = 'taller-paragraphs';
      style.textContent = '.pdf-export p { margin-bottom: 40px !important; }';
      document.head.appendChild(style);`);
    try {
      const pages = Math.ceil(2 * Math.ceil(await laidOutHeight()) / 2048);
      const { pdf, steps, warnings } = await exportPdf();
      assert.ok(steps.includes('rasterised') && !steps.includes('painted by the engine'), `the steps: ${steps}`);
      assert.equal(warnings.length, 1);
      assert.match(warnings[0], /laid the document out/);
      checkPaper(pdf, pages);
      assert.ok(pageImages(pdf).every(([w]) => w === 1406));
      const text = execFileSync('pdftotext', ['-f', '1', '-l', '1', pdf, '-'], { encoding: 'utf8' });
      assert.ok(text.includes(SKILL_NAME));
      rmSync(pdf);
    } finally {
      await session.exec('document.getElementById("taller-paragraphs").remove()');
    }
  });
});
