// What a screen reader hears: the accessible names of the details bar's fields and of
// a skill card's buttons, read from the accessibility bus (AT-SPI) as assistive
// technology reads them, not from the page's own DOM.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { invoke, launchProgram, makeHome, switchToPage, until } from './lib/app.mjs';
import { editorWindow, keys, requireAtspi, xWindows } from './lib/desktop.mjs';

const SCRIPT = join(dirname(fileURLToPath(import.meta.url)), 'lib', 'atspi_names.py');
const run = promisify(execFile);

// [role, name] of every control in the page of the window titled `title`.
async function controls(pid, title) {
  try {
    const { stdout } = await run('/usr/bin/python3', [SCRIPT, 'controls', '--pid', String(pid), '--window', title],
      { timeout: 90000 });
    return JSON.parse(stdout);
  } catch (e) {
    throw new Error(`atspi_names.py failed for "${title}": ${e.stdout || ''}${e.stderr || e.message}`);
  }
}

describe('names on the accessibility bus', () => {
  let home;
  let session;
  let program;
  let source;

  before(async () => {
    requireAtspi();
    home = makeHome();
    source = join(home.home, 'skills');
    const dir = join(source, 'pdf-tools');
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, 'SKILL.md'), '---\nname: pdf-tools\ndescription: Reads and fills PDF forms.\n---\n\n# PDF tools\n');
    ({ session, program } = await launchProgram({ home, args: [join(dir, 'SKILL.md')] }));
    await session.waitFor('return document.getElementById("fm-name").value === "pdf-tools"', { timeout: 30000 });
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  test('the details bar\'s fields read as "Name" and "Description"', async () => {
    const win = await editorWindow({ program, title: 'SKILL.md — PenRook' });
    const fields = (await controls(program.pid, win.name)).filter(([role]) => role === 'entry' || role === 'text');
    const names = fields.map(([, name]) => name);
    assert.ok(names.includes('Name') && names.includes('Description'), JSON.stringify(fields));
  });

  test('a skill card\'s buttons name their skill', async () => {
    assert.deepEqual(await invoke(session, 'set_settings', { settings: { sources: [source], recent: [], show_frontmatter: true } }),
      { ok: null });
    await keys(await editorWindow({ program, title: 'SKILL.md — PenRook' }), 'ctrl+comma');
    await until(() => xWindows().find((w) => w.name === 'PenRook Settings'), { timeout: 30000, what: 'the settings window' });
    await switchToPage(session, 'settings.html', '!!document.querySelector("#sources .source")');
    await session.click(await session.find('#search'));
    await session.waitFor('return !!document.querySelector("#skills .skill .actions .btn")', { timeout: 30000 });
    const buttons = (await controls(program.pid, 'PenRook Settings')).filter(([role]) => role === 'push button').map(([, n]) => n);
    for (const name of ['Install pdf-tools', 'Open pdf-tools', 'Show in Files: pdf-tools', 'Search', '+ Add folder…']) {
      assert.ok(buttons.includes(name), `${name} among ${JSON.stringify(buttons)}`);
    }
  });
});
