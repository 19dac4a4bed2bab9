// The menu bar of the running program: its shortcuts from the keyboard (in the editor
// window and with the settings window in front), the settings window as a single
// window, and the bar itself read and clicked from outside through the accessibility
// bus: its entries, Open Recent, the Show Skill Details check mark and Clear Menu.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { bridgeSettled, invoke, launch, makeHome, readSettings, sleep, until } from './lib/app.mjs';
import {
  choose, editorWindow, keys, pressUntil, readBar, requireAtspi, windowPid, xWindows as windows,
} from './lib/desktop.mjs';

// ---- The program from outside -------------------------------------------------------

const settingsWindows = () => windows().filter((w) => w.name === 'PenRook Settings');
const alive = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };

// The bar as compact rows "path | kind | enabled | checked | shortcut".
const rows = (bar) => bar.map((e) => [e.path.join('/'), e.kind, e.enabled ? 'on' : 'off',
  e.checked ? 'checked' : '-', e.shortcut ?? '-'].join(' | '));
const recentRows = (bar) => rows(bar).filter((r) => r.startsWith('File/Open Recent/'));
// The installed spelling dictionaries depend on the machine: their rows are read apart.
const LANGUAGES = 'Edit/Spelling/Language/';
const machineFree = (rowList) => rowList.filter((r) => !r.startsWith(LANGUAGES));
// Everything but the two parts that a rebuild may change (the recent files and the check
// mark) and the machine's dictionaries.
const withoutRecent = (rowList) => machineFree(rowList).filter((r) => !r.startsWith('File/Open Recent/'))
  .map((r) => r.replace(/^(View\/Show Skill Details \| check \| on) \| (checked|-)/, '$1 | ?'));

// Records every event the native part sends to the editor page, next to the page's own
// handling of it.
async function recordEvents(session) {
  await session.execAsync(`
    window.__seen = [];
    for (const name of ['menu', 'open-file', 'set_frontmatter'])
      await window.penrook.listen(name, (e) => window.__seen.push({ event: name, payload: e.payload }));`);
}
const seen = (session) => session.exec('return window.__seen');
const forget = (session) => session.exec('window.__seen = []');
const waitSeen = (session, n, what) =>
  until(async () => ((await seen(session)).length >= n ? seen(session) : null), { timeout: 30000, what });

// ---- Shortcuts ----------------------------------------------------------------------

// Every document and editing command of the bar with its key. Where the editor page
// answers with a native dialog, the dialog's title is given; the test cancels it. (The
// engine shows no print dialog to a page that is under automation, so Print has none.)
const SHORTCUTS = [
  { key: 'ctrl+o', payload: 'open', dialog: 'Open' },
  { key: 'ctrl+s', payload: 'save' }, // the document is bound to a file: no dialog
  { key: 'ctrl+shift+s', payload: 'save_as', dialog: 'Save' },
  { key: 'ctrl+shift+p', payload: 'save_pdf', dialog: 'Save' },
  { key: 'ctrl+p', payload: 'print' },
  { key: 'ctrl+f', payload: 'find' },
  { key: 'ctrl+r', payload: 'replace' },
  { key: 'ctrl+n', payload: 'new' },
];

describe('shortcuts of the menu bar', () => {
  let home;
  let session;
  let editor;
  let pid;
  let doc;

  before(async () => {
    home = makeHome();
    const dir = join(home.home, 'docs');
    mkdirSync(dir, { recursive: true });
    doc = join(dir, 'bound.md');
    writeFileSync(doc, '# Bound\n');
    session = await launch({ home });
    editor = await editorWindow();
    pid = windowPid(editor.id);
    await recordEvents(session);
  });
  after(async () => {
    if (session) await session.close();
    home?.remove();
  });

  // Opens the document so that Save writes it without asking, then changes the text.
  async function bindDocument(text) {
    await session.execAsync('await openPath(a[0]); editor.setMarkdown(a[1]);', doc, text);
    assert.equal(await session.exec('return currentPath'), doc);
  }

  // Presses every shortcut of the table in `target` and checks that each reaches the
  // editor page as exactly one `menu` event with its id.
  async function pressAll(target, label) {
    const text = `# Saved from ${label}\n`;
    await bindDocument(text);
    await forget(session);
    for (const c of SHORTCUTS) {
      const known = new Set(windows().map((w) => w.id));
      await keys(target, c.key);
      if (c.dialog) {
        // The page shows its dialog first; it is modal, so it is dealt with at once.
        const dialog = await until(() => windows().find((w) => !known.has(w.id) && w.name === c.dialog),
          { timeout: 60000, what: `the ${c.dialog} dialog after ${c.key}` });
        await pressUntil(dialog, 'Escape', () => !windows().some((w) => w.id === dialog.id), `the ${c.dialog} dialog to close`);
      }
      const events = await waitSeen(session, 1, `the ${c.payload} event after ${c.key} in the ${label}`);
      assert.deepEqual(events, [{ event: 'menu', payload: c.payload }], `${c.key} in the ${label}`);
      if (c.payload === 'save') {
        await until(() => readFileSync(doc, 'utf8').includes(`Saved from ${label}`), { what: 'the document to be saved' });
      }
      await forget(session);
    }
    assert.equal(await session.exec('return currentPath'), null, 'New left an untitled document');
    assert.ok(alive(pid));
  }

  test('each command key reaches the editor page as its menu event', async () => {
    await pressAll(editor, 'editor window');
  });

  test('Ctrl+, opens exactly one settings window however often it is pressed', async () => {
    assert.equal(settingsWindows().length, 0);
    await keys(editor, 'ctrl+comma');
    const settings = await until(() => settingsWindows()[0], { timeout: 60000, what: 'the settings window' });
    await keys(editor, 'ctrl+comma');
    await keys(settings, 'ctrl+comma');
    await keys(editor, 'ctrl+comma');
    // Keys are handled in order: once the event of the last key has reached the page,
    // every Ctrl+, before it has been handled too.
    await forget(session);
    await keys(settings, 'ctrl+f');
    await waitSeen(session, 1, 'the find event behind the Ctrl+, presses');
    await sleep(500); // nothing shows that no second window is coming: give one time to map
    assert.deepEqual(settingsWindows().map((w) => w.id), [settings.id]);
    // The second window shows the settings page.
    const handles = await session.windowHandles();
    assert.equal(handles.length, 2);
    const mine = await session.windowHandle();
    const other = handles.find((h) => h !== mine);
    await session.switchTo(other);
    try {
      await session.waitFor('return location.href.endsWith("settings.html") && document.readyState === "complete"', { timeout: 30000 });
    } finally {
      await session.switchTo(mine);
    }
  });

  test('each command key reaches the editor page while the settings window is in front', async () => {
    const settings = settingsWindows()[0];
    assert.ok(settings, 'the settings window is open');
    await pressAll(settings, 'settings window');
    assert.equal(settingsWindows().length, 1);
  });

  test('Ctrl+W closes only the settings window; Ctrl+, then opens a new one', async () => {
    const settings = settingsWindows()[0];
    await keys(settings, 'ctrl+w');
    await until(() => settingsWindows().length === 0, { timeout: 30000, what: 'the settings window to close' });
    assert.ok(windows().some((w) => w.id === editor.id), 'the editor window stays');
    await keys(editor, 'ctrl+comma');
    const again = await until(() => settingsWindows()[0], { timeout: 60000, what: 'a new settings window' });
    assert.notEqual(again.id, settings.id);
    assert.equal(settingsWindows().length, 1);
  });

  test('Ctrl+Q ends the program at once, settings window and all', async () => {
    assert.equal(settingsWindows().length, 1);
    await keys(editor, 'ctrl+q');
    await until(() => !alive(pid), { timeout: 30000, what: 'the program to end' });
  });
});

// ---- The bar through the accessibility bus ------------------------------------------

// The whole bar after start-up with no settings file: what a screen reader reads.
const START_BAR = [
  'PenRook | menu | on | - | -',
  'PenRook/About PenRook | item | on | - | -',
  'PenRook/ | separator | on | - | -',
  'PenRook/Settings… | item | on | - | <Primary>comma',
  'PenRook/ | separator | on | - | -',
  'PenRook/Quit PenRook | item | on | - | <Primary>q',
  'File | menu | on | - | -',
  'File/New | item | on | - | <Primary>n',
  'File/New Skill… | item | on | - | <Primary><Shift>n',
  'File/Open… | item | on | - | <Primary>o',
  'File/Open Recent | menu | on | - | -',
  'File/Open Recent/No Recent Files | item | off | - | -',
  'File/ | separator | on | - | -',
  'File/Save | item | on | - | <Primary>s',
  'File/Save As… | item | on | - | <Primary><Shift>s',
  'File/Save as PDF… | item | on | - | <Primary><Shift>p',
  'File/Export Skill as ZIP… | item | on | - | -',
  'File/ | separator | on | - | -',
  'File/Print… | item | on | - | <Primary>p',
  'File/ | separator | on | - | -',
  'File/Close Window | item | on | - | <Primary>w',
  'Edit | menu | on | - | -',
  'Edit/Undo | item | on | - | <Primary>z',
  'Edit/Redo | item | on | - | <Primary><Shift>z',
  'Edit/ | separator | on | - | -',
  'Edit/Cut | item | on | - | <Primary>x',
  'Edit/Copy | item | on | - | <Primary>c',
  'Edit/Paste | item | on | - | <Primary>v',
  'Edit/Select All | item | on | - | <Primary>a',
  'Edit/ | separator | on | - | -',
  'Edit/Find… | item | on | - | <Primary>f',
  'Edit/Find and Replace… | item | on | - | <Primary>r',
  'Edit/ | separator | on | - | -',
  'Edit/Spelling | menu | on | - | -',
  'Edit/Spelling/Check Spelling While Typing | check | on | checked | -',
  'Edit/Spelling/ | separator | on | - | -',
  'Edit/Spelling/Language | menu | on | - | -',
  'View | menu | on | - | -',
  'View/Show Skill Details | check | on | checked | -',
  'View/Show Outline | check | on | - | <Primary><Shift>o',
  'View/ | separator | on | - | -',
  'View/Toggle Full Screen | item | on | - | F11',
  'Help | menu | on | - | -',
  'Help/About PenRook | item | on | - | -',
  'Help/Visit penrook.app | item | on | - | -',
];

const RECENT_TAIL = ['File/Open Recent/ | separator | on | - | -', 'File/Open Recent/Clear Menu | item | on | - | -'];
const recentEntry = (label) => `File/Open Recent/${label} | item | on | - | -`;

describe('the menu bar through the accessibility bus', () => {
  let home;
  let session;
  let pid;
  let dir;
  let paths;
  let opened;

  before(async () => {
    requireAtspi();
    home = makeHome();
    dir = join(home.home, 'docs');
    mkdirSync(dir, { recursive: true });
    paths = [];
    for (let i = 1; i <= 12; i++) {
      const p = join(dir, `r${String(i).padStart(2, '0')}.md`);
      writeFileSync(p, `# Recent ${i}\n`);
      paths.push(p);
    }
    // A stand-in for the desktop's URL opener that notes what it was asked to open.
    const bin = join(home.home, 'bin');
    mkdirSync(bin);
    opened = join(home.home, 'opened.txt');
    writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`, { mode: 0o755 });
    session = await launch({ home, env: { PATH: `${bin}:${process.env.PATH}` } });
    pid = windowPid((await editorWindow()).id);
    await recordEvents(session);
  });
  after(async () => {
    if (session) await session.close();
    home?.remove();
  });

  test('after start-up: five menus with every label, state and shortcut', async () => {
    const bar = await readBar(pid);
    assert.deepEqual(machineFree(rows(bar)), START_BAR);
    // One check item per installed dictionary (the test machine has the English ones),
    // the first of them chosen: the desktop's language leads the list.
    const languages = bar.filter((e) => e.path.join('/').startsWith(LANGUAGES));
    assert.ok(languages.length >= 1, JSON.stringify(languages));
    assert.ok(languages.every((e) => e.kind === 'check' && e.enabled), JSON.stringify(languages));
    assert.deepEqual(languages.map((e) => e.checked), languages.map((_, i) => i === 0));
    assert.ok(languages.some((e) => e.label === 'English (United States)'), JSON.stringify(languages));
  });

  test('twelve add_recent calls: Open Recent lists the newest ten by file name', async () => {
    for (const p of paths) assert.deepEqual(await invoke(session, 'add_recent', { path: p }), { ok: null }, p);
    const newest = paths.slice(2).reverse();
    assert.deepEqual(readSettings(home).recent, newest);
    const bar = await readBar(pid);
    assert.deepEqual(recentRows(bar), [...newest.map((p) => recentEntry(p.split('/').pop())), ...RECENT_TAIL]);
    // The rest of the bar is rebuilt identical.
    assert.deepEqual(withoutRecent(rows(bar)), withoutRecent(START_BAR));
  });

  test('choosing an entry sends its path as open-file; the page opens it and it moves to the top', async () => {
    const chosen = paths[4];
    await forget(session);
    await choose(pid, 'File', 'Open Recent', 'r05.md');
    assert.deepEqual(await waitSeen(session, 1, 'open-file'), [{ event: 'open-file', payload: chosen }]);
    await session.waitFor('return currentPath === arguments[0]', { timeout: 30000 }, chosen);
    assert.equal(await session.exec('return editor.getMarkdown().trim()'), '# Recent 5');
    await until(() => readSettings(home)?.recent?.[0] === chosen, { what: 'the chosen file to head the list' });
    assert.deepEqual(readSettings(home).recent, [chosen, ...paths.slice(2).reverse().filter((p) => p !== chosen)]);
    const labels = recentRows(await readBar(pid));
    assert.equal(labels.length, 12);
    assert.equal(labels[0], recentEntry('r05.md'));
  });

  test('entries with equal labels keep their own paths', async () => {
    const a = join(dir, 'a', 'SKILL.md');
    const b = join(dir, 'b', 'SKILL.md');
    const folder = join(dir, 'writer') + '/';
    for (const p of [a, b, folder]) assert.deepEqual(await invoke(session, 'add_recent', { path: p }), { ok: null });
    const labels = recentRows(await readBar(pid)).slice(0, 3);
    assert.deepEqual(labels, [recentEntry('writer'), recentEntry('SKILL.md'), recentEntry('SKILL.md')]);
    // The second "SKILL.md" is the older one, from folder a. Its file does not exist:
    // it is sent all the same, and stays listed where it is.
    await forget(session);
    await choose(pid, 'File', 'Open Recent', ['SKILL.md', 2]);
    assert.deepEqual(await waitSeen(session, 1, 'open-file'), [{ event: 'open-file', payload: a }]);
    await bridgeSettled(session);
    assert.deepEqual(readSettings(home).recent.slice(0, 3), [folder, b, a]);
  });

  test('each Open Recent entry shows its full path as its tooltip once the submenu is shown', async () => {
    const newest = readSettings(home).recent.slice(0, 3);
    await choose(pid, 'File');
    await choose(pid, 'File', 'Open Recent');
    const tooltips = await until(async () => {
      const entries = (await readBar(pid)).filter((e) => e.path.join('/').startsWith('File/Open Recent/') && e.kind === 'item');
      const shown = entries.slice(0, 3).map((e) => e.tooltip);
      return shown.every(Boolean) ? shown : null;
    }, { what: 'the tooltips of the recent entries' });
    assert.deepEqual(tooltips, newest);
    const clear = (await readBar(pid)).find((e) => e.path.join('/') === 'File/Open Recent/Clear Menu');
    assert.equal(clear.tooltip, null);
    const editor = await editorWindow();
    await keys(editor, 'Escape');
    await keys(editor, 'Escape');
    await keys(editor, 'Escape');
  });

  test('View → Show Skill Details flips the check mark, the saved setting and the page', async () => {
    const recent = readSettings(home).recent;
    for (const value of [false, true]) {
      await forget(session);
      await choose(pid, 'View', 'Show Skill Details');
      assert.deepEqual(await waitSeen(session, 1, 'set_frontmatter'), [{ event: 'set_frontmatter', payload: value }]);
      assert.deepEqual(readSettings(home), { sources: [], recent, show_frontmatter: value });
      const item = (await readBar(pid)).find((e) => e.path.join('/') === 'View/Show Skill Details');
      assert.equal(item.checked, value);
      assert.equal(item.enabled, true);
      assert.equal(await session.exec('return document.getElementById("fm-bar").style.display'), value ? '' : 'none');
    }
  });

  test('View → Show Outline and Ctrl+Shift+O flip the check mark, the state file and the page', async () => {
    const stateFile = join(home.config, 'app.penrook.PenRook', 'state.json');
    const outlineShown = () => session.exec('return !document.getElementById("outline").hidden');
    const mark = async () => (await readBar(pid)).find((e) => e.path.join('/') === 'View/Show Outline').checked;
    const editor = await editorWindow();
    for (const [how, value] of [['menu', true], ['key', false], ['key', true], ['menu', false]]) {
      if (how === 'menu') await choose(pid, 'View', 'Show Outline');
      else await keys(editor, 'ctrl+shift+o');
      await until(async () => (await outlineShown()) === value, { timeout: 30000, what: `the outline ${value ? 'shown' : 'hidden'} by the ${how}` });
      await until(async () => (await mark()) === value, { timeout: 30000, what: 'the check mark' });
      assert.equal(JSON.parse(readFileSync(stateFile, 'utf8')).show_outline, value);
    }
    // The shortcut belongs to the bar: no menu event reaches the page for it.
    assert.deepEqual((await seen(session)).filter((e) => e.event === 'menu'), []);
  });

  test('Edit → Spelling: the check and the language are kept in the state file', async () => {
    const stateFile = join(home.config, 'app.penrook.PenRook', 'state.json');
    const item = async (path) => (await readBar(pid)).find((e) => e.path.join('/') === path);
    const check = 'Edit/Spelling/Check Spelling While Typing';
    for (const value of [false, true]) {
      await choose(pid, 'Edit', 'Spelling', 'Check Spelling While Typing');
      await until(async () => (await item(check)).checked === value, { timeout: 30000, what: 'the check mark' });
      assert.equal(JSON.parse(readFileSync(stateFile, 'utf8')).spell_check, value);
    }
    const languages = (await readBar(pid)).filter((e) => e.path.join('/').startsWith(LANGUAGES));
    const last = languages[languages.length - 1];
    await choose(pid, 'Edit', 'Spelling', 'Language', last.label);
    await until(async () => (await item(last.path.join('/'))).checked, { timeout: 30000, what: 'the chosen language' });
    const marked = (await readBar(pid)).filter((e) => e.path.join('/').startsWith(LANGUAGES) && e.checked);
    assert.deepEqual(marked.map((e) => e.label), [last.label]);
    assert.match(JSON.parse(readFileSync(stateFile, 'utf8')).spell_language, /^[a-z]{2}[_-]/);
  });

  test('Open Recent → Clear Menu leaves only the disabled placeholder', async () => {
    await choose(pid, 'View', 'Show Skill Details'); // leave the details hidden across the clear
    await waitSeen(session, 1, 'set_frontmatter');
    await forget(session);
    await choose(pid, 'File', 'Open Recent', 'Clear Menu');
    await until(async () => recentRows(await readBar(pid)).length === 1, { timeout: 30000, what: 'the cleared submenu' });
    const bar = await readBar(pid);
    assert.deepEqual(recentRows(bar), ['File/Open Recent/No Recent Files | item | off | - | -']);
    assert.deepEqual(withoutRecent(rows(bar)), withoutRecent(START_BAR));
    assert.equal(bar.find((e) => e.path.join('/') === 'View/Show Skill Details').checked, false);
    assert.deepEqual(readSettings(home), { sources: [], recent: [], show_frontmatter: false });
    // The placeholder cannot be chosen, and Clear Menu tells the pages nothing.
    await assert.rejects(choose(pid, 'File', 'Open Recent', 'No Recent Files'), /disabled/);
    assert.deepEqual(await seen(session), []);
  });
  test('About and Settings open one window each, from either About item; Visit opens the web site', async () => {
    const named = (title) => windows().filter((w) => w.name === title);
    await choose(pid, 'PenRook', 'About PenRook');
    const about = await until(() => named('About PenRook')[0], { timeout: 60000, what: 'the About window' });
    await choose(pid, 'Help', 'About PenRook');
    await choose(pid, 'PenRook', 'About PenRook');
    await choose(pid, 'PenRook', 'Settings…');
    const settings = await until(() => named('PenRook Settings')[0], { timeout: 60000, what: 'the settings window' });
    await choose(pid, 'PenRook', 'Settings…');
    await choose(pid, 'Help', 'About PenRook');
    await choose(pid, 'Help', 'Visit penrook.app');
    // Choices are handled in order: once this one has reached the page, all before it
    // have been handled.
    await forget(session);
    await choose(pid, 'Edit', 'Find…');
    assert.deepEqual(await waitSeen(session, 1, 'the find event'), [{ event: 'menu', payload: 'find' }]);
    await until(() => { try { return readFileSync(opened, 'utf8'); } catch { return ''; } }, { what: 'the URL opener' });
    await sleep(500); // nothing shows that no second window or opener is coming: give one time
    assert.deepEqual(named('About PenRook').map((w) => w.id), [about.id]);
    assert.deepEqual(named('PenRook Settings').map((w) => w.id), [settings.id]);
    assert.equal(readFileSync(opened, 'utf8'), 'https://penrook.app\n');
    // Closed as a person does, with Close Window: destroying a window from outside
    // (xdotool windowclose) makes the toolkit end the whole program on the X error.
    for (const w of [about, settings]) {
      await keys(w, 'ctrl+w');
      await until(() => !windows().some((x) => x.id === w.id), { what: `${w.name} to close` });
    }
    assert.ok(alive(pid));
  });
});

// ---- A settings file that cannot be written -----------------------------------------

describe('menu actions while the settings cannot be saved', () => {
  let home;
  let session;
  let pid;
  let blocker;

  before(async () => {
    requireAtspi();
    home = makeHome();
    // A plain file where the settings folder belongs: every save fails.
    blocker = join(home.config, 'app.penrook.PenRook');
    writeFileSync(blocker, 'not a folder\n');
    session = await launch({ home });
    pid = windowPid((await editorWindow()).id);
    await recordEvents(session);
  });
  after(async () => {
    if (session) await session.close();
    home?.remove();
  });

  test('toggling starts from the unchanged defaults each time; the bar stays usable and the program lives', async () => {
    for (let round = 1; round <= 2; round++) {
      await forget(session);
      await choose(pid, 'View', 'Show Skill Details');
      assert.deepEqual(await waitSeen(session, 1, `set_frontmatter, round ${round}`),
        [{ event: 'set_frontmatter', payload: false }], `round ${round}`);
      const bar = await readBar(pid);
      assert.equal(bar.find((e) => e.path.join('/') === 'View/Show Skill Details').checked, false, `round ${round}`);
      assert.ok(alive(pid));
    }
    assert.equal(readFileSync(blocker, 'utf8'), 'not a folder\n');

    // Recording a recent file fails with the save's error and leaves the submenu alone.
    const added = await invoke(session, 'add_recent', { path: join(home.home, 'x.md') });
    assert.equal(typeof added.err, 'string');
    assert.ok(added.err.length > 0);
    const bar = await readBar(pid);
    assert.deepEqual(recentRows(bar), ['File/Open Recent/No Recent Files | item | off | - | -']);
    assert.deepEqual(withoutRecent(rows(bar)), withoutRecent(START_BAR));

    // The bar still answers the keyboard and the mouse.
    const editor = await editorWindow();
    await forget(session);
    await keys(editor, 'ctrl+f');
    assert.deepEqual(await waitSeen(session, 1, 'the find event'), [{ event: 'menu', payload: 'find' }]);
    await forget(session);
    await choose(pid, 'Edit', 'Find and Replace…');
    assert.deepEqual(await waitSeen(session, 1, 'the replace event'), [{ event: 'menu', payload: 'replace' }]);
    assert.ok(alive(pid));
  });
});
