// The settings page in the real engine: source folders, the skill catalogue,
// install and remove, and the page on its own without the bridge.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { runSettled, startBrowser, stopBrowser } from './lib/page.mjs';

let server;
let s;
before(async () => ({ server, session: s } = await startBrowser()));
after(() => stopBrowser({ server, session: s }));

// What the page shows, in a form that compares well. A disabled button reads "[label]".
const VIEW = `
  const all = (sel, root = document) => Array.from(root.querySelectorAll(sel));
  const label = (b) => (b.disabled ? '[' + b.textContent + ']' : b.textContent);
  return {
    sources: all('#sources .source .path').map((e) => e.textContent),
    sourcesNote: all('#sources .empty').map((e) => e.textContent).join('|'),
    skills: all('#skills .skill').map((c) => ({
      name: c.querySelector('.name').textContent,
      desc: c.querySelector('.desc').textContent,
      dir: c.querySelector('.dir').textContent,
      actions: all('.actions button', c).map(label),
      held: (c.querySelector('.held') || {}).textContent || '',
      msg: (c.querySelector('.msg') || {}).textContent || '',
    })),
    count: document.getElementById('count').textContent,
    installed: all('#installed .entry').map((e) => [e.querySelector('.name').textContent, e.querySelector('.kind').textContent,
      e.querySelector('.path').textContent, all('button', e).map(label).join()]),
    skillsNote: all('#skills > .empty').map((e) => e.textContent).join('|'),
    status: document.getElementById('status').textContent,
  };`;

const view = () => s.exec(VIEW);
// The stored dark or light look, read at load to follow the editor's, is left out.
const calls = () => s.exec(`return window.__calls.filter((c) => c.command !== 'get_ui_state');`);
// The skills folders are read at load and after every change; these leave those reads out.
const FOLDER_READS = ['list_installed_skills', 'list_skill_folders', 'get_listing_budget', 'real_paths'];
const commands = async () => (await calls()).map((c) => c.command).filter((c) => !FOLDER_READS.includes(c));
const lastCall = async (name) => (await calls()).filter((c) => c.command === name).pop();
const click = async (css) => s.click(await s.find(css));
// Waits until the page's view satisfies a predicate written against `v`.
const until = (predicate) => s.waitFor(`const v = (() => { ${VIEW} })(); return ${predicate};`);

async function open(fake) {
  await s.navigate(server.url('settings.html', fake));
  await until('v.sources.length > 0 || v.sourcesNote !== ""');
}

const record = (sources, extra = {}) => ({ sources, recent: [], show_frontmatter: true, ...extra });
const skill = (name, dir, installed = false, description = `About ${name}.`) => ({ name, description, dir, installed });

describe('layout', () => {
  test('header, sections and texts at load; the folders are catalogued at once', async () => {
    await open({ commands: { get_settings: { result: record(['/home/u/skills', '/srv/team skills']) } } });
    assert.equal(await s.title(), 'PenRook Settings');
    const page = await s.exec(`
      const img = document.querySelector('header img');
      const code = document.querySelector('.hint code');
      return {
        icon: [img.getAttribute('src'), img.width, img.height, img.getAttribute('alt')],
        heading: document.querySelector('header h1').textContent,
        sections: Array.from(document.querySelectorAll('h2')).map((h) => h.textContent),
        hint: document.querySelector('.hint').textContent,
        code: code && code.textContent,
        add: document.getElementById('add-folder').textContent,
        search: document.getElementById('search').textContent,
        removers: Array.from(document.querySelectorAll('#sources .x')).map((b) => b.textContent + ' ' + b.title),
      };`);
    assert.deepEqual(page, {
      icon: ['penrook-icon.svg', 26, 26, ''],
      heading: 'Claude Skills',
      sections: ['Skill source folders', 'Skills folders', 'Skills found', 'Installed skills'],
      hint: 'PenRook searches these folders for skills (any folder containing a SKILL.md).',
      code: 'SKILL.md',
      add: '+ Add folder…',
      search: 'Search',
      removers: ['× Remove', '× Remove'],
    });
    const v = await view();
    assert.deepEqual(v.sources, ['/home/u/skills', '/srv/team skills']);
    await until('v.skillsNote !== "Searching…"');
    assert.equal((await view()).skillsNote, 'No skills found in the source folders.');
    assert.equal(v.status, '');
    assert.deepEqual(await calls(), [
      { command: 'get_settings', args: null },
      { command: 'list_skill_folders', args: null },
      { command: 'get_listing_budget', args: null },
      { command: 'list_installed_skills', args: null },
      { command: 'real_paths', args: { paths: ['/home/u/skills', '/srv/team skills'] } },
      { command: 'scan_skills', args: { roots: ['/home/u/skills', '/srv/team skills'], stream: 'scan-1' } },
    ]);
  });

  test('without folders the opening note stays and no scan runs', async () => {
    await open({ commands: { get_settings: { result: record([]) } } });
    await runSettled(s);
    assert.equal((await view()).skillsNote, 'Click Search to catalogue skills from your source folders.');
    assert.deepEqual(await commands(), ['get_settings']);
  });

  test('a long path on a card or in the folder list breaks after a slash, not inside a name', async () => {
    const path = '/home/someone/Projects/skill-collections/anthropic-official/document-skills/pdf-form-filler';
    await open({ commands: { get_settings: { result: record([path]) }, scan_skills: { result: [skill('pdf', path)] } } });
    await until('v.skills.length === 1');
    await s.exec('document.body.style.width = "300px";');
    for (const css of ['#skills .skill .dir', '#sources .source .path']) {
      // Each piece (a name and its slash) with the top and the height it takes.
      const pieces = await s.exec(`return Array.from(document.querySelector(arguments[0]).children).map((e) => {
        const r = e.getBoundingClientRect(); return [e.textContent, Math.round(r.top), Math.round(r.height)]; });`, css);
      assert.equal(pieces.map((p) => p[0]).join(''), path);
      assert.equal(await s.exec('return document.querySelector(arguments[0]).textContent;', css), path);
      assert.ok(new Set(pieces.map((p) => p[1])).size > 2, `${css} wraps: ${JSON.stringify(pieces)}`);
      const lineHeight = pieces[0][2];
      for (const [piece, , height] of pieces) assert.equal(height, lineHeight, `${css}: "${piece}" is on one line`);
    }
  });

  // A page with a folder, an installed skill and one that is not.
  async function openFull() {
    await open({
      commands: {
        get_settings: { result: record(['/a']) },
        scan_skills: { result: [skill('pdf', '/a/pdf', true), skill('xlsx', '/a/xlsx')] },
      },
    });
    await click('#search');
    await until('v.skills.length === 2');
  }

  test('styles follow the palette', async () => {
    await openFull();
    await s.hover(await s.find('header h1'));
    const styles = await s.exec(`
      const css = (sel, prop) => getComputedStyle(document.querySelector(sel)).getPropertyValue(prop).trim();
      const root = getComputedStyle(document.documentElement);
      return {
        vars: ['--olive', '--olive-dark', '--tint', '--line', '--muted'].map((n) => root.getPropertyValue(n).trim()),
        rows: [
          ['body', 'font-size'], ['body', 'color'], ['body', 'margin-top'],
          ['header', 'background-color'], ['header', 'border-bottom-color'], ['header', 'padding-left'],
          ['header h1', 'font-size'], ['header h1', 'color'],
          ['section h2', 'text-transform'], ['section h2', 'font-size'], ['.row h2', 'margin-bottom'], ['.row', 'justify-content'],
          ['#search', 'background-color'], ['#search', 'border-top-left-radius'],
          ['#add-folder', 'background-color'], ['#add-folder', 'color'],
          ['.source', 'background-color'], ['.path', 'font-size'],
          ['.x', 'color'], ['.x', 'font-size'],
          ['.skill', 'border-top-left-radius'], ['.skill .name', 'color'], ['.skill .desc', '-webkit-line-clamp'],
          ['.skill .dir', 'color'], ['.skill .dir', 'font-size'], ['.actions', 'flex-shrink'],
          ['.installed', 'background-color'], ['.installed', 'cursor'], ['.btn.small', 'padding-top'],
          ['#status', 'color'], ['#status', 'min-height'],
        ].map(([sel, prop]) => sel + ' ' + prop + ': ' + css(sel, prop)),
      };`);
    assert.deepEqual(styles.vars, ['#65a30d', '#3f6212', '#f7fee7', '#e5eecb', '#6b7280']);
    // The Search button and the folder paths take darker greens of the family: white on
    // #65a30d and #9aa77e on white fall short of AA contrast.
    assert.deepEqual(styles.rows, [
      'body font-size: 14px', 'body color: rgb(31, 41, 55)', 'body margin-top: 0px',
      'header background-color: rgb(247, 254, 231)', 'header border-bottom-color: rgb(229, 238, 203)', 'header padding-left: 20px',
      'header h1 font-size: 17px', 'header h1 color: rgb(63, 98, 18)',
      'section h2 text-transform: uppercase', 'section h2 font-size: 13px', '.row h2 margin-bottom: 0px', '.row justify-content: space-between',
      '#search background-color: rgb(77, 124, 15)', '#search border-top-left-radius: 8px',
      '#add-folder background-color: rgb(255, 255, 255)', '#add-folder color: rgb(63, 98, 18)',
      '.source background-color: rgb(250, 253, 243)', '.path font-size: 12.5px',
      '.x color: rgb(107, 114, 128)', '.x font-size: 16px',
      '.skill border-top-left-radius: 10px', '.skill .name color: rgb(63, 98, 18)', '.skill .desc -webkit-line-clamp: 2',
      '.skill .dir color: rgb(107, 122, 69)', '.skill .dir font-size: 11px', '.actions flex-shrink: 0',
      '.installed background-color: rgb(236, 252, 203)', '.installed cursor: default', '.btn.small padding-top: 5px',
      '#status color: rgb(185, 28, 28)', '#status min-height: 16px',
    ]);
  });

  test('hover colours', async () => {
    await openFull();
    const hovered = async (css, prop) => {
      await s.hover(await s.find(css));
      return s.exec('return getComputedStyle(document.querySelector(arguments[0])).getPropertyValue(arguments[1]);', css, prop);
    };
    const rows = [
      ['#search', 'background-color', 'rgb(63, 98, 18)'],
      ['#search', 'border-top-color', 'rgb(63, 98, 18)'],
      ['#add-folder', 'background-color', 'rgb(247, 254, 231)'],
      ['#add-folder', 'border-top-color', 'rgb(101, 163, 13)'],
      ['.installed', 'background-color', 'rgb(236, 252, 203)'],
      ['#sources .x', 'color', 'rgb(185, 28, 28)'],
    ];
    const seen = [];
    for (const [css, prop] of rows) seen.push([css, prop, await hovered(css, prop)]);
    assert.deepEqual(seen, rows);
  });
});

describe('load', () => {
  const cases = [
    ['no record', { result: null }],
    ['sources not a list', { result: { sources: '/a', recent: [], show_frontmatter: true } }],
    ['get_settings fails', { error: 'broken' }],
  ];
  for (const [name, reply] of cases) {
    test(`${name}: empty source list`, async () => {
      await open({ commands: { get_settings: reply } });
      const v = await view();
      assert.deepEqual(v.sources, []);
      assert.equal(v.sourcesNote, 'No folders yet — add one below.');
    });
  }
});

describe('source folders', () => {
  const adds = [
    ['a path as text is appended and saved', '/b', ['/a', '/b']],
    ['a record with a path is appended and saved', { path: '/b' }, ['/a', '/b']],
    ['a cancelled dialog changes nothing', null, null],
    ['a folder already listed changes nothing', '/a', null],
  ];
  for (const [name, answer, expected] of adds) {
    test(name, async () => {
      await open({ commands: { get_settings: { result: record(['/a']) } }, dialog: { open: [answer] } });
      await click('#add-folder');
      await s.waitFor('return window.__dialogs.length === 1');
      assert.deepEqual((await s.exec('return window.__dialogs;'))[0].options, { directory: true, multiple: false });
      if (expected) {
        await until(`v.sources.length === ${expected.length}`);
        assert.deepEqual((await lastCall('set_settings')).args, { settings: record(expected) });
      } else {
        await runSettled(s);
        assert.deepEqual(await commands(), ['get_settings', 'scan_skills']); // the scan at load only
      }
      assert.deepEqual((await view()).sources, expected || ['/a']);
    });
  }

  test('removing the last folder shows the placeholder and saves an empty list', async () => {
    await open({ commands: { get_settings: { result: record(['/only']) } } });
    await click('#sources .x');
    await until('v.sourcesNote !== ""');
    assert.equal((await view()).sourcesNote, 'No folders yet — add one below.');
    assert.deepEqual((await lastCall('set_settings')).args, { settings: record([]) });
  });

  test('removing a folder keeps the order of the others', async () => {
    await open({ commands: { get_settings: { result: record(['/a', '/b', '/c']) } } });
    await click('#sources .source:nth-child(2) .x');
    await until('v.sources.length === 2');
    assert.deepEqual((await view()).sources, ['/a', '/c']);
    assert.deepEqual((await lastCall('set_settings')).args.settings.sources, ['/a', '/c']);
  });

  test('a failed save is not shown; the next successful save writes the held list', async () => {
    await open({
      commands: { get_settings: { result: record(['/a']) }, set_settings: { error: 'Permission denied (os error 13)' } },
      dialog: { open: ['/b', '/c'] },
    });
    const saves = (n) => s.waitFor(`return window.__calls.filter((c) => c.command === 'set_settings').length === ${n}`);
    await click('#add-folder');
    await saves(1);
    await click('#sources .x');
    await saves(2);
    await runSettled(s);
    let v = await view();
    assert.deepEqual(v.sources, ['/a']);
    assert.equal(v.status, '');
    await s.exec("window.__setCommand('set_settings', { result: null });");
    await click('#add-folder');
    await until('v.sources.length === 2');
    v = await view();
    assert.deepEqual(v.sources, ['/b', '/c']);
    assert.deepEqual((await lastCall('set_settings')).args.settings.sources, ['/b', '/c']);
  });

  // The editor window and the menu change `recent` and `show_frontmatter` while this
  // page is open; saving the folders must not put back the values seen at load.
  test('a save keeps recent and show_frontmatter changed elsewhere', async () => {
    const atLoad = record(['/a'], { recent: ['/old.md'], show_frontmatter: true });
    const later = record(['/a'], { recent: ['/new.md', '/old.md'], show_frontmatter: false });
    await open({ commands: { get_settings: { results: [{ result: atLoad }, { result: later }] } }, dialog: { open: ['/b'] } });
    await click('#add-folder');
    await until('v.sources.length === 2');
    const settingsCalls = async () => (await commands()).filter((c) => c.endsWith('_settings'));
    assert.deepEqual(await settingsCalls(), ['get_settings', 'get_settings', 'set_settings']);
    assert.deepEqual((await lastCall('set_settings')).args, { settings: { ...later, sources: ['/a', '/b'] } });
    await click('#sources .x');
    await until('v.sources.length === 1');
    assert.deepEqual((await lastCall('set_settings')).args, { settings: { ...later, sources: ['/b'] } });
  });

  test('a save falls back to the held record when the fresh read fails', async () => {
    const atLoad = record(['/a'], { recent: ['/r.md'], show_frontmatter: false });
    await open({
      commands: { get_settings: { results: [{ result: atLoad }, { error: 'gone' }] } },
      dialog: { open: ['/b'] },
    });
    await click('#add-folder');
    await until('v.sources.length === 2');
    assert.deepEqual((await lastCall('set_settings')).args, { settings: { ...atLoad, sources: ['/a', '/b'] } });
  });
});

describe('search', () => {
  test('the last folder removed takes its cards; Search then asks for a folder', async () => {
    await open({ commands: { get_settings: { result: record(['/a']) }, scan_skills: { result: [skill('pdf', '/a/pdf')] } } });
    await until('v.skills.length === 1');
    await click('#sources .x');
    await until('v.sourcesNote !== "" && v.skills.length === 0');
    await click('#search');
    await until('v.status !== ""');
    const v = await view();
    assert.equal(v.status, 'Add at least one source folder first.');
    assert.equal(v.skillsNote, 'Click Search to catalogue skills from your source folders.');
    assert.equal(v.count, '');
    assert.equal((await commands()).filter((c) => c === 'scan_skills').length, 1);
  });

  test('a folder added is catalogued with the others at once', async () => {
    await open({
      commands: { get_settings: { result: record(['/a']) }, scan_skills: { results: [
        { result: [skill('pdf', '/a/pdf')] }, { result: [skill('pdf', '/a/pdf'), skill('zip', '/b/zip')] }] } },
      dialog: { open: ['/b'] },
    });
    await until('v.skills.length === 1');
    await click('#add-folder');
    await until('v.skills.length === 2');
    assert.deepEqual((await lastCall('scan_skills')).args.roots, ['/a', '/b']);
  });

  test('shows "Searching…", then one card per record in the order received', async () => {
    const found = [
      skill('zeta', '/a/zeta', true),
      skill('<img src=x onerror="window.__xss=1">', '/a/odd'),
      skill('alpha', '/b/deep/alpha', false, ''),
    ];
    await open({ commands: { get_settings: { result: record(['/a', '/b']) }, scan_skills: { hold: true } } });
    await until('v.skillsNote === "Searching…"');
    assert.deepEqual((await lastCall('scan_skills')).args, { roots: ['/a', '/b'], stream: 'scan-1' });
    await s.exec('window.__release("scan_skills", { result: arguments[0] });', found);
    await until('v.skills.length === 3');
    assert.deepEqual((await view()).skills, [
      { name: 'zeta', desc: 'About zeta.', dir: '/a/zeta', actions: ['[✓ Installed]', 'Remove'], held: '', msg: '' },
      { name: found[1].name, desc: `About ${found[1].name}.`, dir: '/a/odd', actions: ['Install'], held: '', msg: '' },
      { name: 'alpha', desc: '(no description)', dir: '/b/deep/alpha', actions: ['Install'], held: '', msg: '' },
    ]);
    assert.equal(await s.exec('return document.querySelectorAll("#skills img").length + (window.__xss || 0);'), 0);
  });

  const outcomes = [
    ['a failed scan shows its error', { error: 'Permission denied (os error 13)' }, 'Scan failed: Permission denied (os error 13)'],
    ['an empty result', { result: [] }, ''],
  ];
  for (const [name, reply, status] of outcomes) {
    test(`${name}: "No skills found in the source folders."`, async () => {
      await open({ commands: { get_settings: { result: record(['/a']) }, scan_skills: reply } });
      await click('#search');
      await until('v.skillsNote.startsWith("No skills")');
      const v = await view();
      assert.equal(v.skillsNote, 'No skills found in the source folders.');
      assert.equal(v.status, status);
    });
  }
});

describe('a skill made or saved elsewhere in PenRook', () => {
  const changed = (path) => s.exec('window.__emit("skills-changed", { path: arguments[0] });', path);
  test('a skill inside a folder is listed without a Search; the cards stay until the new list is in', async () => {
    await open({ commands: {
      get_settings: { result: record(['/a']) },
      scan_skills: { results: [{ result: [skill('pdf', '/a/pdf')] }, { hold: true }] },
      open_skill: { error: 'No SKILL.md in /a/pdf' },
    } });
    await until('v.skills.length === 1');
    await s.exec(`Array.from(document.querySelectorAll('#skills .skill .tools button'))
      .find((b) => b.textContent === 'Open').click();`);
    await until('v.skills[0].msg !== ""');
    await changed('/elsewhere/new/SKILL.md');
    await changed('/ab/SKILL.md'); // a sibling whose name starts like the folder's
    await runSettled(s);
    assert.equal((await commands()).filter((c) => c === 'scan_skills').length, 1);
    await changed('/a/new/SKILL.md');
    await s.waitFor('return window.__held("scan_skills") === 1;');
    const stream = (await lastCall('scan_skills')).args.stream;
    await s.exec('window.__emit("skill-scan", { stream: arguments[0], skills: arguments[1] });', stream,
      [skill('pdf', '/a/pdf'), skill('new', '/a/new')]);
    await runSettled(s);
    let v = await view();
    assert.deepEqual([v.skills.map((k) => k.name), v.count, v.skillsNote], [['pdf'], '1 skill · 0 installed', '']);
    await s.exec('window.__release("scan_skills", { result: { count: 2, cancelled: false } });');
    await until('v.skills.length === 2');
    v = await view();
    assert.deepEqual(v.skills.map((k) => [k.name, k.msg]), [['new', ''], ['pdf', 'Open failed: No SKILL.md in /a/pdf']]);
    assert.equal(v.count, '2 skills · 0 installed');
  });
});

describe('install and remove', () => {
  async function openWith(found, commandsBesides = {}) {
    await open({ commands: { get_settings: { result: record(['/a']) }, scan_skills: { result: found }, ...commandsBesides } });
    await until(`v.skills.length === ${found.length}`);
  }

  test('install disables the button while it runs, then shows the badge', async () => {
    await openWith([skill('pdf', '/a/pdf')], { install_skill: { hold: true } });
    await click('#skills .skill .actions button');
    await until('v.skills[0].actions[0] === "[Installing…]"');
    assert.deepEqual((await lastCall('install_skill')).args, { dir: '/a/pdf', name: 'pdf' });
    // A second click on the disabled button starts nothing.
    await click('#skills .skill .actions button');
    assert.equal(await s.exec('return window.__held("install_skill");'), 1);
    await s.exec('window.__release("install_skill", { result: null });');
    await until('v.skills[0].actions.length === 2');
    assert.deepEqual((await view()).skills[0].actions, ['[✓ Installed]', 'Remove']);
  });

  test('a failed install shows the error and gives back an enabled "Install"', async () => {
    const refusal = "'pdf' already exists in ~/.claude/skills and is not a symlink — not overwriting.";
    await openWith([skill('pdf', '/a/pdf')], { install_skill: { error: refusal } });
    await click('#skills .skill .actions button');
    await until('v.skills[0].msg !== ""');
    const v = await view();
    assert.equal(v.skills[0].msg, `Install failed: ${refusal}`);
    assert.equal(v.status, '');
    assert.deepEqual(v.skills[0].actions, ['Install']);
    await click('#skills .skill .actions button');
    await s.waitFor("return window.__calls.filter((c) => c.command === 'install_skill').length === 2");
  });

  test('installing one of two records with the same name changes only that record', async () => {
    await openWith([skill('fmt', '/a/fmt'), skill('fmt', '/a/other/fmt')]);
    await click('#skills .skill:nth-child(2) .actions button');
    await until('v.skills[1].actions.length === 2');
    assert.deepEqual((await view()).skills.map((k) => k.actions), [['Install'], ['[✓ Installed]', 'Remove']]);
    assert.deepEqual((await lastCall('install_skill')).args, { dir: '/a/other/fmt', name: 'fmt' });
    assert.equal((await commands()).filter((c) => c === 'scan_skills').length, 1);
  });

  const removals = [
    ['a removal marks the record not installed', { result: null }, '', ['Install']],
    ['a failed removal shows the error', { error: 'Not a symlink — refusing to remove.' },
      'Remove failed: Not a symlink — refusing to remove.', ['[✓ Installed]', 'Remove']],
  ];
  for (const [name, reply, status, actions] of removals) {
    test(name, async () => {
      await openWith([skill('pdf', '/a/pdf', true)], { uninstall_skill: reply });
      await click('#skills .skill .ghost');
      await s.waitFor("return window.__calls.some((c) => c.command === 'uninstall_skill')");
      await until(`v.skills[0].actions.length === ${actions.length} && v.skills[0].msg === ${JSON.stringify(status)}`);
      assert.deepEqual((await view()).skills[0].actions, actions);
      assert.deepEqual((await lastCall('uninstall_skill')).args, { name: 'pdf' });
    });
  }

  // The status must be emptied before the call is made, not when its answer arrives.
  const actions = [
    ['Search', '#search', 'scan_skills'],
    ['Install', '#skills .skill:nth-child(1) .actions button', 'install_skill'],
    ['Remove', '#skills .skill:nth-child(2) .ghost', 'uninstall_skill'],
  ];
  for (const [name, css, command] of actions) {
    test(`${name} first empties the status line`, async () => {
      await openWith([skill('a', '/a/a'), skill('b', '/a/b', true)]);
      await s.exec(`window.__setCommand(${JSON.stringify(command)}, { hold: true }); setStatus('Scan failed: earlier');`);
      await click(css);
      await s.waitFor(`return window.__held(${JSON.stringify(command)}) === 1`);
      assert.equal((await view()).status, '');
    });
  }
});

describe('results as they come', () => {
  const emitBatch = (stream, batch) => s.exec('window.__emit("skill-scan", { stream: arguments[0], skills: arguments[1] });', stream, batch);
  const names = async () => (await view()).skills.map((k) => k.name);
  async function startScan(sources = ['/a']) {
    await open({ commands: { get_settings: { result: record(sources) }, scan_skills: { hold: true } } });
    await s.waitFor('return window.__held("scan_skills") === 1;');
    return (await lastCall('scan_skills')).args.stream;
  }

  test('cards come in as batches arrive, sorted as the whole answer is; the count line ends the progress line', async () => {
    const stream = await startScan();
    assert.equal((await view()).count, 'Scanning… 0 skills so far');
    await emitBatch(stream, [skill('pdf', '/a/pdf'), skill('Alpha', '/a/Alpha', true)]);
    await until('v.skills.length === 2');
    assert.deepEqual([await names(), (await view()).count], [['Alpha', 'pdf'], 'Scanning… 2 skills so far']);
    // A batch of another scan (one replaced earlier) is not this list's.
    await emitBatch('scan-0', [skill('stale', '/old/stale')]);
    // Names equal but for case keep the order found; the rest sort in among the cards.
    await emitBatch(stream, [skill('beta', '/a/beta'), skill('alpha', '/a/x/alpha'), skill('Ünï', '/a/u')]);
    await until('v.skills.length === 5');
    assert.deepEqual(await names(), ['Alpha', 'alpha', 'beta', 'pdf', 'Ünï']);
    assert.equal((await view()).count, 'Scanning… 5 skills so far');
    await s.exec('window.__release("scan_skills", { result: { count: 5, cancelled: false } });');
    await until('v.count === "5 skills · 1 installed"');
    assert.deepEqual(await names(), ['Alpha', 'alpha', 'beta', 'pdf', 'Ünï']);
    assert.deepEqual(await s.exec('return window.__rejections;'), []);
  });

  test('the order is the sort key the core sends with each record (a capital sigma is σ, after ς)', async () => {
    const stream = await startScan();
    // The keys as the core's scan records carry them.
    const keyed = (name, key, dir) => ({ ...skill(name, dir), sort_key: key });
    await emitBatch(stream, [keyed('ΟΔΟΣ', 'οδοσ', '/a/g1'), keyed('οδοσ', 'οδοσ', '/a/g2')]);
    await emitBatch(stream, [keyed('οδος', 'οδος', '/a/g3')]);
    await until('v.skills.length === 3');
    assert.deepEqual(await names(), ['οδος', 'ΟΔΟΣ', 'οδοσ']);
  });

  test('a scan that passed over folders too deep to search says so in the count line', async () => {
    const stream = await startScan();
    await emitBatch(stream, [skill('pdf', '/a/pdf')]);
    await until('v.skills.length === 1');
    await s.exec('window.__release("scan_skills", { result: { count: 1, cancelled: false, depth_limited: true, depth_limit: 12 } });');
    await until('v.count === "1 skill · 0 installed · folders more than 12 levels down were not searched"');
  });

  test('a second Search replaces the running scan; late records of the first are dropped', async () => {
    const first = await startScan();
    await emitBatch(first, [skill('one', '/a/one')]);
    await until('v.skills.length === 1');
    await click('#search');
    await s.waitFor('return window.__held("scan_skills") === 2;');
    const second = (await lastCall('scan_skills')).args.stream;
    assert.notEqual(second, first);
    await until('v.skillsNote === "Searching…"');
    await emitBatch(first, [skill('late', '/a/late')]);
    await s.exec('window.__release("scan_skills", { result: { count: 2, cancelled: true } });');
    await emitBatch(second, [skill('two', '/a/two')]);
    await until('v.skills.length === 1 && v.skills[0].name === "two"');
    await s.exec('window.__release("scan_skills", { result: { count: 1, cancelled: false } });');
    await until('v.count === "1 skill · 0 installed"');
    assert.deepEqual(await names(), ['two']);
  });

  test('changing the folders starts the scan over for the new set; late records of the old are dropped', async () => {
    const stream = await startScan(['/a', '/b']);
    await emitBatch(stream, [skill('gone', '/a/gone')]);
    await until('v.skills.length === 1');
    await click('#sources .x'); // removes /a
    await s.waitFor('return window.__held("scan_skills") === 2;');
    assert.ok((await commands()).includes('cancel_skill_scan'));
    const next = await lastCall('scan_skills');
    assert.deepEqual(next.args.roots, ['/b']);
    await until('v.skillsNote === "Searching…"');
    await emitBatch(stream, [skill('after', '/a/after')]);
    await s.exec('window.__release("scan_skills", { result: { count: 2, cancelled: true } });');
    await emitBatch(next.args.stream, [skill('kept', '/b/kept')]);
    await s.exec('window.__release("scan_skills", { result: { count: 1, cancelled: false } });');
    await until('v.count === "1 skill · 0 installed"');
    assert.deepEqual(await names(), ['kept']);
  });

  test('Install during a scan keeps its card through later batches', async () => {
    await open({ commands: { get_settings: { result: record(['/a']) }, scan_skills: { hold: true }, install_skill: { hold: true } } });
    await s.waitFor('return window.__held("scan_skills") === 1;');
    const stream = (await lastCall('scan_skills')).args.stream;
    await emitBatch(stream, [skill('pdf', '/a/pdf')]);
    await until('v.skills.length === 1');
    await click('#skills .skill .actions button');
    await until('v.skills[0].actions[0] === "[Installing…]"');
    await emitBatch(stream, [skill('alpha', '/a/alpha'), skill('zip', '/a/zip')]);
    await until('v.skills.length === 3');
    assert.deepEqual((await view()).skills.map((k) => k.actions), [['Install'], ['[Installing…]'], ['Install']]);
    await s.exec('window.__release("install_skill", { result: null });');
    await until('v.skills[1].actions.length === 2');
    assert.equal((await view()).count, 'Scanning… 3 skills so far');
    await s.exec('window.__release("scan_skills", { result: { count: 3, cancelled: false } });');
    await until('v.count === "3 skills · 1 installed"');
    assert.deepEqual((await view()).skills[1].actions, ['[✓ Installed]', 'Remove']);
  });
});

describe('what installed skills cost', () => {
  const found = [
    skill('big', '/a/big', true, 'x'.repeat(400)),
    skill('mid', '/a/mid', true, 'y'.repeat(40)),
    skill('none', '/a/none', false, 'z'.repeat(1000)),
    skill('small', '/a/small', true, '日本語😀'),
    // The same name from another folder is the same link: counted once.
    skill('small', '/b/small', true, '日本語😀'),
  ];
  const sizes = () => s.exec('return Array.from(document.querySelectorAll("#skills .skill .size"), (e) => e.textContent);');
  const cost = () => s.exec('return document.getElementById("cost").textContent;');
  const sortBy = (value) => s.exec(`const e = document.getElementById('sort');
    e.value = arguments[0]; e.dispatchEvent(new Event('change'));`, value);

  test('each card gives its size and tokens; the line above sums the installed names', async () => {
    await open({ commands: { get_settings: { result: record(['/a']) }, scan_skills: { result: found } } });
    await until('v.skills.length === 5');
    assert.deepEqual(await sizes(), [
      '400 characters · about 101 tokens', '40 characters · about 11 tokens', '1,000 characters · about 251 tokens',
      '4 characters · about 3 tokens', '4 characters · about 3 tokens',
    ]);
    // 101 + 11 + 3 = 115 tokens, said as an estimate.
    assert.equal(await cost(), 'Installed skills: 3 · about 120 tokens of name and description in every conversation');
    await click('#skills .skill:nth-child(2) .actions button:last-child'); // Remove "mid"
    await until('v.skills[1].actions.length === 1');
    assert.equal(await cost(), 'Installed skills: 2 · about 100 tokens of name and description in every conversation');
  });

  test('"Installed only" sorts by cost on request, and by name again', async () => {
    await open({ commands: { get_settings: { result: record(['/a']) }, scan_skills: { result: [...found].reverse() } } });
    await click('#search');
    await until('v.skills.length === 5');
    assert.equal(await s.exec('return document.getElementById("sort").hidden;'), true);
    await click('#installed-only');
    await until('v.skills.length === 4');
    assert.equal(await s.exec('return document.getElementById("sort").hidden;'), false);
    await sortBy('cost');
    assert.deepEqual((await view()).skills.map((k) => k.dir), ['/a/big', '/a/mid', '/b/small', '/a/small']);
    await sortBy('name');
    assert.deepEqual((await view()).skills.map((k) => k.dir), ['/b/small', '/a/small', '/a/mid', '/a/big']);
  });
});

describe('finding skills', () => {
  // Records with Unicode names and quotes in their descriptions.
  const records = [
    skill('Ünïcode-Ğuide', '/a/uni', true, 'Writes "smart" quotes'),
    skill('pdf', '/a/pdf', false, "It's the PDF tool"),
    skill('日本語', '/b/jp', false, 'Japanese text'),
    skill('xlsx', '/b/ÉTÉ/xlsx', true, 'Spreadsheets'),
  ];
  async function openList(found = records) {
    await open({ commands: { get_settings: { result: record(['/a', '/b']) }, scan_skills: { result: found } } });
    await click('#search');
    await until(`v.skills.length === ${Math.min(found.length, 40)}`);
  }
  const typeFilter = (value) => s.exec(`const f = document.getElementById('filter');
    f.value = arguments[0]; f.dispatchEvent(new Event('input'));`, value);

  const cases = [
    ['', ['Ünïcode-Ğuide', 'pdf', '日本語', 'xlsx'], '4 skills · 2 installed'],
    ['üNÏ', ['Ünïcode-Ğuide'], '1 of 4 skills · 2 installed'],
    ['"smart"', ['Ünïcode-Ğuide'], '1 of 4 skills · 2 installed'],
    ["it's", ['pdf'], '1 of 4 skills · 2 installed'],
    ['日本', ['日本語'], '1 of 4 skills · 2 installed'],
    ['/b/été', ['xlsx'], '1 of 4 skills · 2 installed'],
    ['nothing like it', [], '0 of 4 skills · 2 installed'],
  ];
  test('the filter matches name, description and folder without regard to case', async () => {
    await openList();
    for (const [needle, names, count] of cases) {
      await typeFilter(needle);
      const v = await view();
      assert.deepEqual([v.skills.map((k) => k.name), v.count], [names, count], needle);
      if (names.length === 0) assert.equal(v.skillsNote, 'No skills match.');
    }
  });

  test('installed only, alone and with the filter', async () => {
    await openList();
    await click('#installed-only');
    await until('v.skills.length === 2');
    assert.deepEqual((await view()).skills.map((k) => k.name), ['Ünïcode-Ğuide', 'xlsx']);
    await typeFilter('SPREAD');
    assert.deepEqual((await view()).skills.map((k) => k.name), ['xlsx']);
    await click('#installed-only');
    await typeFilter('');
    assert.equal((await view()).skills.length, 4);
  });

  // A removed skill is no longer installed, so "Installed only" no longer lists it,
  // whether its card's Remove or the installed section's removed it.
  const drops = [
    ['from its card', '#skills .skill:nth-child(1) .ghost'],
    ['from the installed section', '#installed .entry:nth-child(1) button'],
  ];
  for (const [where, css] of drops) {
    test(`installed only: a skill removed ${where} leaves the list`, async () => {
      await open({ commands: {
        get_settings: { result: record(['/a', '/b']) }, scan_skills: { result: records },
        list_installed_skills: { result: [
          { name: 'Ünïcode-Ğuide', kind: 'skill', target: '/a/uni', path: '/h/Ünïcode-Ğuide' },
          { name: 'xlsx', kind: 'skill', target: '/b/ÉTÉ/xlsx', path: '/h/xlsx' },
        ] },
      } });
      await click('#search');
      await until('v.skills.length === 4');
      await click('#installed-only');
      await until('v.skills.length === 2');
      await s.exec("window.__setCommand('list_installed_skills', { result: [{ name: 'xlsx', kind: 'skill', target: '/b/ÉTÉ/xlsx', path: '/h/xlsx' }] });");
      await click(css);
      await until('v.skills.length === 1');
      assert.deepEqual((await view()).skills.map((k) => k.name), ['xlsx']);
      assert.equal((await view()).count, '1 of 4 skills · 1 installed');
      await click('#skills .skill .ghost');
      await until('v.skills.length === 0');
      assert.equal((await view()).skillsNote, 'No skills match.');
    });
  }

  test('10,000 records: the first screen is built, not every card; scrolling builds more', async () => {
    await open({ commands: { get_settings: { result: record(['/a']) } } });
    // Made in the page: a list this long does not fit in the page's address.
    await s.exec(`window.__setCommand('scan_skills', { result: Array.from({ length: 10000 }, (_, i) => ({
      name: 'skill-' + String(i).padStart(5, '0'), description: 'About ' + i, dir: '/a/s' + i, installed: i % 1000 === 0 })) });`);
    await click('#search');
    await until('v.count.endsWith("installed")');
    const v = await view();
    assert.equal(v.count, '10,000 skills · 10 installed');
    const built = v.skills.length;
    assert.ok(built >= 10 && built <= 100, `built ${built} cards`);
    await s.exec('document.querySelector("#skills .more").scrollIntoView();');
    await until(`v.skills.length > ${built}`);
    // Installing one card redraws that card alone.
    await s.exec('window.__marked = document.querySelector("#skills .skill:nth-child(3)"); window.__first = document.querySelector("#skills .skill");');
    await click('#skills .skill:nth-child(2) .actions button');
    await until('v.skills[1].actions.length === 2');
    assert.deepEqual(await s.exec('return [window.__marked.isConnected, window.__first.isConnected];'), [true, true]);
    assert.equal((await view()).count, '10,000 skills · 11 installed');
  });
});

describe('the link of a name', () => {
  const entry = (name, kind, target) => ({ name, kind, target, path: `/home/u/.claude/skills/${name}` });
  const installed = [
    entry('fmt', 'skill', '/b/fmt'),
    entry('gone', 'dangling', '/old/gone'),
    entry('mine', 'skill', '/a/mine'),
    entry('own', 'folder', ''),
  ];
  const found = [skill('fmt', '/a/fmt'), skill('gone', '/a/gone'), skill('mine', '/a/mine', true), skill('own', '/a/own')];
  const openStates = (more = {}) => open({ commands: {
    get_settings: { result: record(['/a']) }, scan_skills: { result: found },
    list_installed_skills: { result: installed }, ...more } }).then(() => click('#search')).then(() => until('v.skills.length === 4'));

  test('card states: own folder, another folder, a missing folder, something not a link', async () => {
    await openStates();
    const v = await view();
    assert.deepEqual(v.skills.map((k) => [k.name, k.actions, k.held]), [
      ['fmt', ['Replace'], 'The name “fmt” is installed from /b/fmt'],
      ['gone', ['Replace'], 'The link “gone” leads to a missing folder: /old/gone'],
      ['mine', ['[✓ Installed]', 'Remove'], ''],
      ['own', [], '“own” in ~/.claude/skills was installed by other means.'],
    ]);
    assert.deepEqual(v.installed, [
      ['fmt', 'link to a skill', '→ /b/fmt', 'Remove'],
      ['gone', 'link to a missing folder', '→ /old/gone', 'Remove'],
      ['mine', 'link to a skill', '→ /a/mine', 'Remove'],
      ['own', 'folder installed by other means', '', ''],
    ]);
  });

  test('Replace asks on the card; Cancel changes nothing; confirming re-points with replace', async () => {
    await openStates();
    await click('#skills .skill:nth-child(1) .actions button');
    assert.deepEqual((await view()).skills[0].actions, ['Replace', 'Cancel']);
    assert.equal(await s.exec('return document.querySelector("#skills .confirm span").textContent;'), 'Point “fmt” here instead of /b/fmt?');
    await click('#skills .skill:nth-child(1) .confirm .ghost');
    assert.deepEqual((await view()).skills[0].actions, ['Replace']);
    assert.equal((await commands()).includes('install_skill'), false);
    await s.exec("window.__setCommand('list_installed_skills', { result: arguments[0] });", [entry('fmt', 'skill', '/a/fmt')]);
    await click('#skills .skill:nth-child(1) .actions button');
    await click('#skills .skill:nth-child(1) .confirm .btn:not(.ghost)');
    await until('v.skills[0].actions.length === 2');
    assert.deepEqual((await lastCall('install_skill')).args, { dir: '/a/fmt', name: 'fmt', replace: true });
    assert.deepEqual((await view()).skills[0].actions, ['[✓ Installed]', 'Remove']);
  });

  test('a dangling link is removed from the installed section', async () => {
    await openStates();
    await s.exec("window.__setCommand('list_installed_skills', { result: arguments[0] });", installed.filter((e) => e.name !== 'gone'));
    await click('#installed .entry.dangling button');
    await until('v.installed.length === 3 && v.skills[1].actions[0] === "Install"');
    assert.deepEqual((await lastCall('uninstall_skill')).args, { name: 'gone', escaped: true });
  });

  // Entry names come escaped from the native part: \xNN for a byte that is not UTF-8,
  // \\ for a backslash. The escaped name is shown and sent back as it came; a
  // name with a backslash still belongs to the card of that name.
  test('entry names that are not plain text: shown escaped, removed by their escaped name', async () => {
    const odd = [entry('caf\\xE9', 'skill', '/x/caf\\xE9'), entry('caf\\\\xE9', 'dangling', '/old'), entry('w\\\\x', 'skill', '/b/w')];
    await open({ commands: {
      get_settings: { result: record(['/a']) }, scan_skills: { result: [skill('w\\x', '/a/w')] },
      list_installed_skills: { result: odd },
    } });
    await click('#search');
    await until('v.skills.length === 1 && v.installed.length === 3');
    const v = await view();
    assert.deepEqual(v.installed.map((e) => e[0]), ['caf\\xE9', 'caf\\\\xE9', 'w\\\\x']);
    assert.deepEqual(v.skills[0].actions, ['Replace']);
    await click('#installed .entry:nth-child(2) button');
    await s.waitFor("return window.__calls.some((c) => c.command === 'uninstall_skill')");
    assert.deepEqual((await lastCall('uninstall_skill')).args, { name: 'caf\\\\xE9', escaped: true });
  });

  const tools = [
    ['Open', 'open_skill', 'Open failed: No SKILL.md in /a/fmt'],
    ['Show in Files', 'show_in_files', 'Show in Files failed: Not a folder: /a/fmt'],
  ];
  for (const [label, command, failure] of tools) {
    test(`${label} calls ${command} with the card's folder and shows a failure on the card`, async () => {
      await openStates({ [command]: { error: failure.split(' failed: ')[1] } });
      await s.exec(`Array.from(document.querySelectorAll('#skills .skill:nth-child(1) .tools button')).find((b) => b.textContent === ${JSON.stringify(label)}).click();`);
      await until(`v.skills[0].msg !== ""`);
      assert.deepEqual((await lastCall(command)).args, { dir: '/a/fmt' });
      assert.equal((await view()).skills[0].msg, failure);
    });
  }
});

describe('messages go when what they speak of changes', () => {
  // The status line speaks of the folder list: a change to the list takes it away, a
  // cancelled dialog changes nothing and leaves it.
  const failTwice = { results: [{ error: 'denied' }, { error: 'denied' }, { result: [] }] };
  const folderChanges = [
    ['"add a folder first", then a folder added', [], {}, ['/b'], '#add-folder',
      'Add at least one source folder first.', ''],
    ['"add a folder first", then the dialog cancelled', [], {}, [null], '#add-folder',
      'Add at least one source folder first.', 'Add at least one source folder first.'],
    // The scan at load and the Search fail; the scan of the changed folders finds nothing.
    ['a failed scan, then a folder removed', ['/a', '/b'], { scan_skills: failTwice }, [], '#sources .x',
      'Scan failed: denied', ''],
    ['a failed scan, then a folder added whose save fails', ['/a'],
      { scan_skills: failTwice, set_settings: { error: 'read-only' } }, ['/b'], '#add-folder',
      'Scan failed: denied', ''],
  ];
  for (const [name, sources, more, answers, css, before, after] of folderChanges) {
    test(name, async () => {
      await open({ commands: { get_settings: { result: record(sources) }, ...more }, dialog: { open: answers } });
      await click('#search');
      await until(`v.status === ${JSON.stringify(before)}`);
      await click(css);
      await s.waitFor("return window.__dialogs.length === 1 || window.__calls.some((c) => c.command === 'set_settings')");
      await runSettled(s);
      assert.equal((await view()).status, after);
    });
  }

  test('a failed install on one card goes once another card of the name installs; a folder failure stays', async () => {
    await open({ commands: {
      get_settings: { result: record(['/a']) },
      scan_skills: { result: [skill('fmt', '/a/fmt'), skill('fmt', '/a/x/fmt'), skill('fmt', '/a/y/fmt')] },
      install_skill: { results: [{ error: 'busy' }, { result: null }] },
      open_skill: { error: 'No SKILL.md in /a/y/fmt' },
    } });
    await click('#search');
    await until('v.skills.length === 3');
    await click('#skills .skill:nth-child(1) .actions button');
    await until('v.skills[0].msg !== ""');
    await s.exec(`Array.from(document.querySelectorAll('#skills .skill:nth-child(3) .tools button'))
      .find((b) => b.textContent === 'Open').click();`);
    await until('v.skills[2].msg !== ""');
    await click('#skills .skill:nth-child(2) .actions button');
    await until('v.skills[1].actions.length === 2');
    assert.deepEqual((await view()).skills.map((k) => [k.actions, k.msg]), [
      [['Install'], ''],
      [['[✓ Installed]', 'Remove'], ''],
      [['Install'], 'Open failed: No SKILL.md in /a/y/fmt'],
    ]);
  });

  test('removing a name in the installed section takes its cards\' failures; its own failure shows once', async () => {
    const taken = { name: 'pdf', kind: 'skill', target: '/b/pdf', path: '/home/u/.claude/skills/pdf' };
    await open({ commands: {
      get_settings: { result: record(['/a']) },
      scan_skills: { result: [skill('pdf', '/a/pdf')] },
      list_installed_skills: { result: [taken] },
      install_skill: { error: 'busy' },
      uninstall_skill: { results: [{ error: 'locked' }, { error: 'locked' }, { result: null }] },
    } });
    await click('#search');
    await until('v.skills.length === 1');
    await click('#skills .skill .actions button');
    await click('#skills .skill .confirm .btn:not(.ghost)');
    await until('v.skills[0].msg === "Install failed: busy"');
    const rowMessages = () => s.exec('return Array.from(document.querySelectorAll("#installed .entry .msg")).map((m) => m.textContent);');
    for (let i = 1; i <= 2; i++) {
      await click('#installed .entry button');
      await s.waitFor(`return window.__calls.filter((c) => c.command === 'uninstall_skill').length === ${i}`);
      await runSettled(s);
      assert.deepEqual(await rowMessages(), ['Remove failed: locked']);
    }
    await s.exec("window.__setCommand('list_installed_skills', { result: [] });");
    await click('#installed .entry button');
    await until('v.installed.length === 0 && v.skills[0].actions[0] === "Install"');
    assert.equal((await view()).skills[0].msg, '');
  });
});

describe('without the bridge', () => {
  test('loads empty, asks for a folder on Search, and the folder button does nothing', async () => {
    await s.navigate(server.url('settings.html'));
    await until('v.sourcesNote !== ""');
    await s.exec(`window.__errors = [];
      addEventListener('error', (e) => window.__errors.push(String(e.message)));
      addEventListener('unhandledrejection', (e) => window.__errors.push(String(e.reason)));`);
    assert.equal(await s.exec('return typeof window.penrook;'), 'undefined');
    await click('#add-folder');
    await click('#search');
    await until('v.status !== ""');
    const v = await view();
    assert.equal(v.sourcesNote, 'No folders yet — add one below.');
    assert.equal(v.status, 'Add at least one source folder first.');
    assert.equal(v.skillsNote, 'Click Search to catalogue skills from your source folders.');
    assert.deepEqual(await s.exec('return window.__errors;'), []);
    const refusal = await s.execAsync("return invoke('scan_skills', { roots: ['/a'] }).then(() => 'resolved', (e) => e);");
    assert.match(refusal, /bridge is unavailable/);
  });
});

describe('the problems of a skill', () => {
  test('show as a badge with their count, the messages on hover; a clean skill has none', async () => {
    const problems = [
      { rule: 'name-folder', severity: 'error', field: 'name', text: 'The name differs from the skill’s folder name, “pdf”.' },
      { rule: 'body-too-long', severity: 'warning', field: 'body', text: 'The body has 612 lines; keep it under 500 and move details into referenced files.' },
    ];
    const warned = [problems[1]];
    await open({ commands: { get_settings: { result: record(['/a']) }, scan_skills: { result: [
      { ...skill('clean', '/a/clean'), problems: [] },
      { ...skill('pdf-tools', '/a/pdf'), problems },
      { ...skill('long', '/a/long'), problems: warned },
      skill('old', '/a/old'),
    ] } } });
    await click('#search');
    await until('v.skills.length === 4');
    const badges = await s.exec(`return Array.from(document.querySelectorAll('#skills .skill')).map((card) => {
      const b = card.querySelector('.actions .skill-problems');
      return b && [b.textContent, b.title, b.className, getComputedStyle(b).color];
    });`);
    assert.deepEqual(badges, [
      null,
      ['⚠ 2', `Error: ${problems[0].text}\nWarning: ${problems[1].text}`, 'skill-problems has-errors', 'rgb(185, 28, 28)'],
      ['⚠ 1', `Warning: ${problems[1].text}`, 'skill-problems has-warnings', 'rgb(146, 64, 14)'],
      null,
    ]);
  });
});
