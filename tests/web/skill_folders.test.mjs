// The settings page with several skills folders: each card's place in every folder,
// Install into the default folders, the question before a second skill of one name,
// the clash lines, removal per folder, the folder list itself and the listing budget.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { describeViolations, runAxe } from './lib/axe.mjs';
import { startBrowser, stopBrowser } from './lib/page.mjs';

let server;
let s;
before(async () => ({ server, session: s } = await startBrowser()));
after(() => stopBrowser({ server, session: s }));

const HOME = '/home/u';
const PROJECT = '/repo/.claude/skills';
const FOLDERS = [
  { id: 'claude', path: `${HOME}/.claude/skills`, agents: ['Claude Code'], exists: true, default: true },
  { id: 'agents', path: `${HOME}/.agents/skills`, agents: ['Codex', 'Cursor', 'GitHub Copilot', 'Gemini CLI', 'OpenCode'], exists: false, default: true },
  { id: PROJECT, path: PROJECT, agents: ['Claude Code'], exists: true, default: false },
];
const folderPath = { claude: FOLDERS[0].path, agents: FOLDERS[1].path, [PROJECT]: PROJECT };
const entry = (folder, name, real, extra = {}) => ({
  name, kind: 'skill', target: real, path: `${folderPath[folder]}/${name}`, real, skill_name: 'pdf', description: 'About pdf.', same_name: [], ...extra,
});
const skill = (name, dir, installed = false) => ({ name, description: `About ${name}.`, dir, installed, problems: [] });

const VIEW = `
  const all = (sel, root = document) => Array.from(root.querySelectorAll(sel));
  const label = (b) => (b.disabled ? '[' + b.textContent + ']' : b.textContent);
  return {
    folders: all('#skill-folders .skill-folder').map((f) => [f.querySelector('.agents').textContent, f.querySelector('.path').textContent,
      (f.querySelector('.budget') || {}).textContent || '']),
    cards: all('#skills .skill').map((c) => ({
      dir: c.querySelector('.dir').textContent,
      actions: all('.actions button', c).map(label),
      places: all('.place', c).map((p) => (p.querySelector('.where') || {}).textContent + ': ' + (p.querySelector('.state') || {}).textContent +
        all('button', p).map((b) => ' [' + b.textContent + ']').join('')),
      clash: (c.querySelector('.clash') || {}).textContent || '',
      confirm: (c.querySelector('.confirm span') || {}).textContent || '',
      msg: (c.querySelector('.msg') || {}).textContent || '',
    })),
    installed: all('#installed > div').map((e) => e.classList.contains('group') ? '# ' + e.textContent
      : (e.querySelector('.name') || e).textContent + ((e.querySelector('.clash') || {}).textContent ? ' ! ' + e.querySelector('.clash').textContent : '')),
  };`;
const view = () => s.exec(VIEW);
const until = (predicate) => s.waitFor(`const v = (() => { ${VIEW} })(); return ${predicate};`);
const callsOf = (name) => s.exec('return window.__calls.filter((c) => c.command === arguments[0]).map((c) => c.args);', name);
const click = async (css) => s.click(await s.find(css));
// A button of a card's own actions, or of the question on it.
const clickText = (card, label, scope = '.actions') => s.exec(`Array.from(document.querySelectorAll('#skills .skill:nth-child(${card}) ${scope} button'))
  .find((b) => b.textContent === arguments[0]).click();`, label);

// Skill A (/a/pdf) is in Claude Code's folder, skill B (/a/b/pdf) of the same name in the
// project folder, which Claude Code reads too; C (/a/c/pdf) is installed nowhere.
const installedLists = (lists) => ({ byArg: 'to', cases: {
  '': { result: lists.claude || [] }, agents: { result: lists.agents || [] }, [PROJECT]: { result: lists[PROJECT] || [] },
} });
const twoAlike = {
  claude: [entry('claude', 'pdf', '/a/pdf', { same_name: [`${PROJECT}/pdf`] })],
  [PROJECT]: [entry(PROJECT, 'pdf', '/a/b/pdf', { same_name: [`${FOLDERS[0].path}/pdf`] })],
};

async function open(lists, more = {}, cards = 3) {
  await s.navigate(server.url('settings.html', { commands: {
    get_settings: { result: { sources: ['/a'], recent: [], show_frontmatter: true } },
    list_skill_folders: { result: FOLDERS },
    get_listing_budget: { result: 8000 },
    real_paths: { result: ['/a'] },
    scan_skills: { result: [skill('pdf', '/a/pdf', true), skill('pdf', '/a/b/pdf'), skill('pdf', '/a/c/pdf')] },
    list_installed_skills: installedLists(lists),
    ...more,
  } }));
  await until(`v.cards.length === ${cards} && v.folders.length === 3`);
}

describe('skills folders', () => {
  test('each card gives its place in every folder; two skills of one name both say so', async () => {
    await open(twoAlike);
    const v = await view();
    assert.deepEqual(v.folders.map((f) => f.slice(0, 2)), [
      ['Claude Code', `${HOME}/.claude/skills`],
      ['Codex, Cursor, GitHub Copilot, Gemini CLI, OpenCode', `${HOME}/.agents/skills (made on the first install)`],
      ['Claude Code', PROJECT],
    ]);
    const clash = (from) => `Another skill named “pdf” is installed from ${from}; agents will use only one of them`;
    assert.deepEqual(v.cards.map((c) => [c.dir, c.actions, c.places, c.clash]), [
      ['/a/pdf', ['Install'], ['~/.claude/skills: installed [Remove]', '~/.agents/skills: not installed [Install]',
        `${PROJECT}: the name leads to another skill [Replace]`], clash('/a/b/pdf')],
      ['/a/b/pdf', ['Install'], ['~/.claude/skills: the name leads to another skill [Replace]',
        '~/.agents/skills: not installed [Install]', `${PROJECT}: installed [Remove]`], clash('/a/pdf')],
      ['/a/c/pdf', ['Install'], ['~/.claude/skills: the name leads to another skill [Replace]',
        '~/.agents/skills: not installed [Install]', `${PROJECT}: the name leads to another skill [Replace]`], ''],
    ]);
    assert.deepEqual(v.installed, [
      `# ~/.claude/skills`, `pdf ! ${clash('/a/b/pdf')}`, '# ~/.agents/skills', 'Nothing here yet.', `# ${PROJECT}`, `pdf ! ${clash('/a/pdf')}`,
    ]);
  });

  test('Install goes to the free default folders with "to"; Remove per folder names its folder', async () => {
    await open(twoAlike);
    await clickText(1, 'Install');
    await s.waitFor("return window.__calls.some((c) => c.command === 'install_skill')");
    assert.deepEqual(await callsOf('install_skill'), [{ dir: '/a/pdf', name: 'pdf', to: 'agents' }]);
    await until('v.cards[0].actions[0] === "Install"');
    await s.exec(`Array.from(document.querySelectorAll('#skills .skill:nth-child(1) .place button'))[0].click();`);
    await s.waitFor("return window.__calls.some((c) => c.command === 'uninstall_skill')");
    assert.deepEqual(await callsOf('uninstall_skill'), [{ name: 'pdf' }]);
  });

  test('installing where an agent already sees another skill of the name asks first', async () => {
    await open({ claude: twoAlike.claude });
    // C into the project folder, which Claude Code reads beside ~/.claude/skills.
    await s.exec(`Array.from(document.querySelectorAll('#skills .skill:nth-child(3) .place'))[2].querySelector('button').click();`);
    await until('v.cards[2].confirm !== ""');
    assert.equal((await view()).cards[2].confirm,
      'Another skill named “pdf” is installed from /a/pdf; agents will use only one of them. Install anyway?');
    assert.deepEqual(await callsOf('install_skill'), []);
    await clickText(3, 'Cancel', '.confirm');
    await until('v.cards[2].confirm === ""');
    await s.exec(`Array.from(document.querySelectorAll('#skills .skill:nth-child(3) .place'))[2].querySelector('button').click();`);
    await until('v.cards[2].confirm !== ""');
    await clickText(3, 'Install anyway', '.confirm');
    await s.waitFor("return window.__calls.some((c) => c.command === 'install_skill')");
    assert.deepEqual(await callsOf('install_skill'), [{ dir: '/a/c/pdf', name: 'pdf', to: PROJECT }]);
    // Into the shared folder no agent reads ~/.claude/skills: no question.
    await s.exec(`Array.from(document.querySelectorAll('#skills .skill:nth-child(3) .place'))[1].querySelector('button').click();`);
    await s.waitFor("return window.__calls.filter((c) => c.command === 'install_skill').length === 2");
    assert.deepEqual((await callsOf('install_skill'))[1], { dir: '/a/c/pdf', name: 'pdf', to: 'agents' });
  });

  test('a failed install names its folder on the card', async () => {
    await open({}, { install_skill: { error: 'Cannot write in ~/.agents/skills: Permission denied (os error 13)' },
      scan_skills: { result: [skill('writer', '/a/writer')] } }, 1);
    await clickText(1, 'Install');
    await until('v.cards[0].msg !== ""');
    // Each folder's failure says which folder, unless its text does.
    assert.equal((await view()).cards[0].msg, 'Install failed: ~/.claude/skills: Cannot write in ~/.agents/skills: Permission denied (os error 13)' +
      ' · Cannot write in ~/.agents/skills: Permission denied (os error 13)');
  });

  test('a project folder is added with the folder dialog and removed from the list only', async () => {
    await open({});
    await s.exec(`window.__setDialog('open', ['/other/.agents/skills']);
      window.__setCommand('add_skill_folder', { result: arguments[0] });`, [...FOLDERS, { id: '/other/.agents/skills', path: '/other/.agents/skills',
      agents: ['Codex'], exists: true, default: false }]);
    await click('#add-skill-folder');
    await until('v.folders.length === 4');
    assert.deepEqual(await callsOf('add_skill_folder'), [{ path: '/other/.agents/skills' }]);
    await s.exec(`document.querySelector('#skill-folders .skill-folder:nth-child(4) .x').click();`);
    await until('v.folders.length === 3');
    assert.deepEqual(await callsOf('remove_skill_folder'), [{ path: '/other/.agents/skills' }]);
    await s.exec(`window.__setCommand('add_skill_folder', { error: '“/f” is a file, not a folder.' }); window.__setDialog('open', ['/f']);`);
    await click('#add-skill-folder');
    await s.waitFor("return document.getElementById('folder-status').textContent !== ''");
    assert.equal(await s.exec("return document.getElementById('folder-status').textContent;"), 'Add failed: “/f” is a file, not a folder.');
  });
});

// The rows, clash lines and folder list pass the same contrast and naming rules as the
// rest of the page, light and dark, with a question open too.
for (const dark of [false, true]) {
  test(`axe finds no WCAG 2 A/AA violation with several folders (${dark ? 'dark' : 'light'})`, async () => {
    await open(twoAlike);
    if (dark) await s.exec('document.documentElement.classList.add("theme-dark"); return true;');
    await s.exec(`Array.from(document.querySelectorAll('#skills .skill:nth-child(3) .place'))[2].querySelector('button').click();`);
    await until('v.cards[2].confirm !== ""');
    const violations = await runAxe(s);
    assert.deepEqual(violations, [], describeViolations(violations));
  });
}

describe('the listing budget', () => {
  const listed = (chars) => chars.map((n, i) => ({ agentName: String.fromCharCode(97 + i), description: 'x'.repeat(n - 1) }));
  const cases = [
    ['below', [50], 100, 'Agents list 1 skill from here: 50 of 100 characters of name and description.'],
    ['at', [50, 50], 100, 'Agents list 2 skills from here: 100 of 100 characters of name and description.'],
    ['over', [50, 50, 10], 100, 'Agents list 3 skills from here: 110 of 100 characters of name and description — over the budget: the ' +
      'description of “c” would be cut.'],
    ['far over', [60, 60, 60, 5, 5, 5, 5, 5], 100, 'Agents list 8 skills from here: 205 of 100 characters of name and description — over the ' +
      'budget: the descriptions of “b”, “c”, “d”, “e”, “f” and 2 more would be cut.'],
    ['empty', [], 100, 'No skills listed from here.'],
  ];
  for (const [name, chars, budget, expected] of cases) {
    test(`${name} the budget`, async () => {
      if (!(await s.exec('return typeof window.budgetText === "function";'))) await open({});
      assert.equal(await s.exec('return window.budgetText(arguments[0], arguments[1]);', listed(chars), budget), expected);
    });
  }

  test('each folder shows its line; a new budget is kept and measured against', async () => {
    const long = 'y'.repeat(120);
    await open({ claude: [entry('claude', 'pdf', '/a/pdf', { description: long })] }, { get_listing_budget: { result: 200 } });
    await until('v.folders[0][2] !== ""');
    assert.equal((await view()).folders[0][2], 'Agents list 1 skill from here: 123 of 200 characters of name and description.');
    assert.equal((await view()).folders[1][2], 'No skills listed from here.');
    await s.exec(`const input = document.getElementById('listing-budget'); input.value = '100';
      input.dispatchEvent(new Event('change'));`);
    await until('v.folders[0][2].includes("over the budget")');
    assert.equal((await view()).folders[0][2], 'Agents list 1 skill from here: 123 of 100 characters of name and description — over the budget: ' +
      'the description of “pdf” would be cut.');
    assert.deepEqual(await callsOf('set_listing_budget'), [{ budget: 100 }]);
  });
});
