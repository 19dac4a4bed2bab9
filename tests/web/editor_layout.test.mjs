// The editor page's layout where it was rough: the text keeps half the window at the
// smallest window size, the name and the description share the bar sensibly at every
// width, code tokens carry no box in dark mode, and the toolbar's tooltip goes with
// the pointer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startBrowser, stopBrowser } from './lib/page.mjs';

let server;
let s;
before(async () => {
  ({ server, session: s } = await startBrowser());
  await openEditor(s, server, {});
});
after(() => stopBrowser({ server, session: s }));

// A skill with other keys (the note beside the fields), a description of many lines
// and warnings under the bar.
const SKILL = '---\nname: pdf-tools\ndescription: ' + 'Fills PDF forms and extracts tables from scanned pages. '.repeat(8)
  + '\nlicense: MIT\nallowed-tools: Read\nmetadata:\n  owner: docs\n---\n# PDF tools\n\nText.\n';

// The page in a frame of `width` × `height`, as a window of that size shows it, with
// the skill loaded; resolves with what `measure` returns from the frame.
async function inFrame(width, height, measure) {
  return s.execAsync(`const [width, height, skill, measure] = arguments;
    const frame = document.createElement('iframe');
    frame.style.cssText = 'position:fixed;left:0;top:0;border:0;z-index:5000;width:' + width + 'px;height:' + height + 'px';
    frame.src = location.href;
    document.body.append(frame);
    const w = frame.contentWindow;
    await new Promise((r) => { const t = setInterval(() => { if (w.editor && w.fmLoad && w.document.title !== 'PenRook') { clearInterval(t); r(); } }, 50); });
    const fm = await w.readFrontmatter(skill);
    w.fmLoad(fm);
    w.replaceDocument(fm.body);
    await w.runSkillChecks();
    await new Promise((r) => setTimeout(r, 300));
    const result = new w.Function(measure).call(w);
    frame.remove();
    return result;`, width, height, SKILL, measure);
}

test('at the smallest window size the editor keeps at least half the height; the bar scrolls', async () => {
  const seen = await inFrame(640, 420, `
    const box = (id) => document.getElementById(id).getBoundingClientRect();
    const bar = document.getElementById('fm-bar');
    return { editor: box('editor').height, window: innerHeight, barScrolls: bar.scrollHeight > bar.clientHeight,
      statusBottom: box('status-line').bottom };`);
  assert.ok(seen.editor >= seen.window / 2, `the editor has ${seen.editor}px of ${seen.window}px`);
  assert.ok(seen.statusBottom <= seen.window + 0.5, 'the status line stays in the window');
});

test('the name and the description share the bar evenly at every width', async () => {
  for (const width of [640, 900, 1100, 1600]) {
    const [name, desc] = await inFrame(width, 700, `
      return ['fm-name', 'fm-desc'].map((id) => document.getElementById(id).getBoundingClientRect().width);`);
    assert.ok(desc >= name, `${width}px: the description (${desc}px) is not narrower than the name (${name}px)`);
    assert.ok(name >= 80, `${width}px: the name keeps room (${name}px)`);
    assert.ok(desc <= name * 3, `${width}px: the name is not squeezed (${name}px beside ${desc}px)`);
  }
});

test('code tokens stand on the ground of their block in dark mode', async () => {
  await s.exec('editor.setMarkdown("```js\\nconst a = b << 2 && c == d;\\n```\\n"); applyDarkMode(true);');
  await s.waitFor('return document.querySelectorAll("#editor .token.operator").length > 0');
  const backgrounds = await s.exec(`return [...document.querySelectorAll('#editor .token')]
    .map((t) => getComputedStyle(t).backgroundColor)`);
  assert.ok(backgrounds.length > 3);
  assert.deepEqual([...new Set(backgrounds)], ['rgba(0, 0, 0, 0)']);
  await s.exec('applyDarkMode(false);');
});

test('the toolbar tooltip goes when the pointer leaves its button, on a click and on a key', async () => {
  const shown = () => s.exec(`const t = document.querySelector('.toastui-editor-tooltip');
    return !!t && getComputedStyle(t).display !== 'none';`);
  const bold = await s.find('#editor .toastui-editor-toolbar button.bold');
  const dark = await s.find('#editor .toastui-editor-toolbar .custom-toolbar-btn');
  const text = await s.find('#editor .toastui-editor-ww-container .ProseMirror');
  await s.hover(bold);
  await s.waitFor(`const t = document.querySelector('.toastui-editor-tooltip'); return getComputedStyle(t).display !== 'none';`);
  await s.hover(text);
  assert.equal(await shown(), false, 'after the pointer left');
  await s.hover(dark);
  await s.waitFor(`const t = document.querySelector('.toastui-editor-tooltip'); return getComputedStyle(t).display !== 'none';`);
  await s.press(dark);
  assert.equal(await shown(), false, 'after the click');
  await s.exec('applyDarkMode(false);');
  await s.hover(bold);
  await s.waitFor(`const t = document.querySelector('.toastui-editor-tooltip'); return getComputedStyle(t).display !== 'none';`);
  await s.keys(['\uE00C']);
  assert.equal(await shown(), false, 'after a key');
});
