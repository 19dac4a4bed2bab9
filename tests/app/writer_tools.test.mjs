// The writer's everyday tools in the built program: spelling checked as the user
// types (the engine's marking shown by the context menu on the word, read off the
// screen), the outline of the document in both tabs, and the document of the last run
// back at the next start with its caret and view.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { after, before, describe, test } from 'node:test';
import { launchProgram, makeHome, until } from './lib/app.mjs';
import {
  choose, editorWindow, keys, readBar, requireAtspi, requireTool, typeText, waitTitle, xdotool,
} from './lib/desktop.mjs';

const stateFileOf = (home) => join(home.config, 'app.penrook.PenRook', 'state.json');

function readState(home) {
  try {
    return JSON.parse(readFileSync(stateFileOf(home), 'utf8'));
  } catch {
    return null;
  }
}

// One run of the program: `body` gets the session, the program and its editor window;
// the program is quit (Don't Save when asked) however the body ends.
async function run(home, args, body) {
  const { session, program } = await launchProgram({ home, args });
  let win = null;
  try {
    win = await editorWindow({ program });
    await body(session, program, win);
  } finally {
    await program.quit(win);
    await session.close().catch(() => {});
  }
}

// The screen point of the middle of `word`'s first occurrence in the text of the
// elements matching `selector`, inside the editor window.
async function pointOfWord(session, win, selector, word) {
  const r = await session.exec(`
    for (const el of document.querySelectorAll(arguments[0])) {
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.data.indexOf(arguments[1]);
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + arguments[1].length);
        const box = range.getBoundingClientRect();
        return { x: box.left + box.width / 2, y: box.top + box.height / 2, inner: window.innerHeight,
          left: box.left, top: box.top, width: box.width, height: box.height };
      }
    }
    return null;`, selector, word);
  assert.ok(r, `"${word}" in ${selector}`);
  const top = win.y + (win.height - r.inner);
  return { x: Math.round(win.x + r.x), y: Math.round(top + r.y),
    box: { x: Math.round(win.x + r.left), y: Math.round(top + r.top), width: Math.ceil(r.width), height: Math.ceil(r.height) } };
}

// Whether the engine's red underline of a misspelling shows under the word: its red
// pixels counted on the screen, from the word's box to a few pixels below it.
function underlined(home, { box }) {
  const png = join(home.home, `word-${box.x}-${box.y}.png`);
  execFileSync('import', ['-window', 'root', '-crop', `${box.width}x${box.height + 6}+${box.x}+${box.y}`, png]);
  const pixels = execFileSync('convert', [png, '-depth', '8', 'txt:-'], { encoding: 'utf8' });
  let red = 0;
  for (const m of pixels.matchAll(/\((\d+),(\d+),(\d+)/g)) {
    const [r, g, b] = [Number(m[1]), Number(m[2]), Number(m[3])];
    // The thin wavy line is drawn smoothed: pale red on white.
    if (r > 200 && r - g > 30 && r - b > 30) red++;
  }
  return red >= 5;
}

// Right-clicks the point and reads the context menu that opens there off the screen;
// Escape closes it again.
async function contextMenuAt(home, win, { x, y }) {
  xdotool('mousemove', '--sync', String(x), String(y));
  xdotool('click', '3');
  let text = '';
  await until(() => {
    const png = join(home.home, `menu-${x}-${y}.png`);
    execFileSync('import', ['-window', 'root', '-crop', `360x420+${x}+${y + 4}`, png]);
    text = execFileSync('tesseract', [png, '-'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    return /Paste|Select All/.test(text);
  }, { timeout: 20000, what: 'the context menu' });
  await keys(win, 'Escape');
  return text;
}

// The menu of a misspelled word offers to add it to the dictionary or to ignore it.
const MARKED = /Add to Dictionary|\bIgnore\b/;

describe('spelling as you type', () => {
  let home;
  before(() => {
    requireAtspi();
    requireTool('tesseract', ['--version'], 'tesseract-ocr');
    requireTool('import', ['-version'], 'imagemagick');
    home = makeHome();
  });
  after(() => home?.remove());

  test('marks a typed misspelling but not code; turned off, it marks nothing, also after a restart', async () => {
    await run(home, [], async (session, program, win) => {
      await waitTitle(win, 'Untitled — PenRook');
      await session.exec('editor.focus(); editor.moveCursorToEnd(true);');
      await keys(win, 'Return');
      await typeText(win, 'The wrold turns ', () => session.exec(
        'return editor.getMarkdown().includes("The wrold turns")'));
      const prose = await pointOfWord(session, win, '.toastui-editor-ww-container .ProseMirror p', 'wrold');
      await until(() => underlined(home, prose), { timeout: 15000, what: 'the underline of the misspelling' });
      const menu = await contextMenuAt(home, win, prose);
      assert.match(menu, MARKED, menu);
      assert.match(menu, /world/, menu);

      // A code block: its element is left out of the check, and so is the word typed in it.
      await session.exec('editor.moveCursorToEnd(true);');
      await keys(win, 'Return');
      await session.click(await session.find('.toastui-editor-toolbar-icons.codeblock'));
      await typeText(win, 'wrold wrold ', () => session.exec(
        'return /```[^]*wrold wrold/.test(editor.getMarkdown())'));
      assert.equal(await session.exec(`return !!document.querySelector('.toastui-editor-ww-container pre')
        .closest('[spellcheck="false"]')`), true);
      const code = await pointOfWord(session, win, '.toastui-editor-ww-container pre', 'wrold');
      assert.equal(underlined(home, code), false);
      const codeMenu = await contextMenuAt(home, win, code);
      assert.doesNotMatch(codeMenu, MARKED, codeMenu);

      // Turned off from the menu: the marking goes. (The engine's menu still offers its
      // suggestions for the word at the caret when asked, as desktop editors do.)
      await choose(program.pid, 'Edit', 'Spelling', 'Check Spelling While Typing');
      await until(() => readState(home)?.spell_check === false, { timeout: 20000, what: 'the choice stored' });
      await until(() => !underlined(home, prose), { timeout: 15000, what: 'the underline to go' });
    });

    await run(home, [], async (session, program, win) => {
      const item = (await readBar(program.pid))
        .find((e) => e.path.join('/') === 'Edit/Spelling/Check Spelling While Typing');
      assert.equal(item.checked, false);
      await session.exec('editor.focus(); editor.moveCursorToEnd(true);');
      await keys(win, 'Return');
      await typeText(win, 'Anuther wrold ', () => session.exec(
        'return editor.getMarkdown().includes("Anuther wrold")'));
      const word = await pointOfWord(session, win, '.toastui-editor-ww-container .ProseMirror p', 'Anuther');
      assert.equal(underlined(home, word), false);
      // Turned on again, the same kind of word is marked: the check above could see one.
      await choose(program.pid, 'Edit', 'Spelling', 'Check Spelling While Typing');
      await until(() => readState(home)?.spell_check === true, { timeout: 20000, what: 'the choice stored' });
      await session.exec('editor.focus(); editor.moveCursorToEnd(true);');
      await typeText(win, 'Yett ', () => session.exec('return editor.getMarkdown().includes("Yett")'));
      const again = await pointOfWord(session, win, '.toastui-editor-ww-container .ProseMirror p', 'Yett');
      await until(() => underlined(home, again), { timeout: 15000, what: 'the underline after turning it on' });
    });
  });
});

// Clicks the entry of the open context menu whose text starts with `first` (a word
// the screen reader of the test, OCR, finds in the menu's picture below the point).
async function clickMenuEntry(home, { x, y }, first) {
  const png = join(home.home, `menu-entry-${x}-${y}.png`);
  let hit = null;
  await until(() => {
    execFileSync('import', ['-window', 'root', '-crop', `360x420+${x}+${y + 4}`, png]);
    const tsv = execFileSync('tesseract', [png, '-', 'tsv'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    for (const line of tsv.split('\n')) {
      const cols = line.split('\t');
      if (cols[11] === first) hit = { x: x + Number(cols[6]) + 4, y: y + 4 + Number(cols[7]) + Number(cols[9]) / 2 };
    }
    return hit;
  }, { timeout: 20000, what: `"${first}" in the context menu` });
  xdotool('mousemove', '--sync', String(Math.round(hit.x)), String(Math.round(hit.y)));
  xdotool('click', '1');
}

describe('the words the user adds to the dictionary', () => {
  let home;
  before(() => {
    requireTool('tesseract', ['--version'], 'tesseract-ocr');
    requireTool('import', ['-version'], 'imagemagick');
    home = makeHome();
  });
  after(() => home?.remove());

  test('Chinese and Cyrillic are never marked; Add to Dictionary keeps a word through a restart', async () => {
    const words = join(home.config, 'app.penrook.PenRook', 'words.txt');
    const line = 'Okta zorbled 读取文件 привет ';
    await run(home, [], async (session, program, win) => {
      await waitTitle(win, 'Untitled — PenRook');
      await session.exec('editor.focus(); editor.moveCursorToEnd(true);');
      await keys(win, 'Return');
      await typeText(win, line, () => session.exec('return editor.getMarkdown().includes("привет")'));
      const where = (w) => pointOfWord(session, win, '.toastui-editor-ww-container .ProseMirror p', w);
      const okta = await where('Okta');
      await until(() => underlined(home, okta), { timeout: 15000, what: 'the underline of "Okta"' });
      assert.equal(underlined(home, await where('读取文件')), false);
      assert.equal(underlined(home, await where('привет')), false);
      xdotool('mousemove', '--sync', String(okta.x), String(okta.y));
      xdotool('click', '3');
      await clickMenuEntry(home, okta, 'Add');
      await until(() => { try { return readFileSync(words, 'utf8') === 'Okta\n'; } catch { return false; } },
        { timeout: 15000, what: 'the word in words.txt' });
      await until(async () => !underlined(home, await where('Okta')), { timeout: 15000, what: 'the underline to go' });
    });
    await run(home, [], async (session, program, win) => {
      await waitTitle(win, 'Untitled — PenRook');
      await session.exec('editor.focus(); editor.moveCursorToEnd(true);');
      await keys(win, 'Return');
      await typeText(win, line, () => session.exec('return editor.getMarkdown().includes("привет")'));
      const where = (w) => pointOfWord(session, win, '.toastui-editor-ww-container .ProseMirror p', w);
      const zorbled = await where('zorbled');
      await until(() => underlined(home, zorbled), { timeout: 15000, what: 'the underline of "zorbled"' });
      assert.equal(underlined(home, await where('Okta')), false);
    });
  });
});

// Six headings at three levels, with enough text between them that the later ones
// start out of view.
const filler = (n) => Array.from({ length: n }, (_, i) => `Line ${i + 1} of the section.\n`).join('\n');
const OUTLINE_DOC = [
  '# Guide', filler(4), '## Install', filler(12), '### From source', filler(12),
  '## Use', filler(12), '### Options', filler(12), '# Reference', filler(12),
].join('\n');
const HEADINGS = [[1, 'Guide'], [2, 'Install'], [3, 'From source'], [2, 'Use'], [3, 'Options'], [1, 'Reference']];

describe('the outline', () => {
  let home;
  let doc;
  before(() => {
    home = makeHome();
    mkdirSync(join(home.home, 'docs'));
    doc = join(home.home, 'docs', 'guide.md');
    writeFileSync(doc, OUTLINE_DOC);
  });
  after(() => home?.remove());

  const entries = (session) => session.exec(`return [...document.querySelectorAll('#outline .outline-entry')]
    .map((b) => [Number(b.dataset.level), b.textContent, parseFloat(getComputedStyle(b).paddingLeft),
      b.classList.contains('current')]);`);
  const shown = (session) => session.exec('return !document.getElementById("outline").hidden');

  // Clicks the fifth entry; resolves with the line of the caret's block in the source
  // and whether the heading's block is in view.
  async function clickFifth(session) {
    await session.click(await session.find('#outline-list li:nth-child(5) .outline-entry'));
    return session.waitFor(`
      const view = editor.isMarkdownMode() ? editor.mdEditor.view : editor.wwEditor.view;
      const { $from } = view.state.selection;
      const block = $from.node(1);
      if (!block) return null;
      const el = view.nodeDOM($from.before(1));
      const box = el.getBoundingClientRect();
      const frame = view.dom.getBoundingClientRect();
      return { text: block.textContent, inView: box.top >= frame.top - 1 && box.bottom <= frame.bottom + 1,
        current: document.querySelector('#outline .outline-entry.current')?.textContent ?? null };`,
    { timeout: 15000 });
  }

  test('lists six headings in order and indented; a click on the fifth goes there in both tabs; a typed heading joins', async () => {
    await run(home, [doc], async (session, program, win) => {
      await waitTitle(win, 'guide.md — PenRook');
      assert.equal(await shown(session), false, 'hidden until the user shows it');
      await keys(win, 'ctrl+shift+o');
      await until(() => shown(session), { timeout: 20000, what: 'the outline' });
      const listed = await entries(session);
      assert.deepEqual(listed.map(([level, text]) => [level, text]), HEADINGS);
      const indent = Object.fromEntries(listed.map(([level, , pad]) => [level, pad]));
      assert.ok(indent[1] < indent[2] && indent[2] < indent[3], JSON.stringify(indent));
      assert.equal(await session.exec('return document.getElementById("outline").getAttribute("aria-label")'), 'Outline');

      const rich = await clickFifth(session);
      assert.deepEqual(rich, { text: 'Options', inView: true, current: 'Options' });

      await session.click(await session.find('#mode-markdown'));
      await until(() => session.exec('return editor.isMarkdownMode()'), { what: 'the Markdown tab' });
      assert.deepEqual((await entries(session)).map(([level, text]) => [level, text]), HEADINGS);
      await session.click(await session.find('#outline-list li:nth-child(1) .outline-entry'));
      const source = await clickFifth(session);
      assert.deepEqual(source, { text: '### Options', inView: true, current: 'Options' });

      // Keys typed at the end: the heading joins the list once they pause.
      await keys(win, 'ctrl+End');
      await typeText(win, '\n## Added heading', () => session.exec(
        'return editor.getMarkdown().includes("## Added heading")'));
      await until(async () => (await entries(session)).length === 7, { timeout: 15000, what: 'the new heading listed' });
      assert.deepEqual((await entries(session))[6].slice(0, 2), [2, 'Added heading']);

      // Keyboard alone: the width from its edge, then back to the text with Escape.
      await session.exec('document.getElementById("outline-resizer").focus()');
      await keys(win, 'Right');
      await keys(win, 'Right');
      await until(() => readState(home)?.outline_width === 272, { timeout: 15000, what: 'the width stored' });
    });

    // Shown and its width come back; hidden, it stays hidden.
    await run(home, [doc], async (session, program, win) => {
      await waitTitle(win, 'guide.md — PenRook');
      await until(() => shown(session), { timeout: 20000, what: 'the outline shown at start' });
      assert.equal(await session.exec('return document.getElementById("outline").getBoundingClientRect().width'), 272);
      await keys(win, 'ctrl+shift+o');
      await until(async () => !(await shown(session)), { timeout: 20000, what: 'the outline hidden' });
      assert.equal(readState(home).show_outline, false);
    });
    await run(home, [doc], async (session, program, win) => {
      await waitTitle(win, 'guide.md — PenRook');
      await session.execAsync('await whenStarted();');
      assert.equal(await shown(session), false);
      assert.equal(readState(home).show_outline, false);
    });
  });
});

describe('the last document back', () => {
  let home;
  let doc;
  let other;
  before(() => {
    home = makeHome();
    mkdirSync(join(home.home, 'docs'));
    doc = join(home.home, 'docs', 'long.md');
    other = join(home.home, 'docs', 'other.md');
    writeFileSync(doc, Array.from({ length: 150 }, (_, i) => `Paragraph ${i + 1} of the long document.\n`).join('\n'));
    writeFileSync(other, '# Other\n');
  });
  after(() => home?.remove());

  const place = (session) => session.exec('return documentPlace()');

  test('opens where the user left off; a file handed over wins; a deleted one leaves an empty start', async () => {
    let left;
    await run(home, [doc], async (session, program, win) => {
      await waitTitle(win, 'long.md — PenRook');
      // The caret to the middle with the keys; the view follows it.
      await session.exec('editor.focus(); editor.moveCursorToStart(true);');
      await keys(win, 'ctrl+Home');
      xdotool('key', '--clearmodifiers', '--repeat', '75', '--delay', '15', 'Down');
      await until(async () => (await place(session)).scroll > 0, { timeout: 20000, what: 'the view to scroll' });
      left = await until(async () => {
        const now = await place(session);
        const stored = readState(home)?.last_document;
        return stored && isDeepStrictEqual(stored, now) ? now : null;
      }, { timeout: 20000, what: 'the place stored' });
      assert.equal(left.path, doc);
      assert.ok(left.caret > 1000, JSON.stringify(left));
    });

    await run(home, [], async (session, program, win) => {
      await waitTitle(win, 'long.md — PenRook');
      await session.execAsync('await whenStarted();');
      const back = await place(session);
      assert.deepEqual({ ...back, scroll: 0 }, { ...left, scroll: 0 });
      assert.ok(Math.abs(back.scroll - left.scroll) <= 1, `${back.scroll} vs ${left.scroll}`);
    });

    // A file named on the command line opens instead, and is the last document next.
    await run(home, [other], async (session, program, win) => {
      await waitTitle(win, 'other.md — PenRook');
      await until(() => readState(home)?.last_document?.path === other, { timeout: 20000, what: 'the other file stored' });
    });

    rmSync(other);
    await run(home, [], async (session, program, win) => {
      await waitTitle(win, 'Untitled — PenRook');
      await session.execAsync('await whenStarted();');
      const start = await session.exec(`return { path: currentPath, dirty,
        markdown: editor.getMarkdown(), message: document.getElementById('message-bar').hidden };`);
      assert.deepEqual(start, { path: null, dirty: false, markdown: '# Untitled\n\nStart writing…', message: true });
    });
  });
});
