// The editor's skill checks of a 150 KB skill through the page: from the page's
// question (runSkillChecks, the open document composed with its bar's fields) to the
// core's problems shown under the bar, against the same round trip of the smallest
// question (frontmatter_read of an empty text), which is the transport alone. The test
// bridge stands in for the native part and hands the question to the core's rules
// server (tests/web/lib/rules_core.mjs), as the page tests do.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/check_answer_bench.mjs [KB] [rounds]
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
process.env.PENROOK_ROOT ??= root;
const { openEditor, startBrowser, stopBrowser } = await import('../tests/web/lib/page.mjs');

const kb = Number(process.argv[2] || 150);
const rounds = Number(process.argv[3] || 21);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

const dir = join(root, 'tests', 'web', 'fixtures', 'source_keeping');
const bodies = ['code-review.md', 'release-notes.md']
  .map((f) => readFileSync(join(dir, f), 'utf8').split('\n---\n').slice(1).join('\n---\n'));
let body = '';
for (let i = 0; body.length < kb * 1024; i++) body += bodies[i % bodies.length].replaceAll('# ', `# ${i} `) + '\n';
const text = `---\nname: big-skill\ndescription: A large skill. Use when measuring.\n---\n${body}`;

const { server, session } = await startBrowser();
try {
  await openEditor(session, server, {});
  await session.execAsync(`window.__setCommand('read_file', { result: arguments[0] });
    await openPath('/skills/big-skill/SKILL.md');`, text);
  const times = await session.execAsync(`
    const [rounds] = arguments;
    const check = [];
    const transport = [];
    for (let i = 0; i < rounds; i++) {
      let t = performance.now();
      await runSkillChecks();
      check.push(performance.now() - t);
      t = performance.now();
      await window.penrook.invoke('frontmatter_read', { text: '' });
      transport.push(performance.now() - t);
    }
    return { check, transport, problems: (await runSkillChecks()).map((p) => p.rule) };`, rounds);
  console.log(`a ${(text.length / 1024).toFixed(0)} KB skill, ${rounds} rounds; problems: ${times.problems.join(', ') || 'none'}`);
  console.log(`${'ms, median (max)'.padEnd(52)}${'PenRook'.padStart(16)}${'transport alone'.padStart(18)}`);
  const cell = (xs) => `${median(xs).toFixed(1)} (${Math.max(...xs).toFixed(1)})`;
  console.log(`${'question to the problems shown'.padEnd(52)}${cell(times.check).padStart(16)}${cell(times.transport).padStart(18)}`);
} finally {
  await stopBrowser({ server, session });
}
