// Start-up time and memory of PenRook against the engine's own MiniBrowser loading
// the same editor page from the same files, measured in one run.
//
//   xvfb-run -a node bench/startup_bench.mjs [build/penrook] [rounds]
//
// Ready means the editor page's script has run and set the document title
// ("Untitled — PenRook"), which both programs show as the X window's name. Memory is
// the proportional set size (PSS) of the program and every process it started (web
// and network processes), read once the page is ready.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const root = resolve(new URL('..', import.meta.url).pathname);
const binary = resolve(process.argv[2] || join(root, 'build', 'penrook'));
const rounds = Number(process.argv[3] || 5);
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const READY_TITLE = 'Untitled — PenRook';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function children(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch {}
  }
  return out;
}

function tree(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...children(all[i]));
  return all;
}

function pssKiB(pid) {
  try {
    const m = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

function titled(name) {
  try {
    execFileSync('xdotool', ['search', '--name', `^${name}$`], { stdio: 'pipe' });
    return true;
  } catch {
    return false;
  }
}

async function measure(cmd, args, env) {
  const start = process.hrtime.bigint();
  const child = spawn(cmd, args, { stdio: 'ignore', env: { ...process.env, ...env } });
  const deadline = Date.now() + 120000;
  while (!titled(READY_TITLE)) {
    if (Date.now() > deadline) throw new Error(`${cmd} never became ready`);
    await sleep(10);
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  await sleep(1000);  // let the page settle before reading memory
  const kib = tree(child.pid).reduce((sum, p) => sum + pssKiB(p), 0);
  for (const p of tree(child.pid).reverse()) try { process.kill(p, 'SIGKILL'); } catch {}
  await new Promise((r) => child.once('exit', r));
  await sleep(300);
  return { ms, mib: kib / 1024 };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const home = mkdtempSync(join(tmpdir(), 'penrook-bench-'));
mkdirSync(join(home, '.config'));
const env = { HOME: home, XDG_CONFIG_HOME: join(home, '.config'), WEBKIT_DISABLE_DMABUF_RENDERER: '1' };
const page = pathToFileURL(join(root, 'web', 'index.html')).href;
const ours = [];
const peer = [];
try {
  for (let i = 0; i < rounds; i++) {
    ours.push(await measure(binary, [], env));
    peer.push(await measure(MINIBROWSER, [page], env));
  }
} finally {
  // The desktop's document portal may have mounted itself below the home folder.
  try { execFileSync('fusermount', ['-u', join(home, '.cache', 'doc')], { stdio: 'ignore' }); } catch {}
  try { rmSync(home, { recursive: true, force: true }); } catch {}
}

const row = (name, xs) => {
  const ms = median(xs.map((x) => x.ms));
  const mib = median(xs.map((x) => x.mib));
  return { name, ms, mib };
};
const a = row('PenRook', ours);
const b = row('MiniBrowser (same page, same files)', peer);
console.log(`start-up to a ready editor page, median of ${rounds} rounds`);
console.log(`  ${a.name.padEnd(38)} ${a.ms.toFixed(0).padStart(6)} ms  ${a.mib.toFixed(1).padStart(7)} MiB PSS`);
console.log(`  ${b.name.padEnd(38)} ${b.ms.toFixed(0).padStart(6)} ms  ${b.mib.toFixed(1).padStart(7)} MiB PSS`);
console.log(`  ratio (PenRook / MiniBrowser)          ${(a.ms / b.ms).toFixed(2).padStart(6)} ×   ${(a.mib / b.mib).toFixed(2).padStart(5)} ×`);
