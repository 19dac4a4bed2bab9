// Small edits inside blocks, saved from the rich tab: how many lines change beyond the
// ones the edit touched, and how long the save's Markdown takes on a large document.
//
//   xvfb-run -a node bench/block_edit_bench.mjs [documents] [seed]
//
// Generated real-shaped skills (frontmatter; headings with and without a blank line
// after them, other blocks parted by one; paragraphs wrapped at 80 columns, some in CJK; `-`/`*`/`+` lists, `1.`
// and `1)` lists numbered in order or alike, nested by 2 or 4 spaces, loose and tight,
// task lists; tables with compact and padded separators and alignment colons; block
// quotes holding lists; code fences; one in ten in CR LF) are opened through the
// page's own open path (the test bridge stands in for the native part). In each one a
// random small edit is made: a word added to a paragraph line, a list item or a table
// cell, a new list item, an item deleted, an item nested under the one above it (the
// editor's Indent), or a new table row. The saved text is compared with the file
// line by line (blank lines aside, as a loose list's new item brings one), and the
// changed lines beyond the touched ones are counted, for:
//   - ours: the save's Markdown, which keeps the untouched lines of the edited block;
//   - whole blocks: the edited block written all by the editor, every other block kept;
//   - the editor alone: its own whole-document Markdown.
// Then one document of about 150 KB is opened and edited 20 times; each save's
// Markdown is timed, beside the other two.
import { resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
process.env.PENROOK_ROOT ??= root;
const { openEditor, startBrowser, stopBrowser } = await import('../tests/web/lib/page.mjs');

const documents = Number(process.argv[2] || 500);
// mulberry32: a small seeded generator, so that every run makes the same documents.
const generator = (start) => {
  let s = start >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
};
const random = generator(Number(process.argv[3] || 39));
const pick = (xs) => xs[Math.floor(random() * xs.length)];
const chance = (p) => random() < p;

const WORDS = ('the a review skill user asks when file test change pull request commit branch merge error path '
  + 'timeout retry output summary report table list item step check run build deploy release note owner team '
  + 'config value key name description agent tool script code_block under_score api endpoint').split(' ');
const INLINE = [(w) => `*${w}*`, (w) => `**${w}**`, (w) => `\`${w}\``, (w) => `[${w}](docs/${w}.md)`, (w) => w, (w) => w, (w) => w];
const CJK = ['これはスキルの説明です。', '変更点を確認してください。', '测试失败时请重试。', '输出一个简短的总结。', '리뷰를 작성합니다。'];

const words = (n) => Array.from({ length: n }, () => pick(INLINE)(pick(WORDS))).join(' ');
const sentence = () => {
  const s = words(4 + Math.floor(random() * 10));
  return s[0].toUpperCase() + s.slice(1) + '.';
};
function wrap(text, width = 80) {
  const lines = [];
  let line = '';
  for (const w of text.split(' ')) {
    if (line && line.length + 1 + w.length > width) {
      lines.push(line);
      line = w;
    } else line = line ? `${line} ${w}` : w;
  }
  if (line) lines.push(line);
  return lines;
}
const paragraph = () => (chance(0.15)
  ? Array.from({ length: 2 + Math.floor(random() * 3) }, () => pick(CJK) + pick(CJK))
  : wrap(Array.from({ length: 1 + Math.floor(random() * 5) }, sentence).join(' ')));

function list(depth = 0) {
  const ordered = chance(0.3);
  const delimiter = pick(['.', ')']);
  const alike = chance(0.3);
  const bullet = pick(['-', '*', '+']);
  const indent = pick([2, 4]);
  const loose = depth === 0 && chance(0.2);
  const task = !ordered && chance(0.15);
  const lines = [];
  const n = 2 + Math.floor(random() * 5);
  for (let i = 0; i < n; i++) {
    const marker = ordered ? `${alike ? 1 : i + 1}${delimiter} ` : `${bullet} `;
    const box = task ? pick(['[ ] ', '[x] ']) : '';
    lines.push(marker + box + words(2 + Math.floor(random() * 8)));
    if (depth === 0 && chance(0.25)) {
      const pad = ' '.repeat(ordered ? Math.max(indent, marker.length) : indent);
      for (const line of list(depth + 1)) lines.push(pad + line);
    }
    if (loose && i + 1 < n) lines.push('');
  }
  return lines;
}

function table() {
  const cols = 2 + Math.floor(random() * 3);
  const rows = 2 + Math.floor(random() * 4);
  const cells = Array.from({ length: rows + 1 }, () => Array.from({ length: cols }, () => words(1 + Math.floor(random() * 3))));
  const align = Array.from({ length: cols }, () => pick(['', '', ':l', 'r:', ':c:']));
  const style = pick(['compact', 'padded', 'aligned']);
  const width = Array.from({ length: cols }, (_, c) => Math.max(3, ...cells.map((r) => r[c].length)));
  const dash = (c, w) => {
    const core = '-'.repeat(Math.max(w - (align[c] ? align[c].replace(/[lrc]/g, '').length : 0), 1));
    return align[c] === ':l' ? `:${core}` : align[c] === 'r:' ? `${core}:` : align[c] === ':c:' ? `:${core}:` : core;
  };
  const row = (r) => (style === 'compact' ? `|${r.join('|')}|`
    : style === 'padded' ? `| ${r.join(' | ')} |` : `| ${r.map((x, c) => x.padEnd(width[c])).join(' | ')} |`);
  const sep = style === 'compact' ? `|${width.map((w, c) => dash(c, 3)).join('|')}|`
    : style === 'padded' ? `| ${width.map((w, c) => dash(c, 3)).join(' | ')} |`
      : `|${width.map((w, c) => dash(c, w + 2)).join('|')}|`;
  return [row(cells[0]), sep, ...cells.slice(1).map(row)];
}

function quote() {
  const inner = chance(0.5) ? [...paragraph(), '', ...list(1)] : paragraph();
  return inner.map((l) => (l ? `> ${l}` : '>'));
}

const code = () => ['```bash', `git log --oneline ${pick(WORDS)}`, `echo "${words(3)}"`, '```'];

function documentText(targetBytes = 0) {
  const out = ['---', `name: skill-${Math.floor(random() * 1e6)}`, `description: ${sentence()}`, '---', ''];
  out.push(`# ${words(3)}`);
  let size = 0;
  const sections = targetBytes ? Infinity : 3 + Math.floor(random() * 6);
  for (let s = 0; s < sections && (!targetBytes || size < targetBytes); s++) {
    const heading = s === 0 || chance(0.35);
    if (s > 0 && heading) out.push('', `## ${words(2)}`);
    // Blocks are parted by a blank line; right under a heading some skills leave none.
    const blank = !heading || chance(0.6) ? [''] : [];
    const block = pick([paragraph, paragraph, list, list, table, quote, code])();
    out.push(...blank, ...block);
    size += block.join('\n').length;
  }
  const text = out.join('\n') + '\n';
  return chance(0.1) && !targetBytes ? text.replace(/\n/g, '\r\n') : text;
}

// Page code: one random edit; what it touched, as lines out and in.
const EDIT = `
const [r] = arguments;
const rnd = (${generator.toString()})(r);
const view = editor.wwEditor.view;
const { state } = view;
const { schema, doc } = state;
const blocks = [];
const items = [];
const cells = [];
doc.descendants((n, p) => {
  if (n.type.name === 'listItem' && n.firstChild && n.firstChild.textContent) items.push({ n, p });
  if (n.type.name === 'tableBodyCell') cells.push({ n, p });
  if (n.isTextblock && n.textContent && n.type.name !== 'codeBlock' && n.type.name !== 'heading') blocks.push({ n, p });
  return true;
});
const roll = rnd();
const kind = items.length && roll < 0.12 ? 'item' : items.length && roll < 0.2 ? 'delete'
  : items.length && roll < 0.28 ? 'nest' : cells.length && rnd() < 0.5 ? 'row' : 'word';
if (kind === 'delete' || kind === 'nest') {
  // An item of one line without a nested list that is not its list's first (which
  // could not be nested).
  const plain = items.filter(({ n, p }) => n.childCount === 1 && doc.resolve(p).index() > 0
    && !n.textContent.includes('\\n'));
  if (!plain.length) return null;
  const { n, p } = plain[Math.floor(rnd() * plain.length)];
  if (kind === 'delete') {
    view.dispatch(state.tr.delete(p, p + n.nodeSize));
    return { kind, out: 1, in: 0 };
  }
  view.dispatch(state.tr.setSelection(state.selection.constructor.near(doc.resolve(p + 2))));
  editor.exec('indent');
  return { kind, out: 1, in: 1 };
}
if (kind === 'item') {
  const { n, p } = items[Math.floor(rnd() * items.length)];
  // A new item after an item without a nested list.
  const item = schema.nodes.listItem.create(n.attrs, schema.nodes.paragraph.create(null, schema.text('Added item')));
  if (n.childCount === 1) view.dispatch(state.tr.insert(p + n.nodeSize, item));
  else return null;
  return { kind, out: 0, in: 1 };
}
if (kind === 'row') {
  const { n, p } = cells[Math.floor(rnd() * cells.length)];
  view.dispatch(state.tr.setSelection(state.selection.constructor.near(doc.resolve(p + 1))));
  editor.exec('addRowToDown');
  return { kind, out: 0, in: 1 };
}
const { n, p } = blocks[Math.floor(rnd() * blocks.length)];
view.dispatch(state.tr.insertText(' edited', p + n.nodeSize - 1));
return { kind, out: 1, in: 1 };`;

// Lines taken out and put in, by a longest common subsequence of the non-blank lines.
function changed(a, b) {
  const x = a.split(/\r\n|\n/).filter((l) => l.trim());
  const y = b.split(/\r\n|\n/).filter((l) => l.trim());
  let head = 0;
  while (head < x.length && head < y.length && x[head] === y[head]) head++;
  let tail = 0;
  while (tail < x.length - head && tail < y.length - head && x[x.length - 1 - tail] === y[y.length - 1 - tail]) tail++;
  const xs = x.slice(head, x.length - tail);
  const ys = y.slice(head, y.length - tail);
  const t = Array.from({ length: xs.length + 1 }, () => new Int32Array(ys.length + 1));
  for (let i = xs.length - 1; i >= 0; i--) {
    for (let j = ys.length - 1; j >= 0; j--) t[i][j] = xs[i] === ys[j] ? t[i + 1][j + 1] + 1 : Math.max(t[i + 1][j], t[i][j + 1]);
  }
  return { out: xs.length - t[0][0], in: ys.length - t[0][0] };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

const { server, session } = await startBrowser();
try {
  await openEditor(session, server, {});
  await session.execAsync(`window.bench = {
    sk: await import('./editor/state/source_keeping.js'),
    fm: await import('./editor/frontmatter/frontmatter.js'),
    state: await import('./editor/state/document_state.js'),
  };`);
  const open = (text) => session.execAsync(`window.__setCommand('read_file', { result: arguments[0] });
    bench.state.setDirty(false);
    await openPath('/skills/bench/SKILL.md');`, text);
  const totals = { ours: [], blocks: [], editor: [] };
  const byKind = {};
  // Edits that left the saved text as it was (the editor's command did nothing there).
  const noChange = {};
  let edits = 0;
  for (let d = 0; d < documents; d++) {
    const text = documentText();
    await open(text);
    const touched = await session.exec(EDIT, Math.floor(random() * 1e9));
    if (!touched) {
      d--;
      continue;
    }
    edits++;
    const texts = await session.execAsync(`const block = await bench.fm.fmComposedBlock();
      return [await bench.fm.composeContent(), block + bench.sk.wholeBlocksMarkdown(), block + bench.sk.editorMarkdown()];`);
    const eol = text.includes('\r\n') ? '\r\n' : '\n';
    const extra = (saved) => {
      const c = changed(text, saved.replace(/\r?\n/g, eol));
      return Math.max(0, c.out - touched.out) + Math.max(0, c.in - touched.in);
    };
    const [ours, blocks, alone] = texts.map(extra);
    if (texts[0] === text) (noChange[touched.kind] ??= []).push(d);
    totals.ours.push(ours);
    totals.blocks.push(blocks);
    totals.editor.push(alone);
    (byKind[touched.kind] ??= []).push(ours);
    // BENCH_SHOW=1 prints every document that changed more than it had to.
    if (ours > 0 && process.env.BENCH_SHOW) console.log(JSON.stringify({ touched, text, saved: texts[0] }));
  }
  const sum = (xs) => xs.reduce((a, b) => a + b, 0);
  const docsWith = (xs) => xs.filter((x) => x > 0).length;
  console.log(`${documents} generated documents, one random edit each (${Object.entries(byKind)
    .map(([k, xs]) => `${k}: ${xs.length}`).join(', ')})`);
  console.log(`${''.padEnd(44)}${'extra lines'.padStart(12)}${'docs with any'.padStart(15)}${'most in one'.padStart(13)}`);
  const row = (label, xs) => console.log(`${label.padEnd(44)}${String(sum(xs)).padStart(12)}`
    + `${String(docsWith(xs)).padStart(15)}${String(Math.max(...xs)).padStart(13)}`);
  const none = Object.entries(noChange).map(([k, ds]) => `${k}: ${ds.length}`).join(', ');
  if (none) console.log(`edits that left the text as it was: ${none}`);
  row('ours: untouched lines of the block kept', totals.ours);
  row('whole blocks: the edited block by the editor', totals.blocks);
  row('the editor alone: whole document', totals.editor);

  // The time of a save's Markdown on one large document.
  const big = documentText(150 * 1024);
  await open(big);
  await session.waitFor('return !bench.sk.preparationPending();', { timeout: 60000 });
  const times = { ours: [], blocks: [], editor: [] };
  for (let r = 0; r < 20; r++) {
    const touched = await session.exec(EDIT, Math.floor(random() * 1e9));
    if (!touched) continue;
    const t = await session.execAsync(`const time = async (fn) => { const t0 = performance.now(); await fn(); return performance.now() - t0; };
      return [await time(() => bench.fm.composeContent()), await time(() => bench.sk.wholeBlocksMarkdown()),
        await time(() => bench.sk.editorMarkdown())];`);
    times.ours.push(t[0]);
    times.blocks.push(t[1]);
    times.editor.push(t[2]);
  }
  console.log(`\na ${(big.length / 1024).toFixed(0)} KB document, ${times.ours.length} edits, ms a save:`
    + `${'median'.padStart(10)}${'max'.padStart(8)}`);
  const trow = (label, xs) => console.log(`${label.padEnd(56)}${median(xs).toFixed(1).padStart(8)}`
    + `${Math.max(...xs).toFixed(1).padStart(8)}`);
  trow('ours: the save\'s Markdown (untouched lines kept)', times.ours);
  trow('whole blocks: the edited block by the editor', times.blocks);
  trow('the editor alone: whole-document Markdown', times.editor);
} finally {
  await stopBrowser({ server, session });
}
