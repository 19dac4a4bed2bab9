// Typing into a 180 KB skill of 4,000 lines (headings, lists, tables, code, quotes) in
// both tabs with real key presses, 30 keys at 15 a second: every letter arrives, in
// order, and the text on screen is complete within 300 ms of the last key: a bound
// that only catches typing that falls far behind (both tabs show a key in about 30 ms
// here); bench/typing_bench.mjs measures the lag itself against its 100 ms goal.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { realShapedDocument } from '../../bench/real_shaped_document.mjs';
import { launchProgram, makeHome, sleep } from './lib/app.mjs';
import { editorWindow, focus } from './lib/desktop.mjs';

const TYPED = 'typedintothelargeskillatfiftee';

describe('typing into a large skill', () => {
  let home;
  let session;
  let program;
  let win;
  let path;
  before(async () => {
    home = makeHome();
    ({ session, program } = await launchProgram({ home }));
    win = await editorWindow({ program });
    path = join(home.home, 'SKILL.md');
    writeFileSync(path, realShapedDocument(180 * 1024));
  });
  after(async () => {
    await program.quit().catch(() => {});
    await session.close();
    home.remove();
  });

  for (const tab of ['wysiwyg', 'markdown']) {
    test(`30 keys at 15 a second in the ${tab === 'wysiwyg' ? 'rich' : 'Markdown'} tab`, async () => {
      await session.exec(`window.__opened = false; doNew().finally(() => {
          editor.changeMode(arguments[0], true);
          openPath(arguments[1]).finally(() => { window.__opened = true; });
        });
        if (!document.getElementById('unsaved-question').hidden) document.getElementById('unsaved-discard').click();`,
      tab, path);
      await session.waitFor('return window.__opened === true && currentPath === arguments[0]',
        { timeout: 60000, interval: 100 }, path);
      // The caret at the end of a paragraph in the middle; from then on each frame
      // looks whether the typed letters are on screen.
      await session.exec(`
        const typed = arguments[0];
        const view = editor.isMarkdownMode() ? editor.mdEditor.view : editor.wwEditor.view;
        const { doc } = view.state;
        const paragraphs = [];
        doc.descendants((node, pos) => {
          if (node.type.name === 'paragraph' && node.textContent.length > 30 && !node.textContent.includes('|')) {
            paragraphs.push(pos + node.nodeSize - 1);
          }
          return node.isBlock && !node.isTextblock;
        });
        const at = paragraphs[Math.floor(paragraphs.length / 2)];
        view.focus();
        view.dispatch(view.state.tr.setSelection(view.state.selection.constructor.near(doc.resolve(at))).scrollIntoView());
        window.__shownAt = 0;
        const { node } = view.domAtPos(view.state.selection.head);
        const block = (node.nodeType === 1 ? node : node.parentElement).closest('p, li, div');
        const tick = () => {
          if ((block.isConnected ? block : view.dom).textContent.includes(typed)) window.__shownAt = performance.timeOrigin + performance.now();
          else requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);`, TYPED);
      await sleep(1500);
      await focus(win);
      const start = Date.now();
      let last = 0;
      for (let i = 0; i < TYPED.length; i++) {
        const due = start + (i * 1000) / 15;
        if (Date.now() < due) await sleep(due - Date.now());
        last = Date.now();
        execFileSync('xdotool', ['key', TYPED[i]]);
      }
      await session.waitFor('return window.__shownAt > 0', { timeout: 20000, interval: 50 });
      const lag = (await session.exec('return window.__shownAt')) - last;
      assert.ok(lag <= 300, `the text on screen ${Math.round(lag)} ms after the last key`);
      assert.ok((await session.exec('return editor.getMarkdown()')).includes(TYPED), 'every letter in order');
    });
  }
});
