// Save as PDF as a user meets it: a skill opened from the command line, Ctrl+Shift+P,
// the proposed name accepted in the real save dialog, and the written PDF read back
// with poppler's tools: A4 pages, the title and creator, embedded fonts, real text in
// every script page by page, the link, and no heading left at a page's foot. And the
// failures a user can meet: a full disk, a folder that may not be written.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  chmodSync, closeSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync,
  rmSync, statSync, writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launch, makeHome, sleep, until } from './lib/app.mjs';
import { editorWindow as findEditorWindow, keys, pressUntil, xWindows } from './lib/desktop.mjs';

const FIXTURE = new URL('./fixtures/pdf-scripts.md', import.meta.url);
const NAME = 'world-summariser';
const TAGS = ['json', 'python', 'yaml'];
const LINK = 'https://example.org/reviewer-guide';
// One page's content box holds this many px of the document laid out 703 px wide.
const PAGE_H = (271 / 186) * 703;
// Right-to-left text: poppler gives its words, but not always in the order written.
const RTL = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/;
// Direction marks that poppler puts around right-to-left runs.
const MARKS = /[\u200E\u200F\u202A-\u202E\u2066-\u2069]/g;

const run = (tool, ...args) => execFileSync(tool, args, { encoding: 'utf8' });
const pageText = (pdf, p) => run('pdftotext', '-f', String(p), '-l', String(p), pdf, '-').replace(MARKS, '');
const words = (text) => text.split(/\s+/).filter(Boolean);
// A text's characters in order, without whitespace.
const squeeze = (text) => text.replace(/\s+/g, '');

// A fresh home with the fixture as SKILL.md in `dir` (made when not given), opened in
// the built program, whose temporary files go to `tmp` in the home.
async function openSkill(dir) {
  const home = makeHome();
  const folder = dir || mkdtempSync(join(home.home, 'skill-'));
  const file = join(folder, 'SKILL.md');
  copyFileSync(FIXTURE, file);
  const tmp = join(home.home, 'tmp');
  mkdirSync(tmp);
  const session = await launch({ home, cwd: folder, args: ['SKILL.md'], env: { TMPDIR: tmp } });
  await session.waitFor('return currentPath !== null && document.getElementById("fm-name").value !== ""',
    { timeout: 30000 });
  const editorWindow = await findEditorWindow({ title: 'SKILL.md — PenRook' });
  return { home, dir: folder, file, tmp, session, editorWindow };
}

// The export's temporary folders still in `tmp`, once the prints under way have ended.
const printsLeft = (tmp) => until(() => {
  const left = readdirSync(tmp).filter((f) => f.startsWith('penrook-pdf-'));
  return left.length === 0 ? [] : false;
}, { timeout: 30000, what: `no print left in ${tmp}: ${readdirSync(tmp)}` });

// Posts a message to the shell as the injected bridge does: its parsed reply.
const post = (session, message) => session.execAsync(`
  return window.webkit.messageHandlers.penrook.postMessage(arguments[0]).then((t) => JSON.parse(t));`,
message);

// Ctrl+Shift+P, then `key` in the save dialog until it has closed.
async function saveAsPdf(editorWindow, key) {
  await keys(editorWindow, 'ctrl+shift+p');
  const dialog = await until(() => xWindows().find((w) => w.name === 'Save'), { timeout: 30000, what: 'the save dialog' });
  await pressUntil(dialog, key, () => !xWindows().some((w) => w.id === dialog.id), 'the save dialog to close');
}

// The export's status box once the export has ended.
const ended = (session) => until(() => session.exec(`const el = document.getElementById('pdf-progress');
  return !!el && el.dataset.state !== 'running' && { state: el.dataset.state, text: el.textContent }`),
{ timeout: 120000, what: 'the end of the export' });

describe('Save as PDF in the running program', () => {
  let home;
  let dir;
  let file;
  let tmp;
  let session;
  let editorWindow;

  before(async () => {
    ({ home, dir, file, tmp, session, editorWindow } = await openSkill());
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  const documentState = async () => ({
    windowTitle: xWindows().find((w) => w.id === editorWindow.id)?.name,
    dirty: await session.exec('return dirty'),
    path: await session.exec('return currentPath'),
    file: readFileSync(file, 'utf8') === readFileSync(FIXTURE, 'utf8'),
  });

  // The printed layout as pagination left it in the print area: each block's page and
  // words, the headings and the table parts.
  const printedLayout = () => session.exec(`
    const H = arguments[0];
    const area = document.getElementById('print-area');
    area.classList.add('print-measuring');
    try {
      const c = area.querySelector('.markdown-body');
      const origin = c.getBoundingClientRect().top;
      const blocks = Array.from(c.children).filter((el) => !el.classList.contains('pdf-spacer'));
      return blocks.map((el) => ({
        tag: el.tagName, page: Math.floor((el.getBoundingClientRect().top - origin) / H),
        words: el.innerText.split(/\\s+/).filter(Boolean), text: el.innerText.trim(),
      }));
    } finally {
      area.classList.remove('print-measuring');
    }`, PAGE_H);

  test('Ctrl+Shift+P prints the skill as vector text: A4, titled, every script found page by page', async () => {
    const before = await documentState();
    assert.equal(before.dirty, false);
    await saveAsPdf(editorWindow, 'Return');
    const status = await ended(session);
    const pdf = join(dir, `${NAME}.pdf`);
    assert.equal(status.state, 'done', status.text);
    assert.deepEqual(readdirSync(dir).sort(), ['SKILL.md', `${NAME}.pdf`], 'no temporary file is left');

    const info = run('pdfinfo', pdf);
    const pages = Number(/Pages:\s+(\d+)/.exec(info)[1]);
    assert.equal(status.text, `Saved ${NAME}.pdf \u2014 ${pages} pages`);
    assert.match(info, new RegExp(`^Title:\\s+${NAME}$`, 'm'));
    assert.match(info, /^Creator:\s+PenRook$/m);
    for (let p = 1; p <= pages; p++) {
      const size = /size:\s+([\d.]+) x ([\d.]+) pts/.exec(run('pdfinfo', '-f', String(p), '-l', String(p), pdf));
      assert.ok(Math.abs(size[1] - 595.28) < 1 && Math.abs(size[2] - 841.89) < 1, `page ${p} is A4 portrait: ${size[0]}`);
    }

    // Real text, in fonts carried by the file, each mapped back to text.
    // Only the pages' chosen faces, each as a TrueType subset (none drawn as Type 3
    // outlines), whatever other fonts the machine has.
    const fonts = run('pdffonts', pdf).split('\n').slice(2).filter(Boolean);
    // Bold Chinese (a heading, a bold phrase) has no bold face: it is text too, not outlines.
    assert.deepEqual(fonts.filter((line) => /\bType 3\b/.test(line)), [], 'no Type 3 font');
    for (const face of ['DejaVuSans', 'DejaVuSansMono', 'WenQuanYiMicroHei'])
      assert.ok(fonts.some((line) => new RegExp(`\\+${face}\\s+CID TrueType`).test(line)), `${face}:\n${fonts.join('\n')}`);
    for (const line of fonts) {
      assert.match(line, /^[A-Z]{6}\+(DejaVuSans(Mono)?(-Bold)?(-Oblique|-BoldOblique)?|WenQuanYiMicroHei(Mono)?)\s+CID TrueType\s/,
        `a chosen face, as a font subset: ${line}`);
      assert.match(line, /\s+yes\s+yes\s+yes\s+\d+\s+\d+$/, `embedded, with text: ${line}`);
    }
    // Each font file cut down to the glyphs drawn: its uncompressed size (/Length1) is
    // a small part of the smallest face file the pages use.
    const faceSizes = ['DejaVu Sans', 'DejaVu Sans Mono', 'WenQuanYi Micro Hei']
      .map((face) => statSync(run('fc-match', '-f', '%{file}', face)).size);
    const embedded = [...readFileSync(pdf).toString('latin1').matchAll(/\/Length1 (\d+)/g)].map((m) => Number(m[1]));
    assert.ok(embedded.length >= 3, `the font files: ${embedded}`);
    for (const size of embedded)
      assert.ok(size < Math.min(...faceSizes) / 4, `a font file of ${size} bytes, the faces ${faceSizes}`);
    assert.equal(run('pdfimages', '-list', pdf).split('\n').slice(2).filter(Boolean).length >= 1, true, 'the image');
    assert.match(run('pdfinfo', '-url', pdf), new RegExp(`Annotation\\s+${LINK.replace(/[.]/g, '\\.')}`), 'the link');

    // Each page's words in the order written, as pagination placed the blocks (tables
    // aside: poppler reads their cells column by column). The characters are compared
    // with whitespace and line breaks left out: where a line wraps, and whether a text
    // tool starts a new line there, is the layout's business, not the text's.
    const layout = await printedLayout();
    assert.equal(Math.max(...layout.map((b) => b.page)) + 1, pages, 'the pages pagination planned');
    const texts = Array.from({ length: pages }, (_, i) => pageText(pdf, i + 1));
    for (let p = 0; p < pages; p++) {
      const found = squeeze(texts[p]);
      let at = 0;
      for (const block of layout.filter((b) => b.page === p && b.tag !== 'TABLE')) {
        for (const word of block.words) {
          if (RTL.test(word)) {
            assert.ok(found.includes(word), `page ${p + 1}: "${word}" missing`);
            continue;
          }
          const next = found.indexOf(word, at);
          assert.ok(next >= 0, `page ${p + 1}: "${word}" missing after character ${at}: ${JSON.stringify(found.slice(at, at + 40))}`);
          at = next + word.length;
        }
      }
    }
    const all = texts.join('\n');
    const source = readFileSync(FIXTURE, 'utf8');
    for (const line of ['我们为每个改动的文件写一段简短的说明，人人都能读懂。日文大一', '変更されたファイルごとに短い説明を書きます。',
      'Краткое описание пишется для каждого изменённого файла.', 'Η περίληψη γράφεται για κάθε αρχείο που άλλαξε.',
      '변경된 파일마다 짧은 설명을 씁니다.']) {
      assert.ok(source.includes(line));
      assert.ok(squeeze(all).includes(squeeze(line)), `"${line}" in the text`);
    }
    // A sentence's closing stop stands on the line of the word before it: no line may
    // break before a full stop, so text tools must find them together.
    const textLines = all.split('\n').map(squeeze);
    for (const end of ['씁니다.', '書きます。', 'файла.', 'άλλαξε.'])
      assert.ok(textLines.some((l) => l.includes(end)), `"${end}" on one line of the text`);
    // A sentence that mixes scripts comes out whole, on one line.
    for (const sentence of ['我们用 Git 比较每个 branch 的改动，再写一段 summary。', '변경된 파일마다 짧은 설명을 씁니다.',
      '改动的简短说明', '每个改动都有一段加粗的中文说明，读者一眼就能找到。'])
      assert.ok(textLines.some((l) => l.includes(squeeze(sentence))), `"${sentence}" on one line of the text`);
    for (const word of words('يكتب الملخص لكل ملف تغير في الفرع. הסיכום נכתב לכל קובץ שהשתנה בענף.'))
      assert.ok(words(all).includes(word), `"${word}" in the text`);
    assert.ok(words(all).includes('final_marker_token)'), 'the last token of the long code line');
    // The wide table's cells break their words where the column is narrow.
    assert.ok(all.replace(/\s+/g, '').includes('heading8'), 'the wide table\'s last column');
    assert.deepEqual(words(all).filter((w) => TAGS.includes(w)), [], 'no language tag');

    // The long table: every row once, each of its pages under its header row.
    const rows = words(all).filter((w) => /^step\d\d$/.test(w));
    assert.deepEqual(rows, Array.from({ length: 60 }, (_, i) => `step${String(i + 1).padStart(2, '0')}`));
    const tablePages = texts.filter((t) => /\bstep\d\d\b/.test(t));
    assert.ok(tablePages.length >= 2, 'the table runs over a page');
    for (const t of tablePages) assert.match(t, /Step\s+Owner\s+Outcome/, 'the header row heads each part');

    // No page ends with a heading.
    const headings = new Set(layout.filter((b) => /^H[1-6]$/.test(b.tag)).map((b) => b.text));
    texts.forEach((t, i) => {
      const lines = t.split('\n').map((l) => l.trim()).filter(Boolean);
      assert.ok(!headings.has(lines.at(-1)), `page ${i + 1} ends with the heading "${lines.at(-1)}"`);
    });

    assert.deepEqual(await documentState(), before, 'the document is untouched');
  });

  test('a cancelled dialog writes nothing', async () => {
    const listing = readdirSync(dir).sort();
    await saveAsPdf(editorWindow, 'Escape');
    await sleep(2000); // nothing shows that a cancelled export will not print after all
    assert.deepEqual(readdirSync(dir).sort(), listing);
    // The pages printed while the dialog was open are thrown away.
    assert.deepEqual(await printsLeft(tmp), []);
  });

  // The pages are printed while the dialog is open; the file read again from disk
  // meanwhile must be what the PDF shows, not what was there when the dialog opened.
  test('a document read again while the dialog is open is printed as it is then', async () => {
    const pdf = join(dir, `${NAME}.pdf`);
    rmSync(pdf, { force: true });
    const word = 'Quetzalcoatlword';
    try {
      await keys(editorWindow, 'ctrl+shift+p');
      const dialog = await until(() => xWindows().find((w) => w.name === 'Save'), { timeout: 30000, what: 'the save dialog' });
      writeFileSync(file, readFileSync(FIXTURE, 'utf8').replace('# ', `# ${word} `));
      await until(() => session.exec('return editor.getMarkdown().includes(arguments[0])', word),
        { timeout: 30000, what: 'the document read again' });
      await pressUntil(dialog, 'Return', () => !xWindows().some((w) => w.id === dialog.id), 'the save dialog to close');
      const status = await ended(session);
      assert.equal(status.state, 'done', status.text);
      assert.ok(squeeze(pageText(pdf, 1)).includes(word), pageText(pdf, 1));
      assert.deepEqual(await printsLeft(tmp), []);
    } finally {
      copyFileSync(FIXTURE, file);
      await until(() => session.exec('return !editor.getMarkdown().includes(arguments[0])', word),
        { timeout: 30000, what: 'the document read back' });
    }
  });

  test('a draft is saved once, by its own number, at an absolute path', async () => {
    const pdf = join(dir, 'draft.pdf');
    const start = () => post(session, { name: 'print_pdf_draft', title: 'T', links: '[]' });
    const save = (draft, path) => post(session, { name: 'save_pdf_draft', draft, path });
    const malformed = { err: 'malformed bridge message' };
    const unknown = { err: 'no such PDF draft' };

    for (const draft of ['0', '-1', '1e3', 'x', '', '12345678901']) assert.deepEqual(await save(draft, pdf), malformed, draft);
    assert.deepEqual(await post(session, { name: 'print_pdf_draft', title: 'T' }), malformed);
    assert.deepEqual(await save('999999', pdf), unknown);

    const first = (await start()).ok.draft;
    assert.match(first, /^[1-9]\d*$/);
    const saved = await save(first, pdf);
    assert.ok(saved.ok?.pages > 0, JSON.stringify(saved));
    assert.equal(run('pdfinfo', pdf).match(/^Title:\s+(.*)$/m)[1], 'T');
    assert.deepEqual(await save(first, pdf), unknown, 'saved once only');

    const dropped = (await start()).ok.draft;
    assert.deepEqual(await post(session, { name: 'drop_pdf_draft', draft: dropped }), { ok: null });
    assert.deepEqual(await save(dropped, pdf), unknown);

    const relative = (await start()).ok.draft;
    assert.deepEqual(await save(relative, 'draft.pdf'), { err: "the PDF's path must be absolute" });
    assert.deepEqual(await save(relative, pdf), unknown, 'a refused save drops the draft');

    // Two prints asked for at once take turns (at the same time, they would take the
    // page down); the newer draft of a page replaces one that nobody saves.
    const [older, newer] = (await session.execAsync(`
      const post = (m) => window.webkit.messageHandlers.penrook.postMessage(m).then((t) => JSON.parse(t));
      await fillPrintArea();
      const m = { name: 'print_pdf_draft', title: 'T', links: '[]' };
      return Promise.all([post(m), post(m)]);`)).map((r) => r.ok.draft);
    assert.deepEqual(await save(older, pdf), unknown);
    assert.ok((await save(newer, pdf)).ok?.pages > 0);
    rmSync(pdf);
    assert.deepEqual(await printsLeft(tmp), []);
  });
});

// Whether file modes bind this process (and the program it starts).
function permissionsBind(dir) {
  const probe = join(dir, 'mode-probe');
  writeFileSync(probe, '');
  chmodSync(probe, 0o000);
  try {
    closeSync(openSync(probe, 'r'));
    return false;
  } catch (e) {
    return e.code === 'EACCES';
  } finally {
    rmSync(probe, { force: true });
  }
}

describe('a PDF that cannot be written', () => {
  const cases = [
    // name, how the document's folder is made, the error the user reads
    ['a full disk', (dir) => execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=48k', 'tmpfs', dir]),
      'No space left on device (os error 28)'],
    ['a folder without write permission', (dir) => {
      assert.ok(permissionsBind(dir), 'file permissions do not bind for this user; run the tests through scripts/test.sh');
      return 'read-only';
    }, 'Permission denied (os error 13)'],
  ];
  for (const [name, prepare, error] of cases) {
    test(`${name} gives a visible error and leaves no file`, async () => {
      const base = makeHome();
      const dir = join(base.home, 'docs');
      mkdirSync(dir);
      const mode = prepare(dir);
      let opened;
      try {
        opened = await openSkill(dir);
        if (mode === 'read-only') chmodSync(dir, 0o555);
        await saveAsPdf(opened.editorWindow, 'Return');
        const status = await ended(opened.session);
        assert.deepEqual(status, { state: 'failed', text: `PDF export failed: ${error}` });
        assert.equal(await opened.session.exec("return document.getElementById('message-text').textContent"),
          `Could not export the PDF: ${error}`);
        assert.equal(existsSync(join(dir, `${NAME}.pdf`)), false);
        assert.deepEqual(readdirSync(dir), ['SKILL.md'], 'nothing half-written beside it');
        assert.equal(statSync(join(dir, 'SKILL.md')).size, readFileSync(FIXTURE).length);
      } finally {
        chmodSync(dir, 0o755);
        await opened?.session.close();
        opened?.home.remove();
        if (mode !== 'read-only') try { execFileSync('umount', [dir]); } catch {}
        base.remove();
      }
    });
  }
});
