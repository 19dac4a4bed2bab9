// The skill checks on the editor page: the shared case table (read by the native
// tests too) gives the same rules here, where the page asks the core for them, and the messages appear under their field
// and clear again as the user types, without ever holding up a save. Also the New
// Skill dialog's checks and its refusal of an existing folder, as the page shows them.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { openEditor, startBrowser, stopBrowser } from './lib/page.mjs';

let session;
let server;
// Real skill folders: the core looks the links up on disk.
const scratch = mkdtempSync(join(tmpdir(), 'penrook-checks-'));
before(async () => ({ server, session } = await startBrowser()));
after(async () => {
  await stopBrowser({ server, session });
  rmSync(scratch, { recursive: true, force: true });
});

// A skill folder named `name` below the scratch folder, holding `files`; its SKILL.md path.
let made = 0;
function skillFolder(name, files = []) {
  const dir = join(scratch, String(++made), name);
  mkdirSync(dir, { recursive: true });
  for (const file of files) {
    mkdirSync(dirname(join(dir, file)), { recursive: true });
    writeFileSync(join(dir, file), '');
  }
  return join(dir, 'SKILL.md');
}

const CASES = JSON.parse(readFileSync(new URL('../fixtures/skill_lint/cases.json', import.meta.url), 'utf8'));
const CLEAN = '---\nname: demo-skill\ndescription: Fills in PDF forms. Use when asked to fill a form.\n---\n# Demo\n';

// Opens `text` as `path` through the page's own open path.
const open = (text, path = '/skills/demo-skill/SKILL.md') => session.execAsync(`
  window.__setCommand('read_file', { result: arguments[0] });
  await openPath(arguments[1]);`, text, path);

// The messages shown under each part of the bar once the checks have settled: the rule
// ids, after the checks have run with what the page holds now.
const shown = () => session.execAsync(`
  await runSkillChecks();
  const ids = (id) => [...document.querySelectorAll('#' + id + ' .sc-problem')].map((li) => li.dataset.rule);
  return { name: ids('sc-name'), description: ids('sc-description'), other: ids('sc-other') };`);

// Waits until the bar shows `expected` without forcing a run: the checks that typing
// schedules by themselves.
const waitShown = (expected) => session.waitFor(`
  const ids = (id) => [...document.querySelectorAll('#' + id + ' .sc-problem')].map((li) => li.dataset.rule);
  const now = { name: ids('sc-name'), description: ids('sc-description'), other: ids('sc-other') };
  return JSON.stringify(now) === arguments[0];`, { timeout: 10000 }, JSON.stringify(expected));

describe('the rules on the page', () => {
  it('give every case of the shared table the rules the native checks give', async () => {
    await openEditor(session, server, {});
    for (const c of CASES) {
      let got;
      // A folder name longer than the disk allows is checked by its path alone.
      const tooLong = c.folder !== undefined && Buffer.byteLength(c.folder) > 255;
      if (c.folder === undefined || tooLong) {
        got = await session.execAsync(`return (await window.penrook.invoke('lint_skill_text', arguments[0]))
          .map((p) => p.rule);`, { text: c.text, folder: tooLong ? join(scratch, c.folder) : null });
      } else {
        await open(c.text, skillFolder(c.folder, c.files));
        got = await session.execAsync('return (await runSkillChecks()).map((p) => p.rule);');
      }
      assert.deepEqual(got, c.rules, c.what);
    }
  });

  it('take their texts from the shared table, with values filled in and characters counted as code points', async () => {
    await openEditor(session, server, {});
    await open('---\nname: Demo\ndescription: ' + '\u00e9'.repeat(1025) + '\n---\n', skillFolder('demo'));
    const texts = await session.execAsync(`return (await runSkillChecks()).map((p) => [p.rule, p.severity, p.field, p.text]);`);
    assert.deepEqual(texts, [
      ['name-characters', 'error', 'name', 'The name may hold only lower-case letters a–z, digits and hyphens.'],
      ['name-folder', 'error', 'name', 'The name differs from the skill’s folder name, “demo”.'],
      ['description-too-long', 'error', 'description', 'The description has 1,025 characters; at most 1,024 are allowed.'],
    ]);
  });
});

describe('the details bar as the user types', () => {
  it('shows each message under its field and clears it when the field is fixed', async () => {
    await openEditor(session, server, {});
    await open(CLEAN);
    assert.deepEqual(await shown(), { name: [], description: [], other: [] });
    assert.equal(await session.exec(`return document.getElementById('sc-messages').hidden`), true);

    const name = await session.find('#fm-name');
    await session.click(name);
    await session.keys(['\uE010']); // End
    await session.type(name, '_X');
    await waitShown({ name: ['name-characters', 'name-folder'], description: [], other: [] });
    const look = await session.exec(`
      const name = document.getElementById('fm-name').getBoundingClientRect();
      const list = document.getElementById('sc-name').getBoundingClientRect();
      const item = document.querySelector('#sc-name .sc-problem');
      return { under: list.top >= name.bottom - 1, aligned: Math.abs(list.left - name.left) <= 2,
        color: getComputedStyle(item).color, invalid: document.getElementById('fm-name').getAttribute('aria-invalid') };`);
    assert.deepEqual(look, { under: true, aligned: true, color: 'rgb(185, 28, 28)', invalid: 'true' });

    await session.keys(['\uE003', '\uE003']); // Backspace twice
    await waitShown({ name: [], description: [], other: [] });
    assert.equal(await session.exec(`return document.getElementById('fm-name').hasAttribute('aria-invalid')`), false);

    // The description: emptied, then too long, then fixed; its messages sit under it.
    await session.exec(`const d = document.getElementById('fm-desc'); d.value = ''; d.dispatchEvent(new Event('input'));`);
    await waitShown({ name: [], description: ['description-missing'], other: [] });
    await session.exec(`const d = document.getElementById('fm-desc'); d.value = 'x'.repeat(1024); d.dispatchEvent(new Event('input'));`);
    await waitShown({ name: [], description: [], other: [] });
    const desc = await session.find('#fm-desc');
    await session.click(desc);
    await session.keys(['\uE010']);
    await session.type(desc, 'x');
    await waitShown({ name: [], description: ['description-too-long'], other: [] });
    assert.ok(await session.exec(`return document.getElementById('sc-description').getBoundingClientRect().left
      >= document.getElementById('fm-desc').getBoundingClientRect().left - 2`));
    await session.keys(['\uE003']);
    await waitShown({ name: [], description: [], other: [] });
  });

  it('checks the links of the body against the folder through the core, and the body length', async () => {
    await openEditor(session, server, { commands: { write_file: { result: null } } });
    const path = skillFolder('demo-skill', ['refs/kept.md']);
    await open(CLEAN, path);
    await session.exec(`editor.setMarkdown('# Demo\\n\\nSee [kept](refs/kept.md) and [gone](refs/gone.md).\\n');`);
    await waitShown({ name: [], description: [], other: ['broken-link'] });
    const asked = await session.exec(`return window.__calls.filter((c) => c.command === 'lint_skill_text').map((c) => c.args.folder).pop()`);
    assert.equal(asked, dirname(path));
    assert.equal(await session.exec(`return document.querySelector('#sc-other .sc-problem').textContent`),
      'The link to “refs/gone.md” points at a file that is not in the skill’s folder.');
    assert.equal(await session.exec(`return getComputedStyle(document.querySelector('#sc-other .sc-problem')).color`),
      'rgb(161, 98, 7)');

    // The file appears on disk; saving checks again.
    writeFileSync(join(dirname(path), 'refs', 'gone.md'), '');
    await session.execAsync(`await doSave();`);
    await waitShown({ name: [], description: [], other: [] });

    await session.exec(`editor.setMarkdown('# Demo\\n\\n' + 'line\\n\\n'.repeat(260));`);
    await waitShown({ name: [], description: [], other: ['body-too-long'] });
    await session.exec(`editor.setMarkdown('# Demo\\n');`);
    await waitShown({ name: [], description: [], other: [] });
  });

  it('warns under its field of a plain value that YAML 1.1 readers take for another type, until it is written quoted', async () => {
    await openEditor(session, server, {});
    await open('---\nname: demo-skill\ndescription: yes\n---\n# Demo\n');
    assert.deepEqual(await shown(), { name: [], description: ['description-other-type'], other: [] });
    assert.equal(await session.exec(`return getComputedStyle(document.querySelector('#sc-description .sc-problem')).color`),
      'rgb(161, 98, 7)');
    // Typed into the field, the same word is written quoted, as a save writes it.
    await session.exec(`const d = document.getElementById('fm-desc'); d.value = 'no'; d.dispatchEvent(new Event('input'));`);
    await waitShown({ name: [], description: [], other: [] });
  });

  it('asks the core once per pause in typing, and drops an answer that a newer edit overtook', async () => {
    await openEditor(session, server, {});
    await open(CLEAN);
    await shown();
    const count = () => session.exec(`return window.__calls.filter((c) => c.command === 'lint_skill_text').length`);
    const before = await count();
    await session.exec(`const n = document.getElementById('fm-name');
      for (const ch of 'abc') { n.value += ch; n.dispatchEvent(new Event('input')); }`);
    await waitShown({ name: ['name-folder'], description: [], other: [] });
    assert.equal(await count(), before + 1);

    // A slow answer to the older question comes after the newer one: it is not shown.
    await session.execAsync(`
      window.__setCommand('lint_skill_text', { hold: true });
      const first = runSkillChecks();
      window.__setCommand('lint_skill_text', undefined);
      const n = document.getElementById('fm-name');
      n.value = 'demo-skill';
      n.dispatchEvent(new Event('input'));
      await runSkillChecks();
      window.__release('lint_skill_text', { result: [{ rule: 'name-missing', severity: 'error', field: 'name', text: 'stale' }] });
      await first;`);
    assert.deepEqual(await session.exec(`return [...document.querySelectorAll('.sc-problem')].map((li) => li.textContent)`), []);
  });

  it('never holds up a save, and shows nothing for a document that is no skill', async () => {
    await openEditor(session, server, {});
    await open('---\nname: Bad Name\n---\n# Demo\n');
    assert.deepEqual(await shown(), { name: ['name-characters', 'name-folder'], description: ['description-missing'], other: [] });
    await session.execAsync(`await doSave();`);
    const writes = await session.exec(`return window.__calls.filter((c) => c.command === 'write_file').map((c) => c.args.path)`);
    assert.deepEqual(writes, ['/skills/demo-skill/SKILL.md']);

    await open('# Notes\n\nPlain [link](nowhere.md).\n', '/notes/todo.md');
    assert.deepEqual(await shown(), { name: [], description: [], other: [] });
    await session.exec(`doNew();`);
    assert.deepEqual(await shown(), { name: [], description: [], other: [] });
    // A SKILL.md without a block says so.
    await open('# Only a body\n');
    assert.deepEqual(await shown(), { name: [], description: [], other: ['no-frontmatter'] });
  });
});

describe('which open document is a skill', () => {
  it('a file called SKILL.md in any ASCII case, as the core reads the name; its folder', async () => {
    await openEditor(session, server);
    const cases = [
      // path, its skill folder
      ['/s/pdf-tools/SKILL.md', '/s/pdf-tools'],
      ['/s/pdf-tools/skill.MD', '/s/pdf-tools'],
      ['/s/a b/SKILL.md', '/s/a b'],
      ['/s/pdf-tools/SKILL.md.bak', null],
      ['/s/pdf-tools/README.md', null],
      // A Kelvin sign lower-cases to k, and dotted capital I to i with a dot: not the name.
      ['/s/x/S\u212AILL.md', null],
      ['/s/x/SK\u0130LL.md', null],
      // A backslash is a character of a file name here, not a folder's end.
      ['/s/x\\SKILL.md', null],
      ['SKILL.md', null],
      ['/SKILL.md', null],
    ];
    const got = await session.execAsync(`const names = await import('./editor/view/document_name.js');
      return arguments[0].map(([path]) => names.skillFolderOf(path));`, cases);
    assert.deepEqual(got, cases.map(([, folder]) => folder));
  });
});

describe('the New Skill dialog', () => {
  it('checks the name as it is typed and shows the refusal of an existing folder', async () => {
    await openEditor(session, server, { commands: {
      get_settings: { result: { sources: ['/home/u/skills', '/srv/team'], recent: [], show_frontmatter: true } },
      create_skill: { error: 'A folder named “pdf-filler” already exists in /home/u/skills.' },
    } });
    await session.execAsync(`await doNewSkill();`);
    const start = await session.exec(`return { shown: !document.getElementById('ns-dialog').hidden,
      parents: [...document.getElementById('ns-parent').options].map((o) => o.textContent),
      chosen: document.getElementById('ns-parent').value, create: document.getElementById('ns-create').disabled,
      focus: document.activeElement.id };`);
    assert.deepEqual(start, { shown: true, parents: ['/home/u/skills', '/srv/team', 'Other folder…'],
      chosen: '/home/u/skills', create: true, focus: 'ns-name' });

    const name = await session.find('#ns-name');
    await session.type(name, 'PDF--filler');
    const problems = () => session.exec(`return [...document.querySelectorAll('#ns-name-problems .sc-problem')].map((li) => li.dataset.rule)`);
    const problemsAre = (rules) => session.waitFor(`return JSON.stringify([...document.querySelectorAll('#ns-name-problems .sc-problem')]
      .map((li) => li.dataset.rule)) === arguments[0]`, {}, JSON.stringify(rules));
    await problemsAre(['name-characters', 'name-double-hyphen']);
    assert.deepEqual(await problems(), ['name-characters', 'name-double-hyphen']);
    await session.exec(`const n = document.getElementById('ns-name'); n.value = 'pdf-filler'; n.dispatchEvent(new Event('input'));`);
    await problemsAre([]);
    await session.type(await session.find('#ns-desc'), 'Fills PDF forms.');
    await session.waitFor(`return !document.getElementById('ns-create').disabled`);
    assert.deepEqual(await session.exec(`return [document.getElementById('ns-create').disabled, document.getElementById('ns-target').textContent]`),
      [false, 'Creates /home/u/skills/pdf-filler/SKILL.md']);

    await session.click(await session.find('#ns-create'));
    await session.waitFor(`return document.getElementById('ns-error').textContent !== ''`);
    // (A result with an "error" key would read as a WebDriver error.)
    const after = await session.exec(`return { refusal: document.getElementById('ns-error').textContent,
      shown: !document.getElementById('ns-dialog').hidden,
      call: window.__calls.filter((c) => c.command === 'create_skill').pop().args, path: currentPath };`);
    assert.deepEqual(after, { refusal: 'A folder named “pdf-filler” already exists in /home/u/skills.', shown: true,
      call: { parent: '/home/u/skills', name: 'pdf-filler', description: 'Fills PDF forms.' }, path: null });
  });
});

describe('the New Skill dialog without source folders', () => {
  it('offers a placeholder, and "Other folder…" asks for a folder through the folder dialog', async () => {
    await openEditor(session, server, { commands: { get_settings: { result: { sources: [], recent: [], show_frontmatter: true } } },
      dialog: { open: ['/picked/folder'] } });
    await session.execAsync(`await doNewSkill();`);
    const options = () => session.exec(`const s = document.getElementById('ns-parent');
      return { labels: [...s.options].map((o) => o.textContent), chosen: s.selectedOptions[0].textContent };`);
    assert.deepEqual(await options(), { labels: ['Choose a folder…', 'Other folder…'], chosen: 'Choose a folder…' });
    await session.exec(`const s = document.getElementById('ns-parent'); s.selectedIndex = s.options.length - 1;
      s.dispatchEvent(new Event('change'));`);
    await session.waitFor(`return document.getElementById('ns-parent').value === '/picked/folder'`);
    assert.deepEqual(await options(), { labels: ['Choose a folder…', '/picked/folder', 'Other folder…'], chosen: '/picked/folder' });
    assert.deepEqual(await session.exec(`return window.__dialogs.map((d) => [d.kind, d.options.directory])`), [['open', true]]);
  });
});

describe('where the New Skill folder dialog starts', () => {
  it('in the first source folder, else beside the open skill, never inside it', async () => {
    const cases = [
      // source folders, the open document, where the dialog starts
      [['/home/u/skills', '/work/more'], '/home/u/other/pdf-tools/SKILL.md', '/home/u/skills'],
      [[], '/home/u/other/pdf-tools/SKILL.md', '/home/u/other'],
      [[], '/notes/todo.md', null],
    ];
    for (const [sources, doc, start] of cases) {
      await openEditor(session, server, { commands: { get_settings: { result: { sources, recent: [], show_frontmatter: true } } },
        dialog: { open: [null] } });
      await open('# Doc\n', doc);
      await session.execAsync(`await doNewSkill();`);
      assert.deepEqual(await session.exec(`return [...document.getElementById('ns-parent').options].map((o) => o.value).slice(0, -1)`),
        sources.length ? sources : [''], doc);
      await session.exec(`const s = document.getElementById('ns-parent'); s.selectedIndex = s.options.length - 1;
        s.dispatchEvent(new Event('change'));`);
      await session.waitFor('return window.__dialogs.length === 1');
      assert.equal(await session.exec('return window.__dialogs[0].options.defaultPath ?? null'), start, doc);
    }
  });
});

describe('Export Skill as ZIP on the page', () => {
  const ERROR = { rule: 'name-folder', severity: 'error', field: 'name', text: 'The name differs from the skill’s folder name, “demo-skill”.' };

  it('warns first when the checks of the folder report errors, and stops on Cancel', async () => {
    await openEditor(session, server, { commands: { lint_skill: { result: [ERROR] } }, dialog: { save: ['/out/demo-skill.zip'] } });
    await open(CLEAN);
    await session.exec(`doExportSkillZip();`);
    await session.waitFor(`const d = document.getElementById('zx-dialog'); return !!d && !d.hidden;`);
    const warned = await session.exec(`return [document.getElementById('zx-message').textContent,
      [...document.querySelectorAll('#zx-problems .sc-problem')].map((li) => li.textContent)]`);
    assert.deepEqual(warned, ['The checks report an error in this skill.', [ERROR.text]]);
    await session.click(await session.find('#zx-cancel'));
    assert.deepEqual(await session.exec(`return [window.__dialogs.length,
      window.__calls.filter((c) => c.command === 'lint_skill' || c.command === 'export_skill_zip')]`),
    [0, [{ command: 'lint_skill', args: { dir: '/skills/demo-skill' } }]]);

    // Export Anyway goes on to the save dialog, which proposes the folder's name beside it.
    await session.exec(`doExportSkillZip();`);
    await session.waitFor(`return !document.getElementById('zx-dialog').hidden;`);
    await session.click(await session.find('#zx-go'));
    await session.waitFor(`return window.__calls.some((c) => c.command === 'export_skill_zip');`);
    assert.deepEqual(await session.exec(`return [window.__dialogs.map((d) => d.options.defaultPath),
      window.__calls.filter((c) => c.command === 'export_skill_zip').map((c) => c.args)]`),
    [['/skills/demo-skill.zip'], [{ dir: '/skills/demo-skill', path: '/out/demo-skill.zip' }]]);
  });

  it('goes straight to the save dialog for a clean skill, and does nothing for another document', async () => {
    await openEditor(session, server, { commands: { lint_skill: { result: [] } }, dialog: { save: [null] } });
    await open('# Notes\n', '/notes/todo.md');
    await session.execAsync(`await doExportSkillZip();`);
    assert.equal(await session.exec(`return window.__calls.filter((c) => c.command === 'lint_skill').length`), 0);
    await open(CLEAN);
    await session.execAsync(`await doExportSkillZip();`);
    assert.deepEqual(await session.exec(`return [window.__dialogs.length, !!document.getElementById('zx-dialog') && !document.getElementById('zx-dialog').hidden,
      window.__calls.some((c) => c.command === 'export_skill_zip')]`), [1, false, false]);
  });

  it('names the files left out because they are hard links to files outside the folder', async () => {
    await openEditor(session, server, { commands: { lint_skill: { result: [] },
      export_skill_zip: { result: { files: 2, left_out: ['demo-skill/key.txt', 'demo-skill/b/id_rsa'] } } },
    dialog: { save: ['/out/demo-skill.zip'] } });
    await open(CLEAN);
    await session.exec(`doExportSkillZip();`);
    await session.waitFor(`const d = document.getElementById('zx-dialog'); return !!d && !d.hidden;`);
    assert.deepEqual(await session.exec(`return [document.getElementById('zx-message').textContent,
      [...document.querySelectorAll('#zx-problems .sc-problem')].map((li) => li.textContent),
      document.getElementById('zx-go').hidden]`),
    ['The archive was written without 2 files that are hard links to a file outside the skill folder:',
      ['demo-skill/key.txt', 'demo-skill/b/id_rsa'], true]);
  });
});

describe('Export Skill as ZIP with unsaved changes', () => {
  // The question's answer by its button, and what the page did then: the calls of
  // write_file and export_skill_zip and the message bar.
  async function exportAnswering(button) {
    await openEditor(session, server, {
      commands: { lint_skill: { result: [] }, write_file: { result: null }, export_skill_zip: { result: null } },
      dialog: { save: ['/out/demo-skill.zip'] },
    });
    await open(CLEAN);
    await session.exec(`const name = document.getElementById('fm-name');
      name.value = 'demo-skill2'; name.dispatchEvent(new InputEvent('input', { bubbles: true }));`);
    await session.exec('window.__exported = doExportSkillZip();');
    await session.waitFor('return !document.getElementById("question").hidden');
    const asked = await session.exec(`return [document.getElementById('question-text').textContent,
      [...document.querySelectorAll('#question-actions button')].map((b) => b.textContent),
      document.activeElement.id]`);
    await session.click(await session.find('#' + button));
    await session.execAsync('await window.__exported;');
    return {
      asked,
      ...await session.exec(`return {
        written: window.__calls.filter((c) => c.command === 'write_file').map((c) => c.args.contents.split('\\n')[1]),
        exported: window.__calls.filter((c) => c.command === 'export_skill_zip').length,
        message: document.getElementById('message-bar').hidden ? '' : document.getElementById('message-text').textContent,
        dirty,
      }`),
    };
  }

  it('offers Save and Export, Export Saved Version and Cancel, and names the archive it wrote', async () => {
    const cases = [
      // button, lines written, archives written, message, dirty after
      ['zx-unsaved-save', ['name: demo-skill2'], 1, 'Exported demo-skill.zip', false],
      ['zx-unsaved-saved', [], 1, 'Exported demo-skill.zip', true],
      ['zx-unsaved-cancel', [], 0, '', true],
    ];
    for (const [button, written, exported, message, dirty] of cases) {
      const seen = await exportAnswering(button);
      assert.deepEqual(seen.asked, ['\u201CSKILL.md\u201D in demo-skill has unsaved changes. The archive holds the files as saved.',
        ['Cancel', 'Export Saved Version', 'Save and Export'], 'zx-unsaved-save'], button);
      assert.deepEqual([seen.written, seen.exported, seen.message, seen.dirty], [written, exported, message, dirty], button);
    }
  });
});

describe('figures of the text as it will be saved', () => {
  // Blocks the editor would write otherwise than their source: other list markers,
  // emphasis markers, padded tables, hard breaks, escapes. Repeated past the body's
  // line limit, so that the check names the count.
  const unit = (i) => [
    `## Part ${i}`, '', `Intro ${i} with __strong__ and *soft* text and a hard  `, 'break in it.', '',
    '* first item', '* second item', '  continued', '', '| a | b |', '|---|:-:|', `| ${i} | x |`, '',
    `1) step ${i}`, '2) next step', '', 'Some \\* escaped and snake_case_words here.', ''].join('\n');
  const BODY = `\n${Array.from({ length: 32 }, (_, i) => unit(i)).join('\n')}`;
  const SKILL = `---\nname: demo-skill\ndescription: Long skill.\n---\n${BODY}`;

  const EDITS = [
    ['paragraph', '.ProseMirror > p'],
    ['list item', '.ProseMirror li p'],
    ['table cell', '.ProseMirror td'],
    ['heading', '.ProseMirror h2'],
  ];
  for (const [what, selector] of EDITS) {
    it(`after typing in a ${what} of the rich tab, the checks and the word count read what Save writes`, async () => {
      await openEditor(session, server, { commands: { write_file: { result: null } } });
      await open(SKILL);
      await session.waitFor('return !rooms.sourceKeeping.preparationPending()', { timeout: 20000 });
      await session.exec(`
        const view = editor.wwEditor.view;
        const target = document.querySelectorAll('#editor .toastui-editor-ww-container ' + arguments[0])[3];
        let at = view.posAtDOM(target, target.childNodes.length);
        for (const ch of ' typed words here') view.dispatch(view.state.tr.insertText(ch, at++));`, selector);
      const figures = () => session.exec(`
        const rule = document.querySelector('#sc-other [data-rule="body-too-long"]');
        return { lines: rule && rule.textContent, words: document.querySelector('.wordcount-toolbar-item').textContent };`);
      await session.waitFor(`return dirty && !(await import('./editor/state/document_text.js')).textWorkPending()`,
        { timeout: 20000 });
      const shown = await figures();
      await session.execAsync('await doSave()');
      const expected = await session.execAsync(`
        const saved = window.__calls.filter((c) => c.command === 'write_file').at(-1).args.contents;
        const read = await window.penrook.invoke('frontmatter_read', { text: saved });
        const body = saved.slice(read.block_text.length);
        const rule = (await window.penrook.invoke('lint_skill_text', { text: saved })).find((p) => p.rule === 'body-too-long');
        const n = countWords(body);
        return { lines: rule && rule.text, words: n + (n === 1 ? ' word' : ' words'), typed: saved.includes('typed words here') };`);
      assert.ok(expected.typed, 'the edit is saved');
      assert.ok(expected.lines, 'the saved body is over the limit');
      assert.deepEqual(shown, { lines: expected.lines, words: expected.words });
    });
  }
});
