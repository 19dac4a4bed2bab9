// Files far larger than any skill, generated here: a frontmatter of 100,000 keys opens
// in seconds with its block refused as too large; a body past the rich tab's limit opens
// in the Markdown tab with a message and the rich tab stays closed to it; a 50 MB file
// is refused with a message and the open document stays as it was. The web process
// stays under 1 GB throughout.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchProgram, makeHome, until } from './lib/app.mjs';

function descendants(pid) {
  let listed = '';
  try {
    listed = execFileSync('ps', ['-o', 'pid=', '--ppid', String(pid)], { encoding: 'utf8' });
  } catch {
    return [];
  }
  return listed.split('\n').map(Number).filter(Boolean).flatMap((child) => [child, ...descendants(child)]);
}

// The proportional set size of the program's largest web process, in MiB (a spare one
// may come and go meanwhile).
function webProcessMiB(pid) {
  const sizes = descendants(pid).flatMap((p) => {
    try {
      if (!readFileSync(`/proc/${p}/comm`, 'utf8').startsWith('WebKitWebProces')) return [];
      return [Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'))[1]) / 1024];
    } catch {
      return [];
    }
  });
  assert.ok(sizes.length > 0, 'a web process');
  return Math.max(...sizes);
}

const messageBar = (session) => session.exec(`
  const bar = document.getElementById('message-bar');
  return bar.hidden ? null : document.getElementById('message-text').textContent;`);

describe('files far larger than a skill', () => {
  let home;
  let session;
  let program;
  before(async () => {
    home = makeHome();
    ({ session, program } = await launchProgram({ home }));
  });
  after(async () => {
    await program.quit().catch(() => {});
    await session.close();
    home.remove();
  });

  // Opens `path` through the page and resolves once the open has ended, however it ended.
  async function openAndWait(path) {
    const started = Date.now();
    await session.exec('window.__opened = false; openPath(arguments[0]).finally(() => { window.__opened = true; });', path);
    await session.waitFor('return window.__opened === true', { timeout: 60000, interval: 50 });
    return Date.now() - started;
  }

  test('a frontmatter of 100,000 keys opens in seconds, its block refused as too large', async () => {
    let keys = '';
    for (let i = 0; i < 100000; i++) keys += `key${i}: v\n`;
    const path = join(home.home, 'many-keys', 'SKILL.md');
    execFileSync('mkdir', ['-p', join(home.home, 'many-keys')]);
    writeFileSync(path, `---\nname: many-keys\ndescription: A block of many keys.\n${keys}---\n\n# Body\n\nStill here.\n`);
    const ms = await openAndWait(path);
    const shown = await session.exec(`return { path: currentPath, markdown: editor.isMarkdownMode(),
      body: editor.getMarkdown(), name: document.getElementById('fm-name').value,
      warning: document.getElementById('fm-warning').textContent }`);
    console.log(`  100,000 keys (${(readFileSync(path).length / 1e6).toFixed(2)} MB): opened in ${ms} ms, web process ${webProcessMiB(program.pid).toFixed(0)} MiB`);
    assert.equal(shown.path, path);
    assert.equal(shown.markdown, false, 'the body is small: the rich tab');
    assert.match(shown.body, /Still here\./);
    assert.equal(shown.name, 'many-keys', 'the line rule still gives the values');
    assert.match(shown.warning, /^Frontmatter is not valid YAML \(line \d+\): too large$/);
    assert.ok(ms < 20000, `opened within seconds (${ms} ms)`);
    assert.ok(webProcessMiB(program.pid) < 1024);
  });

  test('a body past the rich tab\'s limit opens in the Markdown tab, which it keeps', async () => {
    const path = join(home.home, 'long.md');
    let text = '# Long\n\n';
    while (text.length < 1_300_000) text += 'A paragraph of plain words that goes on for a while, as notes do.\n\n';
    writeFileSync(path, text);
    const ms = await openAndWait(path);
    console.log(`  1.3 MB body: opened in ${ms} ms, web process ${webProcessMiB(program.pid).toFixed(0)} MiB`);
    assert.equal(await session.exec('return currentPath'), path);
    assert.equal(await session.exec('return editor.isMarkdownMode()'), true);
    assert.equal(await messageBar(session),
      '\u201Clong.md\u201D is large (1.3 MB): it opens in the Markdown tab, which stays quick with it.');
    await session.exec('document.getElementById("mode-wysiwyg").click()');
    assert.equal(await session.exec('return editor.isMarkdownMode()'), true);
    assert.equal(await messageBar(session),
      'The document is too large for the rich tab (1.3 MB); it stays in the Markdown tab.');
    assert.ok(webProcessMiB(program.pid) < 1024);
  });

  test('a 50 MB file is refused from its size and the open document stays as it is', async () => {
    const small = join(home.home, 'small.md');
    writeFileSync(small, '# Small\n\nThe document in hand.\n');
    await openAndWait(small);
    const big = join(home.home, 'big.md');
    writeFileSync(big, 'x'.repeat(1000).concat('\n').repeat(50_000));
    const ms = await openAndWait(big);
    console.log(`  50 MB: refused in ${ms} ms, web process ${webProcessMiB(program.pid).toFixed(0)} MiB`);
    assert.equal(await messageBar(session), '\u201Cbig.md\u201D is too large to edit here (50 MB).');
    assert.deepEqual(await session.exec('return [currentPath, dirty, editor.getMarkdown().trim()]'),
      [small, false, '# Small\n\nThe document in hand.']);
    assert.ok(ms < 5000, `refused at once (${ms} ms)`);
    assert.ok(webProcessMiB(program.pid) < 1024);
  });
});
