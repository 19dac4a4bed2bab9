// Print and Save as PDF of the editor page, in the real engine; exported PDFs are
// checked with poppler's pdfinfo and pdftoppm.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openEditor, startBrowser, stopBrowser } from './lib/page.mjs';

const LONG_DOC = readFileSync(new URL('./fixtures/pdf-long.md', import.meta.url), 'utf8');
// A 340-character code line, tagged code blocks, a table wider than the page and many headings.
const WRAP_DOC = readFileSync(new URL('./fixtures/pdf-wrap.md', import.meta.url), 'utf8');
const H = (271 / 186) * 703;

let server;
let s;
let dir;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'penrook-pdf-'));
  ({ server, session: s } = await startBrowser());
  await openEditor(s, server, { commands: {}, dialog: { save: [] } });
  await s.execAsync("rooms.progress = await import('./editor/export_progress.js');");
  // The engine's print dialog would block the session: record the calls instead.
  await s.exec('window.__prints = 0; window.print = () => { window.__prints += 1; };');
});

after(async () => {
  await stopBrowser({ server, session: s });
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// A document state to start from: the bar's fields, the body, the file it is bound
// to and whether it holds unsaved changes.
async function reset({ name = '', desc = '', markdown = 'Body text.', path = null, isDirty = false } = {}) {
  await s.exec(`
    const [name, desc, markdown, path, isDirty] = arguments;
    editor.setMarkdown(markdown, false);
    document.getElementById('fm-name').value = name;
    document.getElementById('fm-desc').value = desc;
    rooms.state.setCurrentPath(path);
    rooms.state.setDirty(isDirty);
    updateTitle();
    window.__calls.length = 0;
    window.__dialogs.length = 0;
    window.__setCommand('write_binary', { result: null });`, name, desc, markdown, path, isDirty);
}

const docState = () => s.exec('return { dirty, currentPath, title: document.title }');

// Nothing that the export builds may stay in the page.
const leftovers = () => s.exec(`return Array.from(document.body.children)
  .filter((el) => el.matches('.markdown-body, .html2pdf__overlay')).length`);

test('pagination moves blocks that a seam would cut and leaves taller ones to be cut', async () => {
  const cases = [
    // name, block heights, expected tops after pagination, blocks moved
    ['a block ending in the last 10 px of a page moves', [300, H - 305], [0, H + 4], 1],
    ['a block ending where that strip begins stays', [300, H - 310], [0, 300], 0],
    ['a block crossing the seam moves 4 px below it', [600, 600, 100], [0, H + 4, H + 604], 1],
    ['a block exactly one page high moves', [100, H, 50], [0, H + 4, 2 * H + 4], 2],
    ['a block taller than a page stays and is cut', [100, 1500, 300], [0, 100, 1600], 0],
    ['after a tall block the next seam is the one below its bottom', [100, 1800, 300],
      [0, 100, 2 * H + 4], 1],
    ['seams further down are found too', [1000, 1000, 1000], [0, H + 4, 2 * H + 4], 2],
  ];
  const got = await s.exec(`
    return arguments[0].map(([, heights]) => {
      const c = document.createElement('div');
      c.style.cssText = 'position: absolute; left: 0; top: 0; visibility: hidden; width: 703px';
      const blocks = heights.map((h) => {
        const b = document.createElement('div');
        b.style.height = h + 'px';
        return c.appendChild(b);
      });
      document.body.appendChild(c);
      const moved = paginatePdfContainer(c);
      const top = c.getBoundingClientRect().top;
      const tops = blocks.map((b) => b.getBoundingClientRect().top - top);
      c.remove();
      return { moved, tops };
    });`, cases);
  cases.forEach(([name, , tops, moved], i) => {
    assert.equal(got[i].moved, moved, `${name}: moved`);
    tops.forEach((t, j) => assert.ok(Math.abs(got[i].tops[j] - t) < 0.1,
      `${name}: block ${j} at ${got[i].tops[j]}, expected ${t}`));
  });
});

// Lays out blocks given as [tag, height] in a container of the export's width,
// paginates it and returns the blocks moved and each block's top.
const layOut = (cases) => s.exec(`
  return arguments[0].map(([, blocks]) => {
    const c = document.createElement('div');
    c.style.cssText = 'position: absolute; left: 0; top: 0; visibility: hidden; width: 703px';
    const els = blocks.map(([tag, h]) => {
      const b = document.createElement(tag);
      b.style.cssText = 'margin: 0; height: ' + h + 'px';
      if (tag === 'div' && h === 48) b.className = 'pdf-tail';
      return c.appendChild(b);
    });
    document.body.appendChild(c);
    const moved = paginatePdfContainer(c);
    const top = c.getBoundingClientRect().top;
    const tops = els.map((b) => b.getBoundingClientRect().top - top);
    c.remove();
    return { moved, tops };
  });`, cases);

test('a heading travels to the next page with the block that follows it', async () => {
  const cases = [
    // name, blocks, expected tops, blocks moved
    ['a heading whose next block crosses the seam goes with it',
      [['div', 900], ['h2', 40], ['p', 200]], [0, H + 4, H + 44], 1],
    ['a run of headings goes with the block after them',
      [['div', 880], ['h2', 40], ['h3', 30], ['p', 200]], [0, H + 4, H + 44, H + 74], 1],
    ['a heading before a block taller than a page takes its first lines along',
      [['div', 960], ['h2', 30], ['p', 1500]], [0, H + 4, H + 34], 1],
    ['a heading whose next block fits on its page stays',
      [['div', 500], ['h2', 40], ['p', 200]], [0, 500, 540], 0],
    ['a heading with room for two lines of a tall block stays',
      [['div', 500], ['h2', 40], ['p', 1500]], [0, 500, 540], 0],
    ['a heading closing the document stays; only the blank tail moves',
      [['div', 960], ['h2', 40], ['div', 48]], [0, 960, H + 4], 1],
    ['a heading that fits with its block is not moved for the blank tail',
      [['div', 900], ['h2', 40], ['div', 48]], [0, 900, 940], 0],
  ];
  const got = await layOut(cases);
  cases.forEach(([name, , tops, moved], i) => {
    assert.equal(got[i].moved, moved, `${name}: moved`);
    tops.forEach((t, j) => assert.ok(Math.abs(got[i].tops[j] - t) < 0.1,
      `${name}: block ${j} at ${got[i].tops[j]}, expected ${t}`));
  });
});

test('a table taller than a page is split between rows, each part under its header row', async () => {
  const cases = [
    // name, height above the table, body rows, row height
    ['starting mid-page', 500, 60, 30],
    ['with room for its header row alone', H - 60, 40, 30],
    ['at the head of the document', 0, 100, 25],
  ];
  for (const [name, above, count, rowH] of cases) {
    const got = await s.exec(`
      const [above, count, rowH, H] = arguments;
      const c = document.createElement('div');
      c.style.cssText = 'position: absolute; left: 0; top: 0; visibility: hidden; width: 703px';
      const lead = c.appendChild(document.createElement('div'));
      lead.style.cssText = 'margin: 0; height: ' + above + 'px';
      let rows = '';
      for (let i = 0; i < count; i++) rows += '<tr><td>row ' + i + '</td><td>' + i * 7 + '</td></tr>';
      c.insertAdjacentHTML('beforeend', '<table style="margin: 0 0 16px; border-collapse: collapse">'
        + '<thead><tr style="height: 30px"><th>name</th><th>value</th></tr></thead><tbody>' + rows + '</tbody></table>');
      for (const td of c.querySelectorAll('td')) td.style.cssText = 'height: ' + rowH + 'px; padding: 0';
      document.body.appendChild(c);
      paginatePdfContainer(c);
      const top = c.getBoundingClientRect().top;
      const box = (el) => { const r = el.getBoundingClientRect(); return [r.top - top, r.bottom - top]; };
      const parts = Array.from(c.querySelectorAll(':scope > table')).map((t) => ({
        head: t.tHead ? t.tHead.textContent : null, box: box(t), headBox: box(t.tHead),
        firstRow: t.tBodies[0].rows[0] && box(t.tBodies[0].rows[0]),
        rows: Array.from(t.tBodies[0].rows, (r) => r.cells[0].textContent),
      }));
      c.remove();
      return parts;`, above, count, rowH, H);
    assert.ok(got.length >= 2, `${name}: split into ${got.length} parts`);
    assert.deepEqual(got.flatMap((p) => p.rows), Array.from({ length: count }, (_, i) => `row ${i}`),
      `${name}: every row once, in order`);
    for (const [k, part] of got.entries()) {
      assert.equal(part.head, 'namevalue', `${name}: part ${k} has the header row`);
      const page = Math.floor(part.box[0] / H);
      assert.ok(part.box[1] <= page * H + H - 10 + 0.01, `${name}: part ${k} (${part.box}) crosses the end of page ${page + 1}`);
      assert.ok(part.rows.length >= 1, `${name}: part ${k} holds a row`);
      assert.equal(Math.floor(part.firstRow[0] / H), Math.floor(part.headBox[0] / H),
        `${name}: part ${k}: its first row is on its header's page`);
    }
  }
});

// The wrap fixture laid out for the PDF; the measure runs in the page.
async function wrapLayout() {
  await reset({ name: 'wrap-check', markdown: WRAP_DOC });
  return s.exec(`
    const H = arguments[0];
    const c = buildPdfContainer();
    c.style.cssText += '; position: absolute; left: 0; top: 0; visibility: hidden';
    document.body.appendChild(c);
    paginatePdfContainer(c);
    const origin = c.getBoundingClientRect();
    const range = document.createRange();
    // Every character's box must lie inside the content width.
    let outside = 0;
    let longLine = null;
    const walker = document.createTreeWalker(c, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      for (const r of (() => { range.selectNodeContents(n); return range.getClientRects(); })()) {
        if (r.width > 0 && (r.left < origin.left - 0.5 || r.right > origin.left + 703.5)) outside += 1;
      }
      const at = n.data.indexOf('lastTokenOfTheLongLine');
      if (at >= 0) {
        range.setStart(n, at);
        range.setEnd(n, at + 'lastTokenOfTheLongLine'.length);
        const r = range.getBoundingClientRect();
        longLine = { left: r.left - origin.left, right: r.right - origin.left };
      }
    }
    const pre = Array.from(c.querySelectorAll('pre'));
    const line = Array.from(c.querySelectorAll('pre code')).find((el) => el.textContent.includes('lastToken'));
    // The long line keeps its four spaces of indentation, and its wrapped rows stay in the box.
    const blocks = Array.from(c.children).filter((el) => !el.classList.contains('pdf-spacer'));
    const headingsEndingPages = [];
    blocks.forEach((el, i) => {
      if (!/^H[1-6]$/.test(el.tagName) || !blocks[i + 1] || blocks[i + 1].classList.contains('pdf-tail')) return;
      const a = el.getBoundingClientRect().top - origin.top;
      const b = blocks[i + 1].getBoundingClientRect().top - origin.top;
      if (Math.floor(a / H) !== Math.floor(b / H)) headingsEndingPages.push(el.textContent);
    });
    const out = {
      outside, longLine,
      indented: line ? line.textContent.split('\\n').find((l) => l.includes('lastToken')).startsWith('    const') : false,
      overflowingPre: pre.filter((p) => p.scrollWidth > p.clientWidth + 1).length,
      tables: Array.from(c.querySelectorAll('table'), (t) => t.getBoundingClientRect().right - origin.left),
      badges: Array.from(c.querySelectorAll('[data-language]'), (el) => getComputedStyle(el, '::after').content)
        .filter((v) => v !== 'none' && v !== 'normal'),
      controls: c.querySelectorAll('button, select, textarea, input:not([type="checkbox"])').length,
      languages: Array.from(c.querySelectorAll('.toastui-editor-ww-code-block-highlighting'), (el) => el.dataset.language),
      tableFont: Array.from(c.querySelectorAll('table'), (t) => parseFloat(getComputedStyle(t).fontSize)),
      headingsEndingPages,
      headings: blocks.filter((el) => /^H[1-6]$/.test(el.tagName)).length,
    };
    c.remove();
    return out;`, H);
}

test('the PDF keeps every code character and table cell inside the page, and shows no badge', async () => {
  const got = await wrapLayout();
  assert.deepEqual(got.languages.filter((l) => l !== 'text').sort(), ['js', 'json'], 'the fixture tags its code blocks');
  assert.equal(got.outside, 0, 'text boxes outside the content width');
  assert.ok(got.longLine && got.longLine.right <= 703, `the long line's last token at ${JSON.stringify(got.longLine)}`);
  assert.ok(got.indented, 'the long line keeps its indentation');
  assert.equal(got.overflowingPre, 0, 'code blocks that scroll');
  assert.ok(got.tables.length >= 1 && got.tables.every((right) => right <= 703.5), `tables end at ${got.tables}`);
  assert.ok(got.tableFont[0] < 16 && got.tableFont[0] >= 16 * 0.7, `the wide table shrinks to ${got.tableFont[0]} px`);
  assert.deepEqual(got.badges, [], 'language badges');
  assert.equal(got.controls, 0);
  assert.ok(got.headings >= 15);
  assert.deepEqual(got.headingsEndingPages, [], 'headings left at the foot of a page');
});

test('the PDF carries its words as invisible text where the page shows them', async () => {
  await reset({ name: 'wrap-check', markdown: WRAP_DOC });
  const out = join(dir, 'wrap.pdf');
  // What each page should say: the words of the laid-out blocks on it, in order
  // (tables left out: poppler reads their cells column by column).
  const expected = await s.exec(`
    const H = arguments[0];
    const c = buildPdfContainer();
    c.style.cssText += '; position: absolute; left: 0; top: 0; visibility: hidden';
    document.body.appendChild(c);
    paginatePdfContainer(c);
    const origin = c.getBoundingClientRect().top;
    const pages = [];
    for (const el of c.children) {
      if (el.tagName === 'TABLE' || !el.textContent.trim()) continue;
      const page = Math.floor((el.getBoundingClientRect().top - origin) / H);
      (pages[page] = pages[page] || []).push(...el.innerText.split(/\\s+/).filter(Boolean));
    }
    c.remove();
    return pages;`, H);
  const written = await s.execAsync(`
    window.__setDialog('save', [arguments[0]]);
    await doExportPdf();
    const call = window.__calls.find((c) => c.command === 'write_binary');
    return call && call.args.data_base64;`, out);
  writeFileSync(out, Buffer.from(written, 'base64'));
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [out], { encoding: 'utf8' }))[1]);
  assert.equal(pages, expected.length);
  const all = [];
  for (let p = 1; p <= pages; p++) {
    const words = execFileSync('pdftotext', ['-f', String(p), '-l', String(p), out, '-'], { encoding: 'utf8' })
      .split(/\s+/).filter(Boolean);
    all.push(...words);
    // Each page's words appear on that page, in reading order.
    let at = 0;
    for (const word of expected[p - 1] || []) {
      const found = words.indexOf(word, at);
      assert.ok(found >= 0, `page ${p}: "${word}" missing after word ${at} of ${JSON.stringify(words.slice(at, at + 12))}`);
      at = found + 1;
    }
  }
  assert.ok(all.includes('lastTokenOfTheLongLine;'), 'the long code line reaches the text');
  assert.ok(all.includes('zebrafinch.'), 'the last paragraph too');
  assert.deepEqual(all.filter((w) => w === 'json' || w === 'js'), [], 'no language tag in the text');
  assert.ok(all.includes('column7'), 'the wide table\'s cells are text too');
});

test('a paginated document keeps every block off the seams and the safety strip', async () => {
  await reset({ name: 'release-checklist', desc: 'Steps before a release', markdown: LONG_DOC });
  const blocks = await s.exec(`
    const c = buildPdfContainer();
    c.style.position = 'absolute';
    c.style.visibility = 'hidden';
    document.body.appendChild(c);
    const original = Array.from(c.children);
    const moved = paginatePdfContainer(c);
    const top = c.getBoundingClientRect().top;
    const boxes = original.map((b) => {
      const r = b.getBoundingClientRect();
      return [r.top - top, r.height];
    });
    c.remove();
    return { moved, boxes };`);
  assert.ok(blocks.moved >= 2, `moved ${blocks.moved}`);
  for (const [top, height] of blocks.boxes) {
    const page = Math.floor(top / H);
    assert.ok(top + height <= page * H + H - 10 + 0.01,
      `block at ${top} (${height} px high) runs into the end of page ${page + 1}`);
  }
});

test('the rasteriser lays the document out as the pagination measured it, with a header or without', async () => {
  for (const name of ['release-checklist', '']) {
    await reset({ name, markdown: LONG_DOC });
    const got = await s.execAsync(`
      const c = buildPdfContainer();
      c.style.cssText += '; position: absolute; left: 0; top: 0; visibility: hidden';
      document.body.appendChild(c);
      paginatePdfContainer(c);
      const measured = c.getBoundingClientRect().height;
      c.remove();
      c.style.position = c.style.left = c.style.top = c.style.visibility = '';
      let canvas = null;
      await html2pdf().set({ html2canvas: { scale: 2 }, jsPDF: { unit: 'mm', format: 'a4' } })
        .from(c).toCanvas().get('canvas', (made) => { canvas = made; });
      return { measured, rendered: canvas.height / 2 };`);
    assert.ok(Math.abs(got.rendered - got.measured) <= 1,
      `${name ? 'with' : 'without'} a header: rendered ${got.rendered} px, measured ${got.measured} px`);
  }
});

test('the PDF container holds the header, each block of the document and a blank tail', async () => {
  await reset({ name: 'a <b> & c', desc: 'when "x" < y', markdown: '# Title\n\nOne.\n\n- a\n- b\n\nTwo.' });
  const got = await s.exec(`
    const c = buildPdfContainer();
    const kids = Array.from(c.children);
    const header = kids[0];
    const tail = kids[kids.length - 1];
    return {
      className: c.className, width: c.style.width, background: c.style.backgroundColor,
      kids: kids.map((k) => k.tagName.toLowerCase()),
      header: { className: header.className, style: header.getAttribute('style'),
        heading: header.querySelector('h1').textContent, paragraph: header.querySelector('p').textContent,
        headingStyle: header.querySelector('h1').getAttribute('style'),
        paragraphStyle: header.querySelector('p').getAttribute('style'),
        markup: header.querySelectorAll('b').length },
      tail: { height: tail.style.height, empty: tail.childNodes.length === 0 },
      attached: c.isConnected,
    };`);
  assert.deepEqual(got.className.split(' ').sort(), ['markdown-body', 'pdf-export']);
  assert.equal(got.width, '703px');
  assert.equal(got.background, 'rgb(255, 255, 255)');
  assert.deepEqual(got.kids, ['div', 'h1', 'p', 'ul', 'p', 'div']);
  assert.equal(got.header.className, 'fm-print');
  assert.equal(got.header.heading, 'a <b> & c');
  assert.equal(got.header.paragraph, 'when "x" < y');
  assert.equal(got.header.markup, 0, 'the name is text, not markup');
  assert.match(got.header.style, /margin: 0(px)? 0(px)? 18px/);
  assert.match(got.header.style, /padding: 0(px)? 0(px)? 12px/);
  assert.match(got.header.style, /border-bottom: 1px solid (#ddd|rgb\(221, 221, 221\))/);
  assert.match(got.header.headingStyle, /margin: 0(px)? 0(px)? 4px/);
  assert.match(got.header.paragraphStyle, /color: (#555|rgb\(85, 85, 85\))/);
  assert.deepEqual(got.tail, { height: '48px', empty: true });
  assert.equal(got.attached, false);
});

test('Print renders the header and the document into the print area', async () => {
  const cases = [
    // name, name field, description field, heading, paragraph, its line breaks
    ['neither field: no header', '  ', '', null, null, 0],
    ['a name alone gives only the heading', ' my-skill ', '', 'my-skill', null, 0],
    ['a description alone gives only the paragraph', '', 'Use it often', null, 'Use it often', 0],
    ['a description over several lines prints its lines', '', 'Line one\n<i>two</i>\n', null, 'Line one<i>two</i>', 1],
    // The next test prints the page as this case leaves it, with both parts of the header.
    ['both, with markup characters kept as text', 'x & <y>', '<i>a</i> & b', 'x & <y>', '<i>a</i> & b', 0],
  ];
  for (const [name, nameField, descField, heading, paragraph, breaks] of cases) {
    await reset({ name: nameField, desc: descField, markdown: '# Doc\n\nBody **bold**.',
      path: '/docs/SKILL.md', isDirty: true });
    const before = await docState();
    const got = await s.exec(`
      const prints = window.__prints;
      doPrint();
      const area = document.getElementById('print-area');
      const header = area.querySelector('.fm-print');
      const contents = area.querySelector(':scope > .toastui-editor-contents');
      return {
        printed: window.__prints - prints,
        header: header && {
          heading: header.querySelector('h1') && header.querySelector('h1').textContent,
          paragraph: header.querySelector('p') && header.querySelector('p').textContent,
          elements: header.querySelectorAll('i, y').length,
          breaks: header.querySelectorAll('p > br').length,
          first: area.firstElementChild === header,
        },
        contents: contents && contents.innerHTML,
        html: editor.getHTML(),
      };`);
    assert.equal(got.printed, 1, name);
    assert.equal(got.contents, got.html, `${name}: the rendered document follows`);
    if (heading === null && paragraph === null) {
      assert.equal(got.header, null, name);
    } else {
      assert.deepEqual(got.header, { heading, paragraph, elements: 0, breaks, first: true }, name);
    }
    assert.deepEqual(await docState(), before, `${name}: document state`);
  }
});

test('the print stylesheet prints only the print area, unclipped', async () => {
  // Apply the page's print rules to the screen, as printing would.
  const got = await s.exec(`
    doPrint();
    const rules = [];
    for (const sheet of document.styleSheets) {
      let list;
      try { list = sheet.cssRules; } catch (_) { continue; }
      for (const r of list) {
        if (r instanceof CSSMediaRule && /\\bprint\\b/.test(r.conditionText || r.media.mediaText)) {
          for (const inner of r.cssRules) rules.push(inner.cssText);
        }
      }
    }
    const style = document.createElement('style');
    style.textContent = rules.join('\\n');
    document.head.appendChild(style);
    openFindReplace(false);
    const cs = (sel) => getComputedStyle(document.querySelector(sel));
    const out = {
      appRoot: cs('#app-root').display, dialog: cs('#fr-dialog').display,
      area: [cs('#print-area').display, cs('#print-area').paddingTop],
      body: [cs('body').overflowY, cs('html').overflowY],
      header: [cs('.fm-print').marginBottom, cs('.fm-print').paddingBottom, cs('.fm-print').borderBottomWidth,
        cs('.fm-print').borderBottomColor],
      heading: [cs('.fm-print h1').marginBottom, cs('.fm-print h1').fontSize],
      paragraph: [cs('.fm-print p').marginTop, cs('.fm-print p').color],
    };
    style.remove();
    closeFindReplace();
    return out;`);
  assert.deepEqual(got, {
    appRoot: 'none', dialog: 'none',
    area: ['block', '24px'],
    body: ['visible', 'visible'],
    header: ['18px', '12px', '1px', 'rgb(221, 221, 221)'],
    heading: ['4px', '22px'],
    paragraph: ['0px', 'rgb(85, 85, 85)'],
  }, 'with a header');
  // On screen the print area is never shown.
  assert.equal(await s.exec("return getComputedStyle(document.getElementById('print-area')).display"), 'none');
});

test('Print wraps long code lines and wide tables inside the page and prints no badge', async () => {
  await reset({ name: 'wrap-check', markdown: WRAP_DOC });
  const got = await s.exec(`
    doPrint();
    const rules = [];
    for (const sheet of document.styleSheets) {
      let list;
      try { list = sheet.cssRules; } catch (_) { continue; }
      for (const r of list) {
        if (r instanceof CSSMediaRule && /\\bprint\\b/.test(r.conditionText || r.media.mediaText)) {
          for (const inner of r.cssRules) rules.push(inner.cssText);
        }
      }
    }
    const style = document.createElement('style');
    style.textContent = rules.join('\\n') + '\\n#print-area { width: 700px; }';
    document.head.appendChild(style);
    const area = document.getElementById('print-area');
    const box = area.getBoundingClientRect();
    const range = document.createRange();
    let outside = 0;
    let lastToken = null;
    const walker = document.createTreeWalker(area, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      range.selectNodeContents(n);
      for (const r of range.getClientRects()) if (r.width > 0 && r.right > box.right + 0.5) outside += 1;
      const at = n.data.indexOf('lastTokenOfTheLongLine');
      if (at >= 0) { range.setStart(n, at); range.setEnd(n, at + 22); lastToken = range.getBoundingClientRect().right - box.left; }
    }
    const out = {
      outside, lastToken, width: box.width,
      scrolling: Array.from(area.querySelectorAll('pre, table'), (el) => el.scrollWidth - el.clientWidth).filter((d) => d > 1),
      badges: Array.from(area.querySelectorAll('.toastui-editor-ww-code-block-highlighting'),
        (el) => getComputedStyle(el, '::after').content).filter((v) => v !== 'none' && v !== 'normal'),
      blocks: area.querySelectorAll('.toastui-editor-ww-code-block-highlighting').length,
      headingBreak: getComputedStyle(area.querySelector('h2')).breakAfter,
    };
    style.remove();
    return out;`);
  assert.ok(got.blocks >= 3, 'the fixture has tagged code blocks');
  assert.equal(got.outside, 0, 'text boxes past the right edge');
  assert.ok(got.lastToken !== null && got.lastToken <= got.width, `the long line's last token ends at ${got.lastToken}`);
  assert.deepEqual(got.scrolling, [], 'code blocks or tables wider than the page');
  assert.deepEqual(got.badges, [], 'language badges');
  assert.equal(got.headingBreak, 'avoid', 'a heading asks to stay with what follows');
});

test('Save as PDF proposes a default name and does nothing when cancelled', async () => {
  const cases = [
    // name field, bound file, proposed name
    ['my-skill', '/skills/x/SKILL.md', 'my-skill.pdf'],
    ['  spaced name  ', null, 'spaced name.pdf'],
    ['notes.md', null, 'notes.pdf'],
    ['', '/docs/notes.MD', 'notes.pdf'],
    ['', 'C:\\docs\\guide.Markdown', 'guide.pdf'],
    ['', '/docs/read.me.TXT', 'read.me.pdf'],
    ['', '/docs/archive.md.bak', 'archive.md.bak.pdf'],
    ['', null, 'Untitled.pdf'],
    ['', '/docs/folder/', 'document.pdf'],
  ];
  for (const [name, path, want] of cases) {
    await reset({ name, path });
    await s.execAsync(`window.__setDialog('save', [null]); await doExportPdf();`);
    const got = await s.exec('return { dialogs: window.__dialogs, calls: window.__calls }');
    assert.deepEqual(got.dialogs, [{ kind: 'save', options: {
      defaultPath: want, filters: [{ name: 'PDF', extensions: ['pdf'] }] } }], `${name} ${path}`);
    assert.deepEqual(got.calls, [], 'a cancelled dialog writes nothing');
    assert.equal(await leftovers(), 0);
  }
});

test('Save as PDF writes an A4 portrait PDF, page by page, and changes nothing else', async () => {
  await reset({ name: 'release-checklist', desc: 'Steps before a release', markdown: LONG_DOC,
    path: '/docs/checklist.md', isDirty: true });
  const before = await docState();
  const out = join(dir, 'checklist.pdf');
  // The pages the paginated document fills, measured the way the export lays it out.
  const height = await s.exec(`
    const c = buildPdfContainer();
    c.style.position = 'absolute';
    document.body.appendChild(c);
    paginatePdfContainer(c);
    const h = c.getBoundingClientRect().height;
    c.remove();
    return h;`);
  const pages = Math.ceil(height / H);
  assert.ok(pages >= 3 && height / H % 1 > 0.05 && height / H % 1 < 0.95,
    `the fixture should fill part of its last page (${height} px)`);

  const written = await s.execAsync(`
    window.__setDialog('save', [arguments[0]]);
    await doExportPdf();
    const calls = window.__calls.filter((c) => c.command === 'write_binary');
    if (calls.length !== 1) return { calls: calls.length };
    return { calls: 1, keys: Object.keys(calls[0].args).sort(), path: calls[0].args.path,
      base64: calls[0].args.data_base64, status: rooms.progress.exportProgressState() };`, out);
  assert.equal(written.calls, 1);
  assert.equal(written.path, out);
  // The bytes cross the bridge as base64 text, not as a list of numbers.
  assert.deepEqual(written.keys, ['data_base64', 'path']);
  assert.match(written.base64, /^[A-Za-z0-9+/]*={0,2}$/);
  assert.equal(written.base64.length % 4, 0);
  writeFileSync(out, Buffer.from(written.base64, 'base64'));
  assert.deepEqual(written.status, { state: 'done', text: `Saved checklist.pdf \u2014 ${pages} pages` });

  const info = execFileSync('pdfinfo', [out], { encoding: 'utf8' });
  assert.match(info, /Page size:\s+595\.2\d* x 841\.8\d* pts \(A4\)/);
  assert.match(info, /Page rot:\s+0/);
  assert.equal(Number(/Pages:\s+(\d+)/.exec(info)[1]), pages);

  // The pages carry the rendered document, not a blank capture.
  execFileSync('pdftoppm', ['-r', '20', '-gray', '-f', '1', '-l', '1', out, join(dir, 'page')]);
  const mean = Number(execFileSync('convert', [join(dir, 'page-1.pgm'), '-format', '%[fx:mean]', 'info:'],
    { encoding: 'utf8' }));
  assert.ok(mean < 0.985, `page 1 looks blank (mean ${mean})`);

  assert.deepEqual(await docState(), before);
  assert.equal(await leftovers(), 0);
});

test('a failed export is logged, and nothing of it stays in the page', async () => {
  const failures = {
    'write_binary rejects': ['Permission denied \\(os error 13\\)', async () => {
      await s.exec("window.__setCommand('write_binary', { error: 'Permission denied (os error 13)' })");
    }],
    'the rasteriser fails half-way': ['no canvas', async () => {
      await s.exec(`window.__getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function () { throw new Error('no canvas'); };`);
    }],
  };
  for (const [name, [message, fail]] of Object.entries(failures)) {
    await reset({ markdown: '# Short\n\nText.', path: '/docs/a.md' });
    const before = await docState();
    await fail();
    let logged;
    try {
      logged = await s.execAsync(`
        const seen = [];
        const original = console.error;
        console.error = (...args) => seen.push(args.map(String));
        try {
          window.__setDialog('save', ['/tmp/out.pdf']);
          await doExportPdf();
        } finally {
          console.error = original;
        }
        return seen;`);
    } finally {
      await s.exec(`if (window.__getContext) {
        HTMLCanvasElement.prototype.getContext = window.__getContext; delete window.__getContext; }`);
    }
    assert.equal(logged.length, 1, name);
    assert.equal(logged[0][0], 'PDF export failed', name);
    const status = await s.exec('return rooms.progress.exportProgressState()');
    assert.equal(status.state, 'failed', name);
    assert.match(status.text, new RegExp(`^PDF export failed: ${message}`), name);
    assert.equal(await leftovers(), 0, name);
    assert.deepEqual(await docState(), before, name);
  }
  // The page still takes clicks: no invisible overlay is left over it.
  assert.equal(await s.exec(`const r = document.getElementById('fm-name').getBoundingClientRect();
    return document.elementFromPoint(r.left + 5, r.top + 5).id`), 'fm-name');
});

test('the bridge client sends byte lists as base64 under their own key', async () => {
  const got = await s.execAsync(`
    const { invokeWithBytes } = await import('./shared/bridge_client.js');
    window.__calls.length = 0;
    const all = Uint8Array.from({ length: 70000 }, (_, i) => (i * 7) % 256);
    await invokeWithBytes('write_binary', { path: '/a' }, 'data', all);
    await invokeWithBytes('write_binary', { path: '/b' }, 'data', String.fromCharCode(0, 255, 37));
    await invokeWithBytes('write_binary', { path: '/c' }, 'data', new Uint8Array(0));
    return window.__calls.map((c) => c.args);`);
  const expected = Buffer.from(Array.from({ length: 70000 }, (_, i) => (i * 7) % 256));
  assert.deepEqual(got.map((a) => Object.keys(a).sort()), Array(3).fill(['data_base64', 'path']));
  assert.ok(Buffer.from(got[0].data_base64, 'base64').equals(expected), 'a Uint8Array longer than one chunk');
  assert.deepEqual([...Buffer.from(got[1].data_base64, 'base64')], [0, 255, 37], 'a string of byte values');
  assert.equal(got[2].data_base64, '');
});

test('without the PDF library Save as PDF does nothing', async () => {
  await reset();
  await s.execAsync(`
    const lib = window.html2pdf;
    window.html2pdf = undefined;
    try { await doExportPdf(); } finally { window.html2pdf = lib; }`);
  assert.deepEqual(await s.exec('return [window.__dialogs, window.__calls]'), [[], []]);
});
