// The web process's memory over a long run of opened documents: PenRook opens
// generated skill files one after another (no edits), and the web process's
// proportional set size (PSS) and anonymous memory are printed after the first open,
// after 100 and after the last. Beside it, in the same run:
// - the editor library alone: the same page after one open, then a bare second editor
//   (same build and plugins, nothing of PenRook's) given each file by setMarkdown;
// - a control: the same page after one open, making and dropping about as much garbage
//   per step as an open, so that the engine's own heap growth under allocation shows.
// Each run ends by counting the opened documents' trees that the page still holds after
// several full collections.
//
//   xvfb-run -a node bench/open_memory_bench.mjs build/penrook [opens]
//
// KIND=frontmatter, KIND=plain, KIND=code, KIND=table or KIND=list opens files of only that kind of block, to
// find which kind of block an open leaves behind.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
process.env.PENROOK_BINARY = resolve(process.argv[2] || join(root, 'build', 'penrook'));
const opens = Number(process.argv[3] || 500);
const { launchProgram, makeHome, sleep } = await import('../tests/app/lib/app.mjs');

// The processes below `pid`, at any depth.
function descendants(pid) {
  let listed = '';
  try {
    listed = execFileSync('ps', ['-o', 'pid=', '--ppid', String(pid)], { encoding: 'utf8' });
  } catch {
    return []; // ps fails when there is no child
  }
  return listed.split('\n').map(Number).filter(Boolean).flatMap((child) => [child, ...descendants(child)]);
}
const commOf = (pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
// PSS shares the engine's libraries among every process that maps them, so it moves when
// other programs start or end. The anonymous figure (heaps, the engine's collected heap
// among them) leaves out file-backed pages: the engine's library code counts as private
// whenever no other process maps it, which swung the private figure by 45 MiB as
// other WebKit programs came and went.
function memoryKiB(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)[1]);
  return { pss: field('Pss'), anonymous: field('Anonymous') };
}

// Skill files of a few kinds: lists, a table, code and a chart block.
function skillText(i) {
  if (process.env.KIND === 'code') return `# Skill ${i}\n\n\`\`\`js\nconsole.log(${i});\n\`\`\`\n`;
  if (process.env.KIND === 'table') return `# Skill ${i}\n\n| key | value |\n|-----|-------|\n| n | ${i} |\n`;
  if (process.env.KIND === 'list') return `# Skill ${i}\n\n* First ${i}\n    * detail\n* Second\n`;
  if (process.env.KIND === 'frontmatter') {
    return `---\nname: generated-skill-${i}\ndescription: Generated skill number ${i} for the memory benchmark.\n---\n\n# Skill ${i}\n`;
  }
  if (process.env.KIND === 'plain') return `# Skill ${i}\n\n${'Plain words here. '.repeat(60)}\n`;
  return `---\nname: generated-skill-${i}\ndescription: Generated skill number ${i} for the memory benchmark.\n---\n\n`
    + `# Skill ${i}\n\nUse this skill when the user asks about topic ${i}. Keep answers *short*.\n\n`
    + `* First step for ${i}\n    * a detail\n* Second step\n\n| key | value |\n|-----|-------|\n| n | ${i} |\n\n`
    + `\`\`\`js\nconsole.log(${i});\n\`\`\`\n\n${'Another paragraph of instructions. '.repeat(20)}\n`;
}

const home = makeHome();
const dir = join(home.home, 'skills');
mkdirSync(dir);
for (let i = 0; i < opens; i++) writeFileSync(join(dir, `skill-${String(i).padStart(4, '0')}.md`), skillText(i));
const files = readdirSync(dir).sort().map((f) => join(dir, f));

// Opens the files one after another in a fresh program, running `step` after each open
// but the first, and gives the memory after the first open, after 100 and after the last.
async function measure(step) {
  const { session, program } = await launchProgram({ home });
  try {
    // The web processes as they are at each measurement (the engine may swap one).
    const webProcesses = () => descendants(program.pid).filter((pid) => {
      try { return commOf(pid).startsWith('WebKitWebProces'); } catch { return false; }
    });
    const webMemory = async () => {
      await sleep(2000); // let the engine's own timers run (collection, caches)
      const mib = { pss: 0, anonymous: 0 };
      for (const pid of webProcesses()) {
        try {
          const kib = memoryKiB(pid);
          mib.pss += kib.pss / 1024;
          mib.anonymous += kib.anonymous / 1024;
        } catch { /* ended meanwhile */ }
      }
      return mib;
    };
    await session.execAsync('window.benchTrees = [];');
    const rows = [];
    for (let i = 0; i < files.length; i++) {
      await session.execAsync(i === 0 ? OPEN : step, files[i]);
      if (process.env.EVERY && (i + 1) % Number(process.env.EVERY) === 0) {
        console.log(i + 1, JSON.stringify(await webMemory()));
      }
      if (i === 0 || i === 99 || i === files.length - 1) rows.push([i + 1, await webMemory()]);
    }
    // Garbage enough for several full collections, then the trees still alive.
    await session.execAsync(`for (let round = 0; round < 40; round++) {
      const garbage = [];
      for (let j = 0; j < 100000; j++) garbage.push({ j, text: 'x' + j });
    }`);
    await sleep(1000);
    const alive = await session.execAsync('return benchTrees.filter((tree) => tree.deref()).length;');
    return { rows, alive };
  } finally {
    await program.quit().catch(() => {});
    await session.close().catch(() => {});
  }
}

// Each open remembers its document tree weakly, to count the trees the page still holds.
const OPEN = 'await openPath(arguments[0]); benchTrees.push(new WeakRef(editor.wwEditor.getModel()));';
// The control: the same page after its first open makes and drops about as many
// short-lived objects per step as an open does, and opens nothing more.
const GARBAGE = `const made = [];
  for (let j = 0; j < 30000; j++) made.push({ j, text: 'x' + j, list: [j] });
  window.benchMade = made.length;`;

// The peer: the editor library alone, as a second editor made in the same page with
// the same build and plugins and nothing of PenRook's attached, given each file's body
// by its own setMarkdown.
const BARE = `const text = await window.penrook.invoke('read_file', { path: arguments[0] });
  if (!window.benchBare) {
    const el = document.createElement('div');
    el.style.cssText = 'position: fixed; inset: 0; z-index: 99; background: #fff';
    document.body.appendChild(el);
    const plugin = toastui.Editor.plugin;
    window.benchBare = new toastui.Editor({
      el, height: '100%', previewStyle: 'tab', initialEditType: 'wysiwyg', usageStatistics: false,
      plugins: [[plugin.chart, { minWidth: 100, maxWidth: 600, minHeight: 100, maxHeight: 300 }],
        [plugin.codeSyntaxHighlight, { highlighter: Prism }], plugin.colorSyntax, plugin.tableMergedCell, plugin.uml],
    });
  }
  window.benchBare.setMarkdown(text.replace(/^---\\n[\\s\\S]*?\\n---\\n/, ''));
  benchTrees.push(new WeakRef(window.benchBare.wwEditor.getModel()));`;

function report(title, { rows, alive }) {
  console.log(title);
  console.log('  steps   web PSS (MiB)   web anonymous (MiB)');
  for (const [n, mib] of rows) {
    console.log(`  ${String(n).padStart(5)}   ${mib.pss.toFixed(1).padStart(13)}   ${mib.anonymous.toFixed(1).padStart(19)}`);
  }
  const growth = (key) => {
    const [first, hundred, last] = [rows[0], rows[1] ?? rows[0], rows[rows.length - 1]].map(([, m]) => m[key]);
    return `${((last / hundred - 1) * 100).toFixed(1)} % against after 100, `
      + `${((last / first - 1) * 100).toFixed(1)} % against the first open`;
  };
  console.log(`  after ${rows[rows.length - 1][0]}: PSS ${growth('pss')}; anonymous ${growth('anonymous')}`);
  console.log(`  document trees still alive after collection: ${alive}`);
}

try {
  report(`PenRook opening ${opens} skill files in a row`, await measure(OPEN));
  report('The editor library alone: the same page after one open, then a second, bare editor given each file',
    await measure(BARE));
  report('Control: the same page after one open, making and dropping garbage instead of opening',
    await measure(GARBAGE));
} finally {
  home.remove();
}
