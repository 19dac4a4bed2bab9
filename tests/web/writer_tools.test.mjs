// The writer's tools on the editor page: which document the page starts with (a
// recovered copy, a file handed over, the last run's document with its place), the
// place kept as it changes, the outline of the headings in both tabs, and the parts of
// the text that the spell checker leaves alone.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { EDITOR_READY, openEditor, runSettled, startBrowser, stopBrowser, until } from './lib/page.mjs';

let session;
let server;
before(async () => ({ server, session } = await startBrowser()));
after(() => stopBrowser({ server, session }));

const LONG = Array.from({ length: 120 }, (_, i) => `Paragraph ${i + 1} of a long text.\n`).join('\n');
const calls = (name) => session.exec('return window.__calls.filter((c) => c.command === arguments[0]).map((c) => c.args);', name);
const started = () => session.execAsync('await whenStarted();');

describe('the document at start', () => {
  const last = (place) => ({ get_ui_state: { result: { dark_mode: null, last_document: { path: '/docs/long.md', ...place } } } });
  const cases = [
    { what: 'the last document with its caret and view in the rich tab',
      commands: { ...last({ markdown: false, caret: 1500, column: 0, scroll: 600 }), read_file: { result: LONG } },
      path: '/docs/long.md', place: { markdown: false, caret: 1500, column: 0, scroll: 600 }, reads: ['/docs/long.md'] },
    { what: 'the last document in the Markdown tab, at its line and column',
      commands: { ...last({ markdown: true, caret: 81, column: 5, scroll: 700 }), read_file: { result: LONG } },
      path: '/docs/long.md', place: { markdown: true, caret: 81, column: 5, scroll: 700 }, reads: ['/docs/long.md'] },
    { what: 'a file handed over wins over the last document',
      commands: { ...last({ markdown: false, caret: 3, column: 0, scroll: 0 }),
        take_pending_file: { result: '/launch/new.md' }, read_file: { result: '# New\n' } },
      path: '/launch/new.md', reads: ['/launch/new.md'] },
    { what: 'a handed-over file that cannot be read still wins: the start is empty',
      commands: { ...last({ markdown: false, caret: 3, column: 0, scroll: 0 }),
        take_pending_file: { result: '/launch/locked.md' }, read_file: { error: 'Permission denied (os error 13)' } },
      path: null, reads: ['/launch/locked.md'] },
    { what: 'no last document: the initial one',
      commands: { get_ui_state: { result: { dark_mode: null } } }, path: null, reads: [] },
  ];
  it('opens the one whose turn it is, once, and puts its place back', async () => {
    for (const c of cases) {
      await openEditor(session, server, { commands: c.commands });
      await started();
      assert.equal(await session.exec('return currentPath'), c.path, c.what);
      assert.deepEqual((await calls('read_file')).map((a) => a.path), c.reads, c.what);
      if (c.place) {
        assert.deepEqual(await session.exec('const { path, ...place } = documentPlace(); return place;'), c.place, c.what);
        assert.equal(await session.exec('return dirty'), false, c.what);
      }
      assert.deepEqual(await session.exec('return window.__rejections;'), [], c.what);
    }
  });

  it('lets a recovered copy stand: neither the handed-over file nor the last document replaces it', async () => {
    await openEditor(session, server, { commands: {
      recovery_orphans: { result: [{ id: 'a1', path: null, exists: false, time: 1700000000, text: '# Kept text\n' }] },
      take_pending_file: { result: null },
      get_ui_state: { result: { dark_mode: null, last_document: { path: '/docs/long.md', markdown: false, caret: 1, column: 0, scroll: 0 } } },
      read_file: { result: LONG },
    } });
    await session.waitFor('return !document.getElementById("question").hidden', { timeout: 10000 });
    await session.exec("document.getElementById('recovery-recover').click();");
    await started();
    assert.equal(await session.exec('return editor.getMarkdown().trim()'), '# Kept text');
    assert.deepEqual(await calls('read_file'), []);
  });
});

describe('the place kept', () => {
  it('tells the native side where the user is once the moves pause, and forgets an unbound document', async () => {
    await openEditor(session, server, { commands: {
      take_pending_file: { result: '/docs/long.md' }, read_file: { result: LONG },
    } });
    await started();
    await session.exec('editor.setSelection(900, 900); editor.setScrollTop(400);');
    const told = await session.waitFor(`
      const told = window.__calls.filter((c) => c.command === 'set_last_document').map((c) => c.args);
      const last = told[told.length - 1];
      return last && last.caret === 900 && last.scroll === 400 ? told : null;`, { timeout: 10000 });
    assert.deepEqual(told[told.length - 1], { path: '/docs/long.md', markdown: false, caret: 900, column: 0, scroll: 400 });
    const before = told.length;
    // Nothing moved: nothing more is sent.
    await runSettled(session, 'await rememberPlace();');
    assert.equal((await calls('set_last_document')).length, before);

    await runSettled(session, 'await doNew(); await rememberPlace();');
    const after = await calls('set_last_document');
    assert.equal(after[after.length - 1].path, null);
  });
});

describe('the outline', () => {
  const DOC = ['# One', '', 'text', '', '## Two', '', '```', '# not a heading', '```', '',
    'Three', '=====', '', '### Four *emphasis*', '', '> # Quoted', ''].join('\n');
  const listed = () => session.exec(`return [...document.querySelectorAll('#outline .outline-entry')]
    .map((b) => [Number(b.dataset.level), b.textContent]);`);

  it('lists the headings of both tabs, and reads a typed one without writing the document out', async () => {
    await openEditor(session, server, { commands: { get_ui_state: { result: { dark_mode: null, show_outline: true } } } });
    await started();
    await session.exec('editor.setMarkdown(arguments[0]);', DOC);
    const expected = [[1, 'One'], [2, 'Two'], [1, 'Three'], [3, 'Four emphasis']];
    await session.waitFor('return document.querySelectorAll("#outline .outline-entry").length === 4', { timeout: 10000 });
    assert.deepEqual(await listed(), expected);
    await session.exec("editor.changeMode('markdown');");
    assert.deepEqual(await listed(), expected);

    // Typed in the Markdown tab: listed once the keys pause, read from the editor's
    // trees without asking it for the document's Markdown.
    await session.exec(`editor.setSelection([3, 5], [3, 5]);
      editor.replaceSelection('\\n## Five');`);
    await session.waitFor('return document.querySelectorAll("#outline .outline-entry").length === 5', { timeout: 10000 });
    assert.deepEqual((await listed())[1], [2, 'Five']);
    const written = await session.exec(`let n = 0;
      const getMarkdown = editor.getMarkdown;
      editor.getMarkdown = function () { n++; return getMarkdown.apply(this, arguments); };
      try { refreshOutline(); } finally { editor.getMarkdown = getMarkdown; }
      return n;`);
    assert.equal(written, 0);
  });

  it('marks the section of the caret and takes the caret to a chosen heading', async () => {
    await openEditor(session, server, { commands: { get_ui_state: { result: { dark_mode: null, show_outline: true } } } });
    await started();
    await session.exec('editor.setMarkdown(arguments[0]);', DOC);
    await session.waitFor('return document.querySelectorAll("#outline .outline-entry").length === 4', { timeout: 10000 });
    await session.exec('goToHeading(2);');
    const at = await session.waitFor(`
      const current = document.querySelector('#outline .outline-entry.current');
      return current && { current: current.textContent, aria: current.getAttribute('aria-current'),
        block: editor.wwEditor.view.state.selection.$from.parent.textContent };`, { timeout: 10000 });
    assert.deepEqual(at, { current: 'Three', aria: 'location', block: 'Three' });
    // Arrow keys move along the entries; Escape goes back to the text.
    await session.exec("document.querySelector('#outline .outline-entry.current').focus();");
    await session.exec(`document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }));`);
    assert.equal(await session.exec('return document.activeElement.textContent'), 'Four emphasis');
    // Scrolled, the mark follows the view: the section whose heading last passed its top.
    const filler = Array.from({ length: 40 }, (_, i) => `Filler line ${i + 1}.`).join('\n\n');
    await session.exec('editor.setMarkdown(arguments[0]);',
      ['# A', filler, '## B', filler, '## C', filler].join('\n\n'));
    await session.waitFor('return document.querySelectorAll("#outline .outline-entry").length === 3', { timeout: 10000 });
    await session.exec(`const view = editor.wwEditor.view;
      let pos = 0;
      view.state.doc.forEach((node, offset) => { if (node.textContent === 'B') pos = offset; });
      const el = view.nodeDOM(pos);
      view.dom.scrollTop += el.getBoundingClientRect().top - view.dom.getBoundingClientRect().top + 20;`);
    await session.waitFor(`return document.querySelector('#outline .outline-entry.current')?.textContent === 'B';`, { timeout: 10000 });
    // The panel follows dark mode.
    const backgrounds = await session.exec(`const bg = () => getComputedStyle(document.getElementById('outline')).backgroundColor;
      const light = bg(); applyDarkMode(true); const dark = bg(); applyDarkMode(false); return [light, dark];`);
    assert.notEqual(backgrounds[0], backgrounds[1]);
  });
});

describe('what the spell checker leaves alone', () => {
  const DOC = ['Prose wrold here with `inline wrold` code.', '', '```js', 'const wrold = 1;', '```', '',
    'A [link wrold](https://exmaple.com/wrold) here.', ''].join('\n');
  // For each element matching the selector: whether all of its text lies inside
  // elements that turn the check off.
  const excluded = (selector) => session.exec(`return [...document.querySelectorAll(arguments[0])].map((e) => {
    const walker = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    let all = true;
    for (let t = walker.nextNode(); t; t = walker.nextNode()) all = all && !!t.parentElement.closest('[spellcheck="false"]');
    return all;
  });`, selector);

  it('leaves code and link targets out in both tabs, also after edits around them', async () => {
    await openEditor(session, server, {});
    await session.exec('editor.setMarkdown(arguments[0]);', DOC);
    const ww = '.toastui-editor-ww-container .ProseMirror';
    assert.deepEqual(await excluded(`${ww} > p`), [false, false]);
    assert.deepEqual(await excluded(`${ww} code`), [true, true]);
    assert.deepEqual(await excluded(`${ww} a`), [false]);

    // An edit in the paragraph before the code block keeps the block's exclusion and
    // redoes the paragraph's own.
    await session.exec(`const view = editor.wwEditor.view;
      view.dispatch(view.state.tr.insertText('More ', 1));`);
    assert.deepEqual(await excluded(`${ww} code`), [true, true]);

    await session.exec("editor.changeMode('markdown');");
    const md = '.toastui-editor-md-container .ProseMirror';
    // The fence lines and the code between them.
    assert.deepEqual(await excluded(`${md} .toastui-editor-md-code-block`), [true, true, true]);
    assert.deepEqual(await excluded(`${md} .toastui-editor-md-code`).then((a) => a.every(Boolean)), true);
    assert.deepEqual(await excluded(`${md} .toastui-editor-md-link-url`).then((a) => a.length > 0 && a.every(Boolean)), true);
    assert.deepEqual(await excluded(`${md} .toastui-editor-md-link-desc`).then((a) => a.some(Boolean)), false);
    // Inline code typed in the Markdown tab is left out once it is marked as code.
    await session.exec(`editor.setSelection([1, 1], [1, 1]);
      const view = editor.mdEditor.view;
      view.dispatch(view.state.tr.insertText('\`typed\` '));`);
    const typed = await session.exec(`return [...document.querySelectorAll(arguments[0])]
      .filter((e) => e.textContent.includes('typed')).length;`, `${md} .toastui-editor-md-code`);
    assert.ok(typed > 0);
    assert.ok((await excluded(`${md} .toastui-editor-md-code`)).every(Boolean));
  });
});

describe('spelling by script, and the words the user accepted', () => {
  const PARAGRAPH = 'Okta 读取文件 日本語のテキスト 한국어 привет mispeled world.';
  // Each word of the rich tab's paragraph and whether the check may look at it.
  const checked = () => session.exec(`const p = document.querySelector('.toastui-editor-ww-container .ProseMirror p');
    const out = {};
    const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      const off = !!t.parentElement.closest('[spellcheck="false"]');
      for (const w of t.data.split(/[\\s.]+/).filter(Boolean)) out[w] = out[w] === undefined ? !off : out[w] && !off;
    }
    return out;`);

  it('leaves Chinese, Japanese, Korean and Cyrillic out beside an English dictionary, in the text and the description', async () => {
    await openEditor(session, server, {});
    await session.exec('editor.setMarkdown(arguments[0]);', PARAGRAPH);
    assert.deepEqual(await checked(), {
      Okta: true, 读取文件: false, 日本語のテキスト: false, 한국어: false, привет: false, mispeled: true, world: true,
    });
    const desc = await session.find('#fm-desc');
    await session.type(desc, 'Reads 文件 quickly');
    assert.equal(await session.exec('return document.getElementById("fm-desc").getAttribute("spellcheck")'), 'false');
    await session.exec(`const d = document.getElementById('fm-desc'); d.value = 'Reads files';
      d.dispatchEvent(new InputEvent('input', { bubbles: true }));`);
    assert.equal(await session.exec('return document.getElementById("fm-desc").hasAttribute("spellcheck")'), false);

    // Checked in Russian, the Cyrillic word is looked at and the Latin ones are not.
    await session.exec("window.__emit('spelling-language', 'ru_RU')");
    const now = await checked();
    assert.deepEqual([now.привет, now.Okta, now.world, now.读取文件], [true, false, false, false]);
    await session.exec("window.__emit('spelling-language', 'en_US')");
    assert.equal((await checked()).world, true);
  });

  it('keeps an added word through a restart; an ignored one only for the session', async () => {
    await openEditor(session, server, { commands: { add_spelling_word: { result: null }, get_spelling_words: { result: [] } } });
    await session.exec('editor.setMarkdown(arguments[0]);', PARAGRAPH);
    // The word at the caret, as the right click leaves it.
    await session.exec(`const view = editor.wwEditor.view;
      view.dispatch(view.state.tr.setSelection(view.state.selection.constructor.create(view.state.doc, 3)));`);
    assert.equal(await session.exec('return wordAtCaret()'), 'Okta');
    await session.exec("window.__emit('spelling-word', 'add')");
    await session.waitFor('return window.__calls.some((c) => c.command === "add_spelling_word")');
    assert.deepEqual(await session.exec(`return window.__calls.filter((c) => c.command === 'add_spelling_word').map((c) => c.args)`),
      [{ word: 'Okta' }]);
    await session.execAsync("await acceptWord('mispeled', 'ignore');");
    let now = await checked();
    assert.deepEqual([now.Okta, now.mispeled, now.world], [false, false, true]);

    // The next start reads the list back; what was ignored is checked again.
    await openEditor(session, server, { commands: { get_spelling_words: { result: ['Okta'] } } });
    await session.exec('editor.setMarkdown(arguments[0]);', PARAGRAPH);
    await session.waitFor('return window.__calls.some((c) => c.command === "get_spelling_words")');
    now = await until(async () => {
      const c = await checked();
      return c.Okta === false ? c : null;
    });
    assert.deepEqual([now.Okta, now.mispeled, now.world], [false, true, true]);
  });
});
