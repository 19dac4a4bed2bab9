// The web process's memory over a long run of opened documents: PenRook opens
// generated skill files one after another (no edits), and the web process's
// proportional set size (PSS) and anonymous memory are printed after the first open,
// after 100 and after the last. Beside it, in the same run:
// - the editor library alone: the same page after one open, then a bare second editor
//   (same build and plugins, nothing of PenRook's) given each file by setMarkdown;
// - a control: the same page after one open, making and dropping about as much garbage
//   per step as an open, so that the engine's own heap growth under allocation shows.
// Every figure is read after the engine's full garbage collection, asked for through its
// remote inspector, so that it counts what the page still holds rather than garbage
// that the collector had not reached yet (without it, one run's figure after 100
// opens differed from the next run's by up to 8 %). Each run ends by counting the
// opened documents' trees that the page still holds.
//
//   xvfb-run -a node bench/open_memory_bench.mjs build/penrook [opens]
//
// EVERY=n also prints the figures after every n steps.
// KIND=frontmatter, KIND=plain, KIND=code, KIND=table or KIND=list opens files of only that kind of block, to
// find which kind of block an open leaves behind.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

// Node before 22 has its WebSocket behind a flag: run again with it.
if (typeof WebSocket === 'undefined') {
  const again = spawnSync(process.execPath, ['--experimental-websocket', ...process.argv.slice(1)], { stdio: 'inherit' });
  process.exit(again.status ?? 1);
}

const root = resolve(new URL('..', import.meta.url).pathname);
const binary = resolve(process.argv[2] || join(root, 'build', 'penrook'));
const opens = Number(process.argv[3] || 500);
const { makeHome, sleep } = await import('../tests/app/lib/app.mjs');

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

async function freePort() {
  const server = createServer();
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

// The engine's remote inspector, attached to the editor page, for full collections.
async function attachInspector(port) {
  let socketPath = null;
  for (let tries = 0; !socketPath; tries++) {
    if (tries === 60) throw new Error(`no editor page on the inspector at port ${port}`);
    await sleep(500);
    try {
      const listing = await (await fetch(`http://127.0.0.1:${port}/`)).text();
      socketPath = /index\.html<\/div>[\s\S]*?(\/socket\/\d+\/\d+\/WebPage)/.exec(listing)?.[1] ?? null;
    } catch { /* not listening yet */ }
  }
  const socket = new WebSocket(`ws://127.0.0.1:${port}${socketPath}`);
  const answers = new Map();
  let target = null;
  let nextId = 1;
  socket.onmessage = ({ data }) => {
    const message = JSON.parse(data);
    if (message.method === 'Target.targetCreated') target = message.params.targetInfo.targetId;
    if (message.method !== 'Target.dispatchMessageFromTarget') return;
    const inner = JSON.parse(message.params.message);
    answers.get(inner.id)?.(inner);
    answers.delete(inner.id);
  };
  await new Promise((opened, failed) => { socket.onopen = opened; socket.onerror = failed; });
  while (!target) await sleep(50);
  const send = (method, params = {}) => new Promise((answered) => {
    const id = nextId++;
    answers.set(id, answered);
    socket.send(JSON.stringify({
      id, method: 'Target.sendMessageToTarget',
      params: { targetId: target, message: JSON.stringify({ id, method, params }) },
    }));
  });
  return {
    // The value of a script expression in the page, once its promise settled.
    async evaluate(expression) {
      const { result, error } = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
      if (error || result.wasThrown) throw new Error(`${expression}: ${JSON.stringify(error || result.result)}`);
      return result.result.value;
    },
    // Two full collections: the first one's finalisers may free more.
    async collect() {
      await send('Heap.gc');
      await sleep(500);
      await send('Heap.gc');
    },
    close: () => socket.close(),
  };
}

// Opens the files one after another in a fresh program, running `step` (the body of an
// async function of the file's path) after each open but the first, and gives the
// memory after the first open, after 100 and after the last. The program is driven
// through the inspector alone: the engine serves either it or WebDriver. Each step is
// the same script, so that the engine's cache of compiled scripts does not grow with
// the steps.
async function measure(step) {
  const port = await freePort();
  const program = spawn(binary, [], {
    stdio: 'ignore',
    env: {
      ...process.env, HOME: home.home, XDG_CONFIG_HOME: home.config, WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`,
    },
  });
  const ended = new Promise((done) => program.once('exit', done));
  let inspector = null;
  try {
    inspector = await attachInspector(port);
    for (let tries = 0; !(await inspector.evaluate(READY)); tries++) {
      if (tries === 120) throw new Error('the editor page never became ready');
      await sleep(500);
    }
    // The web processes as they are at each measurement (the engine may swap one).
    const webProcesses = () => descendants(program.pid).filter((pid) => {
      try { return commOf(pid).startsWith('WebKitWebProces'); } catch { return false; }
    });
    const webMemory = async () => {
      await inspector.collect();
      await sleep(2000); // let the engine's own timers run (freeing, caches)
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
    await inspector.evaluate(`window.benchFiles = ${JSON.stringify(files)};
      window.benchTrees = [];
      window.benchOpen = async (path) => { ${OPEN} };
      window.benchStep = async (path) => { ${step} };
      window.benchIndex = 0;
      window.benchNext = () => (benchIndex === 0 ? benchOpen : benchStep)(benchFiles[benchIndex++]);`);
    const rows = [];
    for (let i = 0; i < files.length; i++) {
      await inspector.evaluate('benchNext()');
      if (process.env.EVERY && (i + 1) % Number(process.env.EVERY) === 0) {
        console.log(i + 1, JSON.stringify(await webMemory()));
      }
      if (i === 0 || i === 99 || i === files.length - 1) rows.push([i + 1, await webMemory()]);
    }
    await inspector.collect();
    const alive = await inspector.evaluate('benchTrees.filter((tree) => tree.deref()).length');
    return { rows, alive };
  } finally {
    inspector?.close();
    program.kill();
    await ended;
  }
}

const READY = 'typeof editor !== "undefined" && !!document.querySelector(".toastui-editor-defaultUI")';

// Each open remembers its document tree weakly, to count the trees the page still holds.
const OPEN = 'await openPath(path); benchTrees.push(new WeakRef(editor.wwEditor.getModel()));';
// The control: the same page after its first open makes and drops about as many
// short-lived objects per step as an open does, and opens nothing more.
const GARBAGE = `const made = [];
  for (let j = 0; j < 30000; j++) made.push({ j, text: 'x' + j, list: [j] });
  window.benchMade = made.length;`;

// The peer: the editor library alone, as a second editor made in the same page with
// the same build and plugins and nothing of PenRook's attached, given each file's body
// by its own setMarkdown.
const BARE = `const text = await window.penrook.invoke('read_file', { path });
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
