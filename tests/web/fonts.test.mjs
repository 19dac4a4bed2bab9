// The faces the editor's text comes out in: the pages name their chosen faces first in
// every font list, so Latin, Chinese, Japanese, Korean, Arabic and code are each drawn
// in the face chosen for them, whatever else the machine has installed, and nothing
// on the page (the editor library's and GitHub's stylesheets included) falls back to
// a list of its own.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startBrowser, stopBrowser } from './lib/page.mjs';

const TEXT = '"DejaVu Sans", "WenQuanYi Micro Hei", "Noto Color Emoji", sans-serif';
const CODE = '"DejaVu Sans Mono", "WenQuanYi Micro Hei Mono", "Noto Color Emoji", monospace';

// Each sample: the selector of its element in the editor, its text, the face it is drawn in.
const SAMPLES = [
  ['Latin', 'p', 'Every changed file gets a short summary.', 'DejaVu Sans'],
  ['Greek', 'p', 'Η περίληψη γράφεται για κάθε αρχείο.', 'DejaVu Sans'],
  ['Cyrillic', 'p', 'Краткое описание для каждого файла.', 'DejaVu Sans'],
  ['Chinese', 'p', '我们为每个改动的文件写一段简短的说明', 'WenQuanYi Micro Hei'],
  ['Japanese', 'p', '変更されたファイルごとに短い説明を書きます', 'WenQuanYi Micro Hei'],
  ['Korean', 'p', '변경된 파일마다 짧은 설명을 씁니다', 'WenQuanYi Micro Hei'],
  ['Arabic', 'p', 'يكتب الملخص لكل ملف تغير في الفرع', 'DejaVu Sans'],
  ['Hebrew', 'p', 'הסיכום נכתב לכל קובץ שהשתנה בענף', 'DejaVu Sans'],
  ['code', 'pre', 'const summary = files.map((f) => f.name);', 'DejaVu Sans Mono'],
  ['CJK in code', 'pre', '说明を書きます설명', 'WenQuanYi Micro Hei Mono'],
];

let session;
let server;
before(async () => ({ server, session } = await startBrowser()));
after(() => stopBrowser({ server, session }));

// The document of all samples, a paragraph each and the code in fenced blocks.
const markdown = SAMPLES.map(([, sel, text]) => (sel === 'pre' ? `\`\`\`js\n${text}\n\`\`\`` : text)).join('\n\n');

describe('the editor text in the chosen faces', () => {
  test('each script is drawn in its face, and that face is installed', async () => {
    await openEditor(session, server, {});
    const found = await session.execAsync(`
      const [samples, markdown] = arguments;
      editor.setMarkdown(markdown);
      const root = document.querySelector('.toastui-editor-ww-container .ProseMirror');
      // The ink of a text in a font, as the engine lays it out: its glyphs' bounds
      // tell one face from another where the advance widths (1 em for every CJK face)
      // do not.
      const ctx = document.createElement('canvas').getContext('2d');
      const ink = (font, text) => {
        ctx.font = font;
        const m = ctx.measureText(text);
        return [m.width, m.actualBoundingBoxLeft, m.actualBoundingBoxRight, m.actualBoundingBoxAscent,
          m.actualBoundingBoxDescent].map((v) => v.toFixed(3)).join(' ');
      };
      const out = [];
      for (const [what, sel, text, face] of samples) {
        const el = Array.from(root.querySelectorAll(sel)).find((e) => e.textContent.trim() === text);
        if (!el) { out.push({ what, missing: true }); continue; }
        const style = getComputedStyle(el.querySelector('code') || el);
        // The face alone, under a name of its own: loading fails when it is not installed.
        const probe = new FontFace('probe ' + what, 'local("' + face + '")');
        let installed = true;
        try { document.fonts.add(await probe.load()); } catch { installed = false; }
        // Without the spaces, which a CJK line takes from the first face of its list.
        const size = style.fontSize;
        const letters = text.replace(/\\s+/g, '');
        out.push({ what, family: style.fontFamily, installed,
          same: ink(size + ' ' + style.fontFamily, letters) === ink(size + ' "probe ' + what + '"', letters) });
      }
      return out;`, SAMPLES, markdown);
    for (const [i, [what, sel]] of SAMPLES.entries()) {
      assert.deepEqual(found[i], { what, family: sel === 'pre' ? CODE : TEXT, installed: true, same: true }, what);
    }
  });

  // Every element's font list, by list, with a few of the elements that carry it.
  const SWEEP = `const seen = {};
    for (const el of document.querySelectorAll('body, body *')) {
      if (el.closest('svg, script, style, link, template')) continue;
      const tag = el.tagName.toLowerCase() + (typeof el.className === 'string' && el.className.trim()
        ? '.' + el.className.trim().split(/\\s+/)[0] : '');
      (seen[getComputedStyle(el).fontFamily] ||= []).push(tag);
    }
    return Object.fromEntries(Object.entries(seen).map(([k, v]) => [k, v.slice(0, 8)]));`;
  const foreignLists = (lists) => Object.fromEntries(Object.entries(lists).filter(([family]) => family !== TEXT && family !== CODE));

  test('the settings, About and splash pages use the same two lists and no other', async () => {
    for (const page of ['settings.html', 'about.html', 'splashscreen.html']) {
      await session.navigate(server.url(page, {}));
      await session.waitFor('return document.readyState === "complete"');
      const lists = await session.exec(SWEEP);
      assert.deepEqual(foreignLists(lists), {}, `${page}: font lists other than the chosen two`);
      assert.ok(lists[TEXT], `${page}: ${Object.keys(lists).join(' | ')}`);
    }
  });

  test('no element of the editor page, in either mode, names a font list of its own', async () => {
    await openEditor(session, server, {});
    await session.exec('editor.setMarkdown(arguments[0]);', `${markdown}\n\n| a | b |\n| --- | --- |\n| \`x\` | **y** |\n\n> quote *em*\n`);
    const wysiwyg = await session.exec(SWEEP);
    await session.execAsync(`editor.changeMode('markdown'); await new Promise((r) => setTimeout(r, 100));`);
    const source = await session.exec(SWEEP);
    for (const [mode, lists] of [['wysiwyg', wysiwyg], ['markdown', source]]) {
      assert.deepEqual(foreignLists(lists), {}, `${mode}: font lists other than the chosen two`);
      assert.ok(lists[TEXT] && lists[CODE], `${mode}: ${Object.keys(lists).join(' | ')}`);
    }
  });
});
