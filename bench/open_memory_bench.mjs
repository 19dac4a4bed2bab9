// The web process's memory over a long run of opened documents: PenRook opens
// generated skill files one after another (no edits) and the web process's
// proportional set size (PSS) is printed after the first open, after 100 and after
// the last. The first figure is the peer: the same page with one document open.
//
//   xvfb-run -a node bench/open_memory_bench.mjs build/penrook [opens]
//
// KIND=plain, KIND=code, KIND=table or KIND=list opens files of only that kind of block, to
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
const pssKiB = (pid) => Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]);

// Skill files of a few kinds: lists, a table, code and a chart block.
function skillText(i) {
  if (process.env.KIND === 'code') return `# Skill ${i}\n\n\`\`\`js\nconsole.log(${i});\n\`\`\`\n`;
  if (process.env.KIND === 'table') return `# Skill ${i}\n\n| key | value |\n|-----|-------|\n| n | ${i} |\n`;
  if (process.env.KIND === 'list') return `# Skill ${i}\n\n* First ${i}\n    * detail\n* Second\n`;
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

const { session, program } = await launchProgram({ home });
try {
  // The web processes as they are at each measurement (the engine may swap one).
  const webProcesses = () => descendants(program.pid).filter((pid) => {
    try { return commOf(pid).startsWith('WebKitWebProces'); } catch { return false; }
  });
  const webPss = async () => {
    await sleep(2000); // let the engine's own timers run (collection, caches)
    let kib = 0;
    for (const pid of webProcesses()) {
      try { kib += pssKiB(pid); } catch { /* ended meanwhile */ }
    }
    return kib / 1024;
  };
  const rows = [];
  for (let i = 0; i < files.length; i++) {
    await session.execAsync('await openPath(arguments[0]);', files[i]);
    if (i === 0 || i === 99 || i === files.length - 1) rows.push([i + 1, await webPss()]);
  }
  console.log(`web processes: ${webProcesses().length}`);
  console.log('opens   web PSS (MiB)');
  for (const [n, mib] of rows) console.log(`${String(n).padStart(5)}   ${mib.toFixed(1).padStart(13)}`);
  const [, first] = rows[0];
  const [, hundred] = rows[1] ?? rows[0];
  const [, last] = rows[rows.length - 1];
  console.log(`after ${opens} against after 100: ${((last / hundred - 1) * 100).toFixed(1)} %; `
    + `against the first open: ${((last / first - 1) * 100).toFixed(1)} %`);
} finally {
  await program.quit().catch(() => {});
  await session.close().catch(() => {});
  home.remove();
}
