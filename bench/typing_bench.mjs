// Opening and typing in the built program with a large real-shaped skill (see
// real_shaped_document.mjs), in both tabs, with real key presses (XTEST through
// xdotool) at a steady rate.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
//     node bench/typing_bench.mjs [build/penrook] [sizes in KB] [keys] [keys a second]
//
// Open: from openPath to the painted document. Typing: the caret is put at the end of a
// paragraph in the middle and `keys` letters are pressed `rate` a second; printed are
// the lag (from the last key leaving xdotool to the first painted frame whose text holds
// every letter; the key is sent on the way out), the longest key (its keydown to the frame that shows it) and the
// longest time without a frame from the first key to 2 s after the last (which takes in
// everything the page does once the keys pause: word count, outline, checks, recovery
// copy). Beside them, the same keys typed into a 5 KB skill in the same run: what the
// editor does when nothing is large.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { realShapedDocument } from './real_shaped_document.mjs';

const root = resolve(new URL('..', import.meta.url).pathname);
process.env.PENROOK_BINARY ??= resolve(process.argv[2] || join(root, 'build', 'penrook'));
const sizes = (process.argv[3] || '5,180').split(',').map(Number);
const keyCount = Number(process.argv[4] || 30);
const rate = Number(process.argv[5] || 15);
const { launchProgram, makeHome, sleep } = await import('../tests/app/lib/app.mjs');
const { editorWindow, focus } = await import('../tests/app/lib/desktop.mjs');

// Page code: from now on, every frame's time and whether the paragraph holding the
// caret shows `typed` yet; each keydown's time.
const WATCH = `
  const [typed] = arguments;
  const view = editor.isMarkdownMode() ? editor.mdEditor.view : editor.wwEditor.view;
  const w = window.__typing = { frames: [], keydowns: [], shownAt: 0, shownCount: [] , stop: false };
  addEventListener('keydown', () => w.keydowns.push(performance.now()), true);
  const caretText = () => {
    const { $head } = view.state.selection;
    const dom = view.domAtPos($head.start()).node;
    return (dom.nodeType === 1 ? dom : dom.parentElement).closest('p,li,td,th,h1,h2,h3,div') ;
  };
  const block = caretText();
  const tick = (t) => {
    const now = performance.now();
    w.frames.push(now);
    const text = block && block.isConnected ? block.textContent : view.dom.textContent;
    let n = 0;
    while (n < typed.length && text.includes(typed.slice(0, n + 1))) n++;
    w.shownCount.push(n);
    if (n === typed.length && !w.shownAt) w.shownAt = performance.timeOrigin + now;
    if (!w.stop) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return true;`;

// Page code: the caret to the end of the longest paragraph near the middle, in view.
const PLACE = `
  const view = editor.isMarkdownMode() ? editor.mdEditor.view : editor.wwEditor.view;
  const { doc } = view.state;
  let at = -1;
  let index = 0;
  doc.descendants((node, pos) => {
    if (at >= 0) return false;
    if (node.type.name === 'paragraph' && node.textContent.length > 30 && !node.textContent.includes('|')
      && ++index > (window.__paragraphs || 0) / 2) at = pos + node.nodeSize - 1;
    return node.isBlock && !node.isTextblock;
  });
  if (at < 0) return false;
  const Sel = view.state.selection.constructor;
  view.focus();
  view.dispatch(view.state.tr.setSelection(Sel.near(doc.resolve(at))).scrollIntoView());
  return true;`;

const COUNT = `
  const view = editor.isMarkdownMode() ? editor.mdEditor.view : editor.wwEditor.view;
  let n = 0;
  view.state.doc.descendants((node) => { if (node.type.name === 'paragraph' && node.textContent.length > 30
    && !node.textContent.includes('|')) n++; return node.isBlock && !node.isTextblock; });
  window.__paragraphs = n;`;

const home = makeHome();
const { session, program } = await launchProgram({ home });
const win = await editorWindow({ program });
const rows = [];
try {
  for (const kb of sizes) {
    const path = join(home.home, `skill-${kb}.md`);
    writeFileSync(path, realShapedDocument(kb * 1024));
    for (const tab of ['rich', 'markdown']) {
      // The typed document is let go unsaved.
      await session.exec(`window.__new = false; doNew().finally(() => { window.__new = true; });
        if (!document.getElementById('unsaved-question').hidden) document.getElementById('unsaved-discard').click();`);
      await session.waitFor('return window.__new === true', { timeout: 60000, interval: 50 });
      await session.exec(`editor.changeMode(arguments[0], true); window.__opened = false;
        const t0 = performance.now();
        openPath(arguments[1]).finally(() => requestAnimationFrame(() => requestAnimationFrame(() => {
          window.__openMs = performance.now() - t0; window.__opened = true; })));`,
      tab === 'rich' ? 'wysiwyg' : 'markdown', path);
      await session.waitFor('return window.__opened === true', { timeout: 120000, interval: 50 });
      const openMs = await session.exec('return window.__openMs');
      // Typing starts once the page is at rest after the open.
      await sleep(2500);
      await session.exec(COUNT);
      if (!(await session.exec(PLACE))) throw new Error('no paragraph to type into');
      const typed = 'typingbenchmarkletters'.repeat(4).slice(0, keyCount);
      await session.exec(WATCH, typed);
      await focus(win);
      const start = Date.now();
      let last = 0;
      for (let i = 0; i < keyCount; i++) {
        const due = start + (i * 1000) / rate;
        if (Date.now() < due) await sleep(due - Date.now());
        last = Date.now();
        execFileSync('xdotool', ['key', typed[i]]);
      }
      await sleep(2000);
      const w = await session.exec('window.__typing.stop = true; return window.__typing;');
      const lag = w.shownAt ? w.shownAt - last : Infinity;
      // Each key's keydown to the first frame showing it.
      const keyMs = w.keydowns.map((t, i) => {
        const f = w.frames.findIndex((ft, j) => ft >= t && w.shownCount[j] > i);
        return f < 0 ? Infinity : w.frames[f] - t;
      });
      // Frame gaps while the keys come (up to the frame showing the last one), and after.
      const lastShown = w.frames[w.shownCount.findIndex((n) => n === typed.length)] ?? Infinity;
      let gap = 0;
      let gapAfter = 0;
      for (let i = 1; i < w.frames.length; i++) {
        const g = w.frames[i] - w.frames[i - 1];
        if (w.frames[i] <= lastShown) gap = Math.max(gap, g);
        else gapAfter = Math.max(gapAfter, g);
      }
      const lines = (await session.exec('return editor.getMarkdown().split("\\n").length'));
      rows.push({ kb, tab, openMs, lag, longestKey: Math.max(...keyMs), gap, gapAfter, keys: w.keydowns.length, lines });
      const r = rows.at(-1);
      console.log(`${String(kb).padStart(4)} KB ${String(lines).padStart(5)} lines  ${tab.padEnd(9)} open ${r.openMs.toFixed(0).padStart(5)} ms`
        + `  lag after the last key ${r.lag.toFixed(0).padStart(5)} ms  longest key ${r.longestKey.toFixed(0).padStart(4)} ms`
        + `  longest frame gap ${r.gap.toFixed(0).padStart(4)} ms while typing, ${r.gapAfter.toFixed(0).padStart(4)} ms after  (${r.keys} keydowns)`);
    }
  }
} finally {
  await program.quit().catch(() => {});
  await session.close().catch(() => {});
  home.remove();
}
console.log(`load average: ${execFileSync('cat', ['/proc/loadavg'], { encoding: 'utf8' }).trim()}`);
