// Large skill documents shaped like the largest real ones: a frontmatter, then sections
// under `##`/`###` headings holding paragraphs wrapped at 80 columns (some CJK), lists of
// every marker nested by 2 or 4 spaces, task lists, tables of every style, block quotes
// and fenced code. The same seed makes the same document.
const generator = (start) => {
  let s = start >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
};

const WORDS = ('the a review skill user asks when file test change pull request commit branch merge error path '
  + 'timeout retry output summary report table list item step check run build deploy release note owner team '
  + 'config value key name description agent tool script code_block under_score api endpoint').split(' ');
const CJK = ['これはスキルの説明です。', '変更点を確認してください。', '测试失败时请重试。', '输出一个简短的总结。', '리뷰를 작성합니다.'];

// A document of at least `bytes` UTF-8 bytes.
export function realShapedDocument(bytes, seed = 45) {
  const random = generator(seed);
  const pick = (xs) => xs[Math.floor(random() * xs.length)];
  const chance = (p) => random() < p;
  const inline = [(w) => `*${w}*`, (w) => `**${w}**`, (w) => `\`${w}\``, (w) => `[${w}](docs/${w}.md)`,
    (w) => w, (w) => w, (w) => w];
  const words = (n) => Array.from({ length: n }, () => pick(inline)(pick(WORDS))).join(' ');
  const sentence = () => {
    const s = words(4 + Math.floor(random() * 10));
    return s[0].toUpperCase() + s.slice(1) + '.';
  };
  const wrap = (text) => {
    const lines = [];
    let line = '';
    for (const w of text.split(' ')) {
      if (line && line.length + 1 + w.length > 80) {
        lines.push(line);
        line = w;
      } else line = line ? `${line} ${w}` : w;
    }
    return line ? [...lines, line] : lines;
  };
  const paragraph = () => (chance(0.1)
    ? [pick(CJK) + pick(CJK) + ' ' + words(3) + pick(CJK)]
    : wrap(Array.from({ length: 1 + Math.floor(random() * 4) }, sentence).join(' ')));
  const list = (depth = 0) => {
    const ordered = chance(0.3);
    const bullet = pick(['-', '*', '+']);
    const task = !ordered && chance(0.15);
    const lines = [];
    const n = 2 + Math.floor(random() * 6);
    for (let i = 0; i < n; i++) {
      const marker = ordered ? `${i + 1}. ` : `${bullet} `;
      lines.push(marker + (task ? pick(['[ ] ', '[x] ']) : '') + words(2 + Math.floor(random() * 8)));
      if (depth === 0 && chance(0.2)) {
        const pad = ' '.repeat(ordered ? 3 : pick([2, 4]));
        for (const line of list(depth + 1)) lines.push(pad + line);
      }
    }
    return lines;
  };
  const table = () => {
    const cols = 2 + Math.floor(random() * 3);
    const rows = 2 + Math.floor(random() * 6);
    const cells = Array.from({ length: rows + 1 }, () => Array.from({ length: cols }, () => words(1 + Math.floor(random() * 3))));
    const row = (r) => `| ${r.join(' | ')} |`;
    return [row(cells[0]), `| ${cells[0].map(() => pick(['---', ':---', '---:', ':---:'])).join(' | ')} |`, ...cells.slice(1).map(row)];
  };
  const quote = () => paragraph().map((l) => `> ${l}`);
  const code = () => ['```bash', `git log --oneline ${pick(WORDS)}`, `echo "${words(3)}"`, '```'];

  const out = ['---', 'name: large-real-skill', `description: ${sentence()} Use when the user asks for a ${pick(WORDS)}.`,
    '---', '', '# Large real skill', ''];
  let size = 0;
  for (let s = 0; size < bytes; s++) {
    if (chance(0.3)) {
      const heading = `${chance(0.7) ? '##' : '###'} ${words(2)} ${s}`;
      out.push(heading, '');
      size += heading.length + 2;
    }
    const block = pick([paragraph, paragraph, paragraph, list, list, table, quote, code])();
    out.push(...block, '');
    size += Buffer.byteLength(block.join('\n')) + 2;
  }
  return out.join('\n');
}
