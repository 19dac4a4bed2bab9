// Print and Save as PDF of the editor page, in the real engine: the document laid out
// and paginated in the print area, the print style sheet, and what Save as PDF asks of
// the native print (the written PDF itself is checked in tests/app/pdf_export).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { openEditor, startBrowser, stopBrowser } from './lib/page.mjs';

const LONG_DOC = readFileSync(new URL('./fixtures/pdf-long.md', import.meta.url), 'utf8');
// A 340-character code line, tagged code blocks, a table wider than the page and many headings.
const WRAP_DOC = readFileSync(new URL('./fixtures/pdf-wrap.md', import.meta.url), 'utf8');
const H = (271 / 186) * 703;

let server;
let s;

before(async () => {
  ({ server, session: s } = await startBrowser());
  await openEditor(s, server, { commands: {}, dialog: { save: [] } });
  await s.execAsync("rooms.progress = await import('./editor/export/export_progress.js');");
  // The engine's print dialog would block the session: record the calls instead.
  await s.exec('window.__prints = 0; window.print = () => { window.__prints += 1; };');
});

after(async () => {
  await stopBrowser({ server, session: s });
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
    window.__setCommand('@printPdf', null);`, name, desc, markdown, path, isDirty);
}

const docState = () => s.exec('return { dirty, currentPath, title: document.title }');

// Nothing that the export builds may stay in the page, outside the print area.
const leftovers = () => s.exec(`return Array.from(document.body.children)
  .filter((el) => el.matches('.markdown-body')).length`);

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
    ['a heading closing the document stays',
      [['div', 960], ['h2', 40]], [0, 960], 0],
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
      if (!/^H[1-6]$/.test(el.tagName) || !blocks[i + 1]) return;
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

test('the PDF container holds the header and each block of the document', async () => {
  await reset({ name: 'a <b> & c', desc: 'when "x" < y', markdown: '# Title\n\nOne.\n\n- a\n- b\n\nTwo.' });
  const got = await s.exec(`
    const c = buildPdfContainer();
    const kids = Array.from(c.children);
    const header = kids[0];
    return {
      className: c.className, width: c.style.width, background: c.style.backgroundColor,
      kids: kids.map((k) => k.tagName.toLowerCase()),
      header: { className: header.className,
        heading: header.querySelector('h1').textContent, paragraph: header.querySelector('p').textContent,
        markup: header.querySelectorAll('b').length },
      attached: c.isConnected,
    };`);
  assert.deepEqual(got.className.split(' ').sort(), ['markdown-body', 'pdf-export']);
  assert.equal(got.width, '703px');
  assert.equal(got.background, 'rgb(255, 255, 255)');
  assert.deepEqual(got.kids, ['div', 'h1', 'p', 'ul', 'p']);
  assert.equal(got.header.className, 'fm-print');
  assert.equal(got.header.heading, 'a <b> & c');
  assert.equal(got.header.paragraph, 'when "x" < y');
  assert.equal(got.header.markup, 0, 'the name is text, not markup');
  assert.equal(got.attached, false);
});

test('Print lays the header and the document out in the print area, paginated, and prints it', async () => {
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
    const got = await s.execAsync(`
      const prints = window.__prints;
      await doPrint();
      const area = document.getElementById('print-area');
      const container = area.firstElementChild;
      const header = area.querySelector('.fm-print');
      return {
        printed: window.__prints - prints,
        areaKids: area.children.length,
        container: container && container.className,
        header: header && {
          heading: header.querySelector('h1') && header.querySelector('h1').textContent,
          paragraph: header.querySelector('p') && header.querySelector('p').textContent,
          elements: header.querySelectorAll('i, y').length,
          breaks: header.querySelectorAll('p > br').length,
          first: container.firstElementChild === header,
        },
        body: Array.from(container.children).filter((el) => el !== header).map((el) => el.outerHTML).join(''),
        html: editor.getHTML(),
        shown: getComputedStyle(area).display,
      };`);
    assert.equal(got.printed, 1, name);
    assert.equal(got.areaKids, 1, name);
    assert.equal(got.container, 'markdown-body pdf-export', name);
    assert.equal(got.body, got.html, `${name}: the rendered document follows`);
    assert.equal(got.shown, 'none', `${name}: the print area is never shown on screen`);
    if (heading === null && paragraph === null) {
      assert.equal(got.header, null, name);
    } else {
      assert.deepEqual(got.header, { heading, paragraph, elements: 0, breaks, first: true }, name);
    }
    assert.deepEqual(await docState(), before, `${name}: document state`);
  }
});

// The page's print rules applied to the screen, as printing applies them; `body` runs
// under them and its result is returned.
const underPrintRules = (body, ...args) => s.execAsync(`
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
  try {
    return await (async () => { ${body} })();
  } finally {
    style.remove();
  }`, ...args);

test('the print stylesheet prints only the print area, unclipped, breaking pages where pagination moved blocks', async () => {
  await reset({ name: 'x & <y>', desc: '<i>a</i> & b', markdown: LONG_DOC });
  await s.execAsync('await doPrint();');
  const got = await underPrintRules(`
    openFindReplace(false);
    const cs = (sel) => getComputedStyle(document.querySelector(sel));
    const spacer = document.querySelector('#print-area .pdf-spacer');
    const out = {
      appRoot: cs('#app-root').display, dialog: cs('#fr-dialog').display,
      area: [cs('#print-area').display, cs('#print-area').paddingTop],
      body: [cs('body').overflowY, cs('html').overflowY],
      header: [cs('.fm-print').marginBottom, cs('.fm-print').paddingBottom, cs('.fm-print').borderBottomWidth,
        cs('.fm-print').borderBottomColor],
      heading: [cs('.fm-print h1').marginBottom],
      paragraph: [cs('.fm-print p').marginTop, cs('.fm-print p').color],
      spacer: spacer && [getComputedStyle(spacer).height, getComputedStyle(spacer).breakBefore,
        spacer.nextElementSibling.style.marginTop],
    };
    closeFindReplace();
    return out;`);
  assert.deepEqual(got, {
    appRoot: 'none', dialog: 'none',
    area: ['block', '0px'],
    body: ['visible', 'visible'],
    header: ['18px', '12px', '1px', 'rgb(221, 221, 221)'],
    heading: ['4px'],
    paragraph: ['0px', 'rgb(85, 85, 85)'],
    spacer: ['0px', 'page', '0px'],
  });
  // On screen the print area is never shown, and the spacers keep their height there.
  assert.deepEqual(await s.exec(`return [getComputedStyle(document.getElementById('print-area')).display,
    parseFloat(document.querySelector('#print-area .pdf-spacer').style.height) > 0]`), ['none', true]);
});

test('Print wraps long code lines and wide tables inside the page and prints no badge', async () => {
  await reset({ name: 'wrap-check', markdown: WRAP_DOC });
  await s.execAsync('await doPrint();');
  const got = await underPrintRules(`
    const area = document.getElementById('print-area');
    const box = area.getBoundingClientRect();
    const range = document.createRange();
    let outside = 0;
    let lastToken = null;
    const walker = document.createTreeWalker(area, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      range.selectNodeContents(n);
      for (const r of range.getClientRects()) if (r.width > 0 && r.right > box.left + 703.5) outside += 1;
      const at = n.data.indexOf('lastTokenOfTheLongLine');
      if (at >= 0) { range.setStart(n, at); range.setEnd(n, at + 22); lastToken = range.getBoundingClientRect().right - box.left; }
    }
    return {
      outside, lastToken,
      scrolling: Array.from(area.querySelectorAll('pre, table'), (el) => el.scrollWidth - el.clientWidth).filter((d) => d > 1),
      badges: Array.from(area.querySelectorAll('.toastui-editor-ww-code-block-highlighting'),
        (el) => getComputedStyle(el, '::after').content).filter((v) => v !== 'none' && v !== 'normal'),
      blocks: area.querySelectorAll('.toastui-editor-ww-code-block-highlighting').length,
      rows: getComputedStyle(area.querySelector('tr')).breakInside,
      header: getComputedStyle(area.querySelector('thead')).display,
    };`);
  assert.ok(got.blocks >= 3, 'the fixture has tagged code blocks');
  assert.equal(got.outside, 0, 'text boxes past the right edge');
  assert.ok(got.lastToken !== null && got.lastToken <= 703, `the long line's last token ends at ${got.lastToken}`);
  assert.deepEqual(got.scrolling, [], 'code blocks or tables wider than the page');
  assert.deepEqual(got.badges, [], 'language badges');
  assert.equal(got.rows, 'avoid', 'a table row is never cut');
  assert.equal(got.header, 'table-header-group');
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
    assert.deepEqual(got.calls, [], 'a cancelled dialog prints nothing');
    assert.equal(await leftovers(), 0);
  }
});

test('Save as PDF has the engine print the laid-out document to the chosen file, titled by the skill', async () => {
  const cases = [
    // name, name field, bound file, chosen path, pages printed, title, confirmation
    ['the skill\'s name titles it', 'release-checklist', '/docs/checklist.md', '/out/checklist.pdf', 7,
      'release-checklist', 'Saved checklist.pdf \u2014 7 pages'],
    ['without a name, the file\'s name', '', '/docs/Notes.MD', '/out/notes.pdf', 1, 'Notes', 'Saved notes.pdf \u2014 1 page'],
    ['an unbound document', '', null, '/out/u.pdf', 2, 'Untitled', 'Saved u.pdf \u2014 2 pages'],
    ['a count the file did not give is left out', 'x', null, '/out/x.pdf', 0, 'x', 'Saved x.pdf'],
  ];
  for (const [name, nameField, path, out, pages, title, confirmation] of cases) {
    await reset({ name: nameField, desc: 'Steps before a release', markdown: LONG_DOC, path, isDirty: true });
    const before = await docState();
    const got = await s.execAsync(`
      const [out, pages] = arguments;
      window.__setCommand('@printPdf', { result: { pages } });
      window.__setDialog('save', [out]);
      // What the print gets: the print area as it stands when the engine is asked.
      const print = window.penrook.printPdf;
      let area = null;
      window.penrook.printPdf = (...a) => {
        const el = document.getElementById('print-area');
        area = { header: !!el.querySelector('.markdown-body > .fm-print'), spacers: el.querySelectorAll('.pdf-spacer').length,
          measuring: el.classList.contains('print-measuring') };
        return print(...a);
      };
      try { await doExportPdf(); } finally { window.penrook.printPdf = print; }
      return { calls: window.__calls, area, status: rooms.progress.exportProgressState(),
        message: document.getElementById('message-text').textContent };`, out, pages);
    assert.deepEqual(got.calls, [{ command: '@printPdf', args: { path: out, title, links: [] } }], name);
    assert.deepEqual(got.area, { header: true, spacers: got.area.spacers, measuring: false }, name);
    assert.ok(got.area.spacers >= 2, `${name}: the long document is paginated`);
    assert.deepEqual(got.status, { state: 'done', text: confirmation }, name);
    assert.equal(got.message, `PDF saved to ${out}`, name);
    assert.deepEqual(await docState(), before, name);
    assert.equal(await leftovers(), 0, name);
  }
});

test('each web or mail link is given with its box on its printed page', async () => {
  // A link on page one, one in a block that pagination moves to page two (printed at
  // that page's top), one in a block that follows it there, and links that lead nowhere
  // outside the document.
  const got = await s.exec(`
    const H = arguments[0];
    const c = document.createElement('div');
    c.style.cssText = 'position: absolute; left: 0; top: 0; visibility: hidden; width: 703px; font: 16px/20px sans-serif';
    c.innerHTML = '<p style="margin: 0; height: 300px"><a href="https://one.example/">one</a> <a href="#top">here</a> <a href="notes.md">notes</a></p>'
      + '<p style="margin: 0; height: ' + (H - 320) + 'px"></p>'
      + '<p style="margin: 30px 0 0; height: 60px">x <a href="mailto:two@example.org">two</a></p>'
      + '<p style="margin: 0; padding-top: 100px; height: 40px"><a href="https://three.example/">three</a>'
      + ' <a href="javascript:void 0">no</a></p>';
    document.body.appendChild(c);
    try {
      paginatePdfContainer(c);
      return pdfLinks(c).map((l) => ({ ...l, x: Math.round(l.x), y: Math.round(l.y),
        width: l.width > 0, height: l.height > 0 }));
    } finally {
      c.remove();
    }`, H);
  assert.deepEqual(got, [
    { page: 0, x: 0, y: 0, width: true, height: true, url: 'https://one.example/' },
    { page: 1, x: got[1].x, y: 0, width: true, height: true, url: 'mailto:two@example.org' },
    { page: 1, x: 0, y: 160, width: true, height: true, url: 'https://three.example/' },
  ]);
  assert.ok(got[1].x > 5, 'the mail link follows a word');
});

test('a failed export shows its error, logs it, and leaves the document as it was', async () => {
  await reset({ markdown: '# Short\n\nText.', path: '/docs/a.md' });
  await s.exec("window.__setCommand('@printPdf', { error: 'Permission denied (os error 13)' })");
  const before = await docState();
  const logged = await s.execAsync(`
    const seen = [];
    const original = console.error;
    console.error = (...args) => seen.push(args.map(String));
    try {
      window.__setDialog('save', ['/locked/out.pdf']);
      await doExportPdf();
    } finally {
      console.error = original;
    }
    return seen;`);
  assert.equal(logged.length, 1);
  assert.equal(logged[0][0], 'PDF export failed');
  assert.deepEqual(await s.exec('return rooms.progress.exportProgressState()'),
    { state: 'failed', text: 'PDF export failed: Permission denied (os error 13)' });
  assert.equal(await s.exec("return document.getElementById('message-text').textContent"),
    'Could not export the PDF: Permission denied (os error 13)');
  assert.equal(await leftovers(), 0);
  assert.deepEqual(await docState(), before);
});

test('without the engine\'s print Save as PDF does nothing', async () => {
  await reset();
  await s.execAsync(`
    const print = window.penrook.printPdf;
    delete window.penrook.printPdf;
    try { await doExportPdf(); } finally { window.penrook.printPdf = print; }`);
  assert.deepEqual(await s.exec('return [window.__dialogs, window.__calls]'), [[], []]);
});
