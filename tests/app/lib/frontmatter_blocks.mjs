// Generated SKILL.md texts in the shapes that real skill collections hold: valid YAML,
// blocks that only lenient readers accept (quoted values that go on at the first
// column, with list lines, trailing double spaces and CJK text) and blocks that no
// YAML reader accepts. The same seed gives the same texts.

// A small seeded generator (mulberry32): fast, and the same on every run.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = ['extracts', 'tables', 'from', 'PDF', 'files', 'use', 'when', 'the', 'user', 'asks', 'radio',
  'channels', 'summaries', '监听无线电频道', '并总结通话内容', '当用户提到呼号时使用', '导出记录', 'données', 'café',
  '📡', 'logs', 'review', 'SQL', 'migrations', 'Excel', 'charts', 'slides'];

// The shapes of the description, each with what a reader must call the block:
// 'valid', 'lenient' (only lenient readers accept it) or 'invalid'.
const SHAPES = {
  plain: 'valid', plainLines: 'valid', folded: 'valid', literal: 'valid', quotedIndented: 'valid',
  doubleAtColumn0: 'lenient', singleAtColumn0: 'lenient',
  bold: 'invalid', colon: 'invalid', quotedWithTabs: 'invalid', repeated: 'invalid',
};

export function generateBlocks(count, seed = 29) {
  const r = random(seed);
  const pick = (list) => list[Math.floor(r() * list.length)];
  const words = (n) => Array.from({ length: n }, () => pick(WORDS)).join(' ');
  const names = Object.keys(SHAPES);
  const out = [];
  for (let i = 0; i < count; i++) {
    const shape = names[i % names.length];
    const name = `gen-${String(i).padStart(4, '0')}`;
    const nameLine = pick([`name: ${name}`, `name: "${name}"`, `name: '${name}'`]);
    const continuation = () => {
      const lines = [];
      for (let k = 0, n = 1 + Math.floor(r() * 3); k < n; k++) {
        const lead = pick(['- ', `(${k + 2}) `, '', '* ']);
        lines.push(lead + words(2 + Math.floor(r() * 4)) + pick(['', '  ', ';  ', '.']));
        if (r() < 0.15) lines.push('');
      }
      return lines;
    };
    let description;
    switch (shape) {
      case 'plain': description = [`description: ${words(6)}`]; break;
      case 'plainLines': description = [`description: ${words(4)}`, `  ${words(3)}`, `  ${words(2)}`]; break;
      case 'folded': description = [`description: ${pick(['>', '>-', '>+'])}`, `  ${words(5)}`, `  ${words(4)}`, '', `  ${words(3)}`]; break;
      case 'literal': description = [`description: ${pick(['|', '|-', '|2'])}`, `  ${words(5)}`, `    ${words(2)}`, `  ${words(3)}`]; break;
      case 'quotedIndented': description = [`description: "${words(4)}  `, ...continuation().map((l) => (l ? '  ' + l : l)).concat([`  ${words(1)}."`])]; break;
      case 'doubleAtColumn0': description = [`description: "${words(4)} \\"${pick(WORDS)}\\"  `, ...continuation(), `${words(2)}."`]; break;
      case 'singleAtColumn0': description = [`description: '${words(3)} it''s ${words(2)}  `, ...continuation(), `${words(2)}.'`]; break;
      case 'bold': description = [`description: **${words(2)}** ${words(4)}`, ...(r() < 0.5 ? [`  ${words(3)}`] : [])]; break;
      case 'colon': description = [`description: Use when: ${words(5)}`]; break;
      case 'quotedWithTabs': description = [`description: "${words(3)}`, `  ${words(3)}: ${words(1)}`, `  ${words(2)}."`]; break;
      case 'repeated': description = [`description: ${words(3)}`, `description: ${words(4)}`]; break;
      default: throw new Error(shape);
    }
    const others = [];
    if (r() < 0.5) others.push('license: MIT');
    if (shape === 'quotedWithTabs') others.push('metadata:', '\tauthor: someone');
    else if (r() < 0.5 || shape === 'doubleAtColumn0') others.push('metadata: {"tool": {"emoji": "📡"}}');
    else if (r() < 0.5) others.push('metadata:', '  author: someone');
    if (r() < 0.3) others.push('allowed-tools: Bash, Read');
    const lines = r() < 0.8 ? [nameLine, ...description, ...others] : [...description, nameLine, ...others];
    const eol = r() < 0.2 ? '\r\n' : '\n';
    out.push({ name, shape, family: SHAPES[shape],
      text: ['---', ...lines, '---', '', `# ${name}`, ''].join(eol) });
  }
  return out;
}

// A new description for block `i`: the old one with its last word changed, or a text
// that needs quoting, spans lines or holds CJK.
export function newDescription(old, i) {
  const specials = ['Use when: the user says "go" # now', '**Bold** start, it\'s here', '第一行\n- 第二行',
    'Ends with a colon:', '  leading and trailing  '];
  if (i % 3 === 0) return specials[(i / 3) % specials.length];
  const trimmed = old.trim();
  return trimmed ? trimmed.replace(/\S+$/, 'edited') : 'edited';
}
