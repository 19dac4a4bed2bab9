// The skill author's tools in the running program: File → New Skill… (Ctrl+Shift+N)
// through its dialog creates the folder and SKILL.md and opens it with a clean check,
// and refuses a folder that exists; File → Export Skill as ZIP… through the real save
// dialog writes an archive that unzip and Python's zipfile read, holding exactly the
// skill folder's files under its name, without litter or a link out of the folder.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchProgram, makeHome, until } from './lib/app.mjs';
import { choose, editorWindow, keys, requireAtspi, requireTool, waitTitle } from './lib/desktop.mjs';

describe('the skill author\'s tools in the running program', () => {
  let home;
  let root;
  let session;
  let program;
  let win;

  before(async () => {
    home = makeHome();
    root = join(home.home, 'skills');
    mkdirSync(root);
    mkdirSync(join(home.config, 'app.penrook.PenRook'), { recursive: true });
    writeFileSync(home.settingsFile, JSON.stringify({ sources: [root], recent: [], show_frontmatter: true }));
    requireAtspi();
    requireTool('unzip', ['-v'], 'unzip');
    requireTool('python3', ['--version'], 'python3');
    ({ session, program } = await launchProgram({ home, cwd: home.home }));
    win = await editorWindow({ program });
  });
  after(async () => {
    try {
      if (program) await program.quit(win);
    } finally {
      await session?.close();
      home?.remove();
    }
  });

  // Ctrl+Shift+N in the editor window; resolves once the dialog shows with its folders.
  async function openNewSkill() {
    await keys(win, 'ctrl+shift+n');
    await session.waitFor(`const d = document.getElementById('ns-dialog');
      return !!d && !d.hidden && document.getElementById('ns-parent').value !== '';`, { timeout: 20000 });
  }

  async function fillAndCreate(name, description) {
    const nameField = await session.find('#ns-name');
    await session.type(nameField, name);
    await session.type(await session.find('#ns-desc'), description);
    await session.click(await session.find('#ns-create'));
  }

  test('New Skill creates the folder and its SKILL.md and opens it, clean', async () => {
    await openNewSkill();
    assert.equal(await session.exec(`return document.getElementById('ns-parent').value`), root);
    await fillAndCreate('pdf-filler', 'Fills in PDF forms. Use when the user asks to fill a form.');
    const file = join(root, 'pdf-filler', 'SKILL.md');
    await waitTitle(win, 'SKILL.md — PenRook');
    await session.waitFor(`return currentPath === arguments[0]`, { timeout: 20000 }, file);
    const text = readFileSync(file, 'utf8');
    assert.match(text, /^---\nname: pdf-filler\ndescription: Fills in PDF forms\. Use when the user asks to fill a form\.\n---\n\n# Pdf Filler\n/);
    const state = await session.execAsync(`const problems = (await runSkillChecks()).map((p) => p.rule);
      return { dialog: document.getElementById('ns-dialog').hidden,
      name: document.getElementById('fm-name').value, dirty, problems,
      shown: document.querySelectorAll('#sc-messages .sc-problem').length };`);
    assert.deepEqual(state, { dialog: true, name: 'pdf-filler', dirty: false, problems: [], shown: 0 });
    // The native checks of the folder agree.
    assert.deepEqual(await session.execAsync(`return await window.penrook.invoke('lint_skill', { dir: arguments[0] })`,
      join(root, 'pdf-filler')), []);
  });

  test('New Skill refuses a folder that exists and leaves it untouched', async () => {
    const file = join(root, 'pdf-filler', 'SKILL.md');
    const before = readFileSync(file, 'utf8');
    const mtime = statSync(file).mtimeMs;
    await openNewSkill();
    await fillAndCreate('pdf-filler', 'Another one.');
    await session.waitFor(`return document.getElementById('ns-error').textContent !== ''`, { timeout: 20000 });
    assert.deepEqual(await session.exec(`return [document.getElementById('ns-error').textContent,
      document.getElementById('ns-dialog').hidden]`), [`A folder named “pdf-filler” already exists in ${root}.`, false]);
    assert.equal(readFileSync(file, 'utf8'), before);
    assert.equal(statSync(file).mtimeMs, mtime);
    await session.click(await session.find('#ns-cancel'));
    assert.equal(await session.exec(`return document.getElementById('ns-dialog').hidden`), true);
  });

  test('Export Skill as ZIP writes the folder\'s files under its name, without litter or a link out', async () => {
    const skill = join(root, 'pdf-filler');
    mkdirSync(join(skill, 'references'));
    mkdirSync(join(skill, 'scripts'));
    mkdirSync(join(skill, '.git'));
    writeFileSync(join(skill, 'references', 'FORMS.md'), '# Forms\n');
    writeFileSync(join(skill, 'scripts', 'fill.py'), 'print("fill")\n');
    writeFileSync(join(skill, '.git', 'HEAD'), 'ref: refs/heads/main\n');
    writeFileSync(join(skill, '.DS_Store'), 'x');
    writeFileSync(join(skill, 'SKILL.md~'), 'backup');
    writeFileSync(join(home.home, 'secret.txt'), 'not for sharing\n');
    symlinkSync(join(home.home, 'secret.txt'), join(skill, 'secret.txt'));
    // The dialog proposes the folder's name beside the folder; Return takes it.
    const zip = join(root, 'pdf-filler.zip');

    await choose(program.pid, 'File', 'Export Skill as ZIP…');
    await program.answerDialog('Save');
    await until(() => existsSync(zip), { timeout: 30000, what: 'the archive' });

    execFileSync('unzip', ['-t', zip], { stdio: 'pipe' });
    const names = JSON.parse(execFileSync('python3', ['-c', `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    print(json.dumps(sorted(z.namelist())))`, zip], { encoding: 'utf8' }));
    assert.deepEqual(names.filter((n) => !n.endsWith('/')), [
      'pdf-filler/SKILL.md', 'pdf-filler/references/FORMS.md', 'pdf-filler/scripts/fill.py',
    ]);
    assert.deepEqual(names.filter((n) => n.endsWith('/')), ['pdf-filler/', 'pdf-filler/references/', 'pdf-filler/scripts/']);
    const inside = execFileSync('unzip', ['-p', zip, 'pdf-filler/SKILL.md'], { encoding: 'utf8' });
    assert.equal(inside, readFileSync(join(skill, 'SKILL.md'), 'utf8'));
  });
});
