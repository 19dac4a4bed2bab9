// The web view's context menu offers editing only. Right-clicking the details bar (where
// the engine's own menu offered Back, Forward, Stop and Reload, and Reload threw the
// document away) shows no menu at all; right-clicking the text shows the editing items
// and still no Reload. The menu is read off the screen.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchProgram, makeHome, sleep, until } from './lib/app.mjs';
import { editorWindow, keys, requireTool, xdotool } from './lib/desktop.mjs';

const NAVIGATION = /\b(Back|Forward|Stop|Reload)\b/;

describe('the context menu', () => {
  let home;
  let session;
  let program;
  let win;

  before(async () => {
    requireTool('tesseract', ['--version'], 'tesseract-ocr');
    home = makeHome();
    ({ session, program } = await launchProgram({ home }));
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

  // Screen point of the middle of the element's left part: the web view fills the
  // window below its menu bar.
  async function pointOf(selector) {
    const r = await session.exec(`const box = document.querySelector(arguments[0]).getBoundingClientRect();
      return { x: box.left + Math.min(20, box.width / 2), y: box.top + box.height / 2, inner: window.innerHeight };`,
    selector);
    const top = win.y + (win.height - r.inner);
    return { x: Math.round(win.x + r.x), y: Math.round(top + r.y) };
  }

  // The words on the screen around a point.
  function screenTextAt({ x, y }) {
    const png = join(home.home, `menu-${x}-${y}.png`);
    execFileSync('import', ['-window', 'root', '-crop', `360x420+${x}+${Math.max(0, y - 20)}`, png]);
    return execFileSync('tesseract', [png, '-'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  }

  function rightClick({ x, y }) {
    xdotool('mousemove', '--sync', String(x), String(y));
    xdotool('click', '3');
  }

  test('the details bar shows none, the text shows editing items without Reload', async () => {
    await until(async () => (await session.exec('return document.title')) === 'Untitled — PenRook',
      { timeout: 30000, what: 'the editor page' });
    // The text's menu first: how long a menu takes to appear here is measured on it.
    const inText = await pointOf('.toastui-editor-ww-container .ProseMirror p');
    const started = Date.now();
    rightClick(inText);
    let text = '';
    await until(() => /Paste|Select All/.test(text = screenTextAt(inText)), { timeout: 20000, what: 'the menu' });
    const shownAfter = Date.now() - started;
    assert.doesNotMatch(text, NAVIGATION, text);
    await keys(win, 'Escape');

    // No menu can only be seen by waiting: twice as long as the text's menu took.
    const onBar = await pointOf('#fm-bar .fm-label');
    rightClick(onBar);
    await sleep(Math.max(1000, 2 * shownAfter));
    const bar = screenTextAt(onBar);
    assert.doesNotMatch(bar, NAVIGATION, bar);
    await keys(win, 'Escape');
    assert.equal(await session.exec('return document.title'), 'Untitled — PenRook');
  });
});
