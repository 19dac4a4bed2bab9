// The program in Simplified Chinese and in Japanese: the menu bar read from the
// accessibility bus (its labels in the language, its shortcuts those of English), the
// window titles, the details bar's field names, a skill check's message, the settings
// page's Search button and an error on a skill card, all from the one catalogue.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { invoke, launchProgram, makeHome, switchToPage, until } from './lib/app.mjs';
import { editorWindow, geometry, keys, readBar, requireAtspi, xdotool, xWindows } from './lib/desktop.mjs';
import { inspectPage } from './lib/page_text.mjs';

const NAMES = join(dirname(fileURLToPath(import.meta.url)), 'lib', 'atspi_names.py');
const run = promisify(execFile);
async function controls(pid, title) {
  const { stdout } = await run('/usr/bin/python3', [NAMES, 'controls', '--pid', String(pid), '--window', title],
    { timeout: 90000 });
  return JSON.parse(stdout);
}

const LANGUAGES = [
  {
    language: 'zh_CN', locale: 'zh_CN.UTF-8',
    bar: ['PenRook', '文件', '编辑', '视图', '帮助'],
    items: { 'File/Save As…': '文件/另存为…', 'Edit/Find and Replace…': '编辑/查找和替换…',
      'View/Show Skill Details': '视图/显示技能详情', 'File/Open Recent/Clear Menu': '文件/打开最近的文件/清除菜单' },
    fields: ['名称', '描述'],
    nameCheck: '名称只能包含小写字母 a–z、数字和连字符。',
    settingsTitle: 'PenRook 设置', search: '搜索',
    installFailed: '安装失败：', sourceMissing: '找不到来源文件夹。',
  },
  {
    language: 'ja', locale: 'ja_JP.UTF-8',
    bar: ['PenRook', 'ファイル', '編集', '表示', 'ヘルプ'],
    items: { 'File/Save As…': 'ファイル/名前を付けて保存…', 'Edit/Find and Replace…': '編集/検索と置換…',
      'View/Show Skill Details': '表示/スキルの詳細を表示', 'File/Open Recent/Clear Menu': 'ファイル/最近使ったファイルを開く/メニューを消去' },
    fields: ['名前', '説明'],
    nameCheck: '名前に使えるのは小文字の a–z、数字、ハイフンだけです。',
    settingsTitle: 'PenRook の設定', search: '検索',
    installFailed: 'インストールに失敗しました: ', sourceMissing: 'ソースフォルダーが見つかりません。',
  },
];

// Makes the window as small as it goes and waits until it has settled there.
async function minimise(win, min) {
  xdotool('windowsize', win.id, '300', '200');
  await until(() => { const g = geometry(win.id); return g.width >= min.width && g.height >= min.height ? g : null; },
    { timeout: 10000, what: 'the window at its minimum size' });
}

// The English bar's entries, in order, with their shortcuts: a translated bar has the
// same entries and the same shortcuts.
const ENGLISH_SHORTCUTS = [
  ['File/Save As…', '<Primary><Shift>s'], ['Edit/Find and Replace…', '<Primary>r'],
];

for (const lang of LANGUAGES) {
  describe(`PenRook with LANGUAGE=${lang.language}`, () => {
    let home;
    let session;
    let program;
    let source;
    let skill;

    before(async () => {
      requireAtspi();
      home = makeHome();
      source = join(home.home, 'skills');
      skill = join(source, 'pdf-tools');
      mkdirSync(skill, { recursive: true });
      // A name the checks refuse (an upper-case letter), in a folder of that name.
      const bad = join(source, 'Bad-Name');
      mkdirSync(bad, { recursive: true });
      writeFileSync(join(bad, 'SKILL.md'), '---\nname: Bad-Name\ndescription: Checks a name.\n---\n\n# Bad\n');
      writeFileSync(join(skill, 'SKILL.md'), '---\nname: pdf-tools\ndescription: Reads PDF forms.\n---\n\n# PDF\n');
      ({ session, program } = await launchProgram({
        home, args: [join(bad, 'SKILL.md')],
        env: { LANGUAGE: lang.language, LANG: lang.locale, LC_ALL: '', LC_MESSAGES: '' },
      }));
      await session.waitFor('return document.getElementById("fm-name").value === "Bad-Name"', { timeout: 30000 });
    });
    after(async () => {
      await session?.close();
      home?.remove();
    });

    test('the menu bar is in the language, with the English shortcuts', async () => {
      const bar = await readBar(program.pid);
      const menus = bar.filter((e) => e.path.length === 1).map((e) => e.label);
      assert.deepEqual(menus, lang.bar);
      const byPath = new Map(bar.map((e) => [e.path.join('/'), e]));
      for (const [english, shown] of Object.entries(lang.items)) {
        assert.ok(byPath.has(shown), `${shown} (${english}) among ${[...byPath.keys()].join(', ')}`);
      }
      for (const [english, shortcut] of ENGLISH_SHORTCUTS) {
        assert.equal(byPath.get(lang.items[english]).shortcut, shortcut, english);
      }
    });

    test('the details bar names its fields, and a check says its message, in the language', async () => {
      const win = await editorWindow({ program, title: 'SKILL.md — PenRook' });
      const fields = (await controls(program.pid, win.name)).filter(([role]) => role === 'entry' || role === 'text')
        .map(([, name]) => name);
      for (const name of lang.fields) assert.ok(fields.includes(name), `${name} among ${JSON.stringify(fields)}`);
      await session.waitFor('return document.querySelectorAll("#sc-name .sc-problem").length > 0', { timeout: 20000 });
      const shown = await session.exec('return [...document.querySelectorAll("#sc-name .sc-problem")].map((e) => e.textContent)');
      assert.ok(shown.includes(lang.nameCheck), JSON.stringify(shown));
      // At its minimum size the window clips none of its texts.
      await minimise(win, { width: 640, height: 420 });
      assert.deepEqual((await inspectPage(session, home.home)).clipped, []);
    });

    test('the settings page: its title, its Search button and an error on a card', async () => {
      assert.deepEqual(await invoke(session, 'set_settings', { settings: { sources: [source], recent: [], show_frontmatter: true } }),
        { ok: null });
      // The editor window is at its minimum size by now.
      await keys(program.windows().find((w) => w.name === 'SKILL.md — PenRook'), 'ctrl+comma');
      await until(() => xWindows().find((w) => w.name === lang.settingsTitle), { timeout: 30000, what: 'the settings window' });
      await switchToPage(session, 'settings.html', '!!document.querySelector("#sources .source")');
      const buttons = (await controls(program.pid, lang.settingsTitle)).filter(([role]) => role === 'push button')
        .map(([, n]) => n);
      assert.ok(buttons.includes(lang.search), `${lang.search} among ${JSON.stringify(buttons)}`);
      await session.click(await session.find('#search'));
      await session.waitFor('return !!document.querySelector("#skills .skill .actions .btn")', { timeout: 30000 });
      // The folder goes away after the scan: installing it fails, and the card says so.
      rmSync(skill, { recursive: true, force: true });
      await session.execAsync(`
        const card = [...document.querySelectorAll('#skills .skill')].find((c) => c.textContent.includes('pdf-tools'));
        card.querySelector('.actions .btn').click();`);
      await session.waitFor('return !!document.querySelector("#skills .skill .msg.error")', { timeout: 20000 });
      const note = await session.exec('return document.querySelector("#skills .skill .msg.error").textContent');
      // One failure for each skills folder the install went to, each said in the language.
      assert.ok(note.startsWith(lang.installFailed) && note.includes(lang.sourceMissing), note);
      await minimise(xWindows().find((w) => w.name === lang.settingsTitle), { width: 560, height: 420 });
      assert.deepEqual((await inspectPage(session, home.home)).clipped, []);
    });
  });
}
