// The editor window worked by the keyboard alone, with real key presses: Tab walks the
// details bar, the toolbar and the status line in reading order with a visible focus
// ring on each stop; Find Next and Escape work from the Find dialog's buttons; the
// unsaved question keeps the keyboard and answers by keys.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launch, makeHome } from './lib/app.mjs';
import { editorWindow as findEditorWindow, keys as press } from './lib/desktop.mjs';

const SKILL = readFileSync(new URL('../web/fixtures/skills/release-checklist.md', import.meta.url), 'utf8');

describe('the editor by keyboard', () => {
  let home;
  let session;
  let win;

  before(async () => {
    home = makeHome();
    const dir = mkdtempSync(join(home.home, 'work-'));
    writeFileSync(join(dir, 'SKILL.md'), SKILL);
    session = await launch({ home, cwd: dir, args: ['SKILL.md'] });
    await session.waitFor('return currentPath !== null && editor.getMarkdown().includes("Release checklist")',
      { timeout: 30000 });
    win = await findEditorWindow({ title: 'SKILL.md — PenRook' });
    // Every focus change is logged with what a screen reader and a sighted user get of
    // the element: its name, and the contrast of its focus ring against what is around.
    await session.exec(`
      const parse = (c) => (c.match(/[\\d.]+/g) || []).map(Number);
      const luminance = ([r, g, b]) => [r, g, b].map((v) => v / 255)
        .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
        .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
      const contrast = (a, b) => {
        const [x, y] = [luminance(parse(a)), luminance(parse(b))].sort((p, q) => q - p);
        return (x + 0.05) / (y + 0.05);
      };
      const opaque = (c) => { const v = parse(c); return v.length === 3 || v[3] === 1; };
      const backdrop = (el) => {
        for (let e = el; e; e = e.parentElement) {
          const bg = getComputedStyle(e).backgroundColor;
          if (opaque(bg)) return bg;
        }
        return getComputedStyle(document.documentElement).backgroundColor || 'rgb(255, 255, 255)';
      };
      // An outline is seen against what lies around the element; a field's border
      // against the field and the bar both.
      const ring = (el) => {
        const s = getComputedStyle(el);
        if (s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 1) {
          return contrast(s.outlineColor, backdrop(el.parentElement));
        }
        return Math.min(contrast(s.borderTopColor, backdrop(el)), contrast(s.borderTopColor, backdrop(el.parentElement)));
      };
      window.__focusLog = [];
      document.addEventListener('focusin', (e) => {
        const el = e.target;
        window.__focusLog.push({ id: el.id || el.getAttribute('aria-label') || el.className,
          ring: Math.round(ring(el) * 100) / 100 });
      });
      return true;`);
  });
  after(async () => {
    await session?.close();
    home?.remove();
  });

  // Presses `key` and waits until the page has seen the focus move once more.
  async function step(key) {
    const seen = await session.exec('return window.__focusLog.length');
    await press(win, key);
    await session.waitFor('return window.__focusLog.length > arguments[0]', { timeout: 10000 }, seen);
    return session.exec('return window.__focusLog.at(-1)');
  }
  async function walk(key, count) {
    const stops = [];
    for (let i = 0; i < count; i++) {
      try {
        stops.push(await step(key));
      } catch (e) {
        const at = await session.exec('return document.activeElement.id || document.activeElement.className');
        throw new Error(`${key} after ${JSON.stringify(stops.map((s) => s.id))} left the focus on ${at}: ${e.message}`);
      }
    }
    return stops;
  }
  const focused = () => session.exec('return document.activeElement.id');

  test('Tab walks the details bar, the toolbar and the status line in order, each stop with a ring of 3:1', async () => {
    await session.exec('document.activeElement.blur(); window.__focusLog.length = 0;');
    const bar = ['fm-name', 'fm-desc', 'fm-note'];
    // Indent and Outdent are left out while the text's selection gives them nothing to do.
    const disabled = await session.exec(`return [...document.querySelectorAll('#editor [role=toolbar] button:disabled')]
      .map((b) => b.getAttribute('aria-label'))`);
    const toolbar = ['Heading', 'Bold', 'Italic', 'Text color', 'Strikethrough', 'Horizontal line', 'Quote',
      'Bulleted list', 'Numbered list', 'Task list', 'Indent', 'Outdent', 'Table', 'Image', 'Link', 'Inline code',
      'Code block', 'Dark mode'].filter((name) => !disabled.includes(name));
    const stops = await walk('Tab', bar.length + toolbar.length);
    assert.deepEqual(stops.map((s) => s.id), [...bar, ...toolbar]);
    for (const s of stops) assert.ok(s.ring >= 3, `the focus ring of ${s.id} has a contrast of ${s.ring}`);
    // Shift+Tab from the status line's switch goes back into the editor's text.
    await session.exec('document.getElementById("mode-markdown").focus()');
    const back = await walk('shift+Tab', 1);
    assert.deepEqual(back.map((s) => s.id), ['mode-wysiwyg']);
    assert.ok(back[0].ring >= 3, `the mode switch's ring has a contrast of ${back[0].ring}`);
    // The dark-mode button works from the keyboard.
    await session.exec('document.querySelector(".custom-toolbar-btn").focus()');
    await press(win, 'space');
    await session.waitFor('return isDarkMode()', { timeout: 10000 });
    await press(win, 'space');
    await session.waitFor('return !isDarkMode()', { timeout: 10000 });
  });

  test('Find Next and Escape work from the Find dialog\'s buttons', async () => {
    await session.exec('editor.focus()');
    await press(win, 'ctrl+f');
    await session.waitFor('return document.activeElement.id === "fr-find"', { timeout: 10000 });
    await session.exec('window.__focusLog.length = 0');
    await press(win, 't', 'a', 'g');
    await session.waitFor('return document.getElementById("fr-find").value === "tag"', { timeout: 10000 });
    const stops = await walk('Tab', 5);
    assert.deepEqual(stops.map((s) => s.id), ['fr-match-case', 'fr-whole-word', 'fr-regex', 'fr-previous', 'fr-next']);
    for (const s of stops) assert.ok(s.ring >= 3, `the focus ring of ${s.id} has a contrast of ${s.ring}`);
    // The first match is in the description, the next in the body.
    await press(win, 'Return');
    await session.waitFor('const m = frCurrentMatch(); return m && m.scope === "description"', { timeout: 10000 });
    await press(win, 'space');
    await session.waitFor('const m = frCurrentMatch(); return m && m.scope === "body" && m.text === "tag"', { timeout: 10000 });
    assert.equal(await focused(), 'fr-next', 'the focus stays on Find Next');
    assert.equal(await session.exec('return document.getElementById("fm-desc").value.includes("tag is pushed")'), true,
      'nothing was typed anywhere');
    // Shift+Tab back to the mode tabs and the close button, then Escape from a button.
    const back = await walk('shift+Tab', 6);
    assert.deepEqual(back.map((s) => s.id), ['fr-previous', 'fr-regex', 'fr-whole-word', 'fr-match-case', 'fr-find', 'fr-close']);
    await press(win, 'Escape');
    await session.waitFor('return document.getElementById("fr-dialog").hidden', { timeout: 10000 });
    assert.equal(await session.exec('return document.getElementById("editor").contains(document.activeElement)'), true,
      'the focus goes to the match in the text');

    // A button pressed with the mouse, then Escape.
    await press(win, 'ctrl+f');
    await session.waitFor('return document.activeElement.id === "fr-find"', { timeout: 10000 });
    await session.click(await session.find('#fr-next'));
    await press(win, 'Escape');
    await session.waitFor('return document.getElementById("fr-dialog").hidden', { timeout: 10000 });
  });

  test('the unsaved question keeps the keyboard, Escape cancels and Don\'t Save is reached by Tab', async () => {
    await session.exec('document.getElementById("fm-name").focus()');
    await press(win, 'End', 'x');
    await session.waitFor('return dirty && document.getElementById("fm-name").value === "release-checklistx"',
      { timeout: 10000 });
    const ask = async () => {
      await press(win, 'ctrl+n');
      await session.waitFor(`return !document.getElementById('unsaved-question').hidden
        && document.activeElement.id === 'unsaved-save'`, { timeout: 10000 });
    };
    await ask();
    await session.exec('window.__focusLog.length = 0');
    const round = await walk('Tab', 3);
    assert.deepEqual(round.map((s) => s.id), ['unsaved-discard', 'unsaved-cancel', 'unsaved-save']);
    for (const s of round) assert.ok(s.ring >= 3, `the focus ring of ${s.id} has a contrast of ${s.ring}`);
    assert.deepEqual((await walk('shift+Tab', 1)).map((s) => s.id), ['unsaved-cancel']);
    await press(win, 'Escape');
    await session.waitFor('return document.getElementById("unsaved-question").hidden', { timeout: 10000 });
    assert.deepEqual(await session.exec(`return { dirty, file: baseName(currentPath),
      name: document.getElementById('fm-name').value }`), { dirty: true, file: 'SKILL.md', name: 'release-checklistx' });

    await ask();
    await walk('Tab', 1);
    assert.equal(await focused(), 'unsaved-discard');
    await press(win, 'Return');
    await session.waitFor('return currentPath === null && !dirty && document.getElementById("fm-name").value === ""',
      { timeout: 10000 });
  });
});
