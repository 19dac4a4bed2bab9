// The editor page itself: the editor's options and toolbar, the word count, the window
// title, the dark theme, the page layout, and the page without the bridge.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, runSettled, startBrowser, stopBrowser } from './lib/page.mjs';

let session;
let server;
before(async () => ({ server, session } = await startBrowser()));
after(() => stopBrowser({ server, session }));

const openPage = (fake) => openEditor(session, server, fake);

describe('editor construction', () => {
  it('starts clean with the initial document in WYSIWYG mode', async () => {
    await openPage({});
    const state = await session.exec(`return {
      markdown: editor.getMarkdown(), wysiwyg: editor.isWysiwygMode(), dirty, currentPath,
      title: document.title, titles: window.__titles.slice(),
      count: document.querySelector('.wordcount-toolbar-item').textContent,
      heading: document.querySelector('.toastui-editor-ww-container h1').textContent }`);
    assert.equal(state.markdown.trimEnd(), '# Untitled\n\nStart writing\u2026');
    assert.equal(state.heading, 'Untitled');
    assert.equal(state.wysiwyg, true);
    assert.equal(state.dirty, false);
    assert.equal(state.currentPath, null);
    assert.equal(state.title, 'Untitled \u2014 PenRook');
    assert.deepEqual(state.titles, ['Untitled \u2014 PenRook']);
    assert.equal(state.count, '4 words');
  });

  it('previews Markdown in a tab, fills the page, sends no usage report, and runs the five plugins', async () => {
    await openPage();
    const r = await session.exec(`
      editor.changeMode('markdown');
      const tabs = document.querySelector('.toastui-editor-md-tab-container');
      const ui = document.querySelector('#editor .toastui-editor-defaultUI');
      return { tabsShown: getComputedStyle(tabs).display !== 'none',
        tabStyle: ui.querySelector('.toastui-editor-md-tab-style') !== null,
        vertical: ui.querySelector('.toastui-editor-md-vertical-style') !== null,
        uiBottom: Math.round(ui.getBoundingClientRect().bottom),
        statusTop: Math.round(document.getElementById('status-line').getBoundingClientRect().top),
        statusBottom: Math.round(document.getElementById('status-line').getBoundingClientRect().bottom), innerHeight };`);
    assert.equal(r.tabsShown, true);
    assert.equal(r.tabStyle, true);
    assert.equal(r.vertical, false);
    // The editor reaches down to the status line, which ends at the window's bottom.
    assert.equal(r.uiBottom, r.statusTop);
    assert.equal(r.statusBottom, r.innerHeight);

    await session.exec(`
      editor.setMarkdown([
        '$$chart', ',a,b', 'x,1,2', '', 'type: column', 'width: 2000', 'height: 1000', '$$', '',
        '$$uml', 'Alice -> Bob', '$$', '',
        '| a | b |', '| --- | --- |', '| @cols=2:both |', '',
        '\`\`\`js', 'const answer = 42;', '\`\`\`', ''].join('\\n'));
      document.querySelector('.toastui-editor-md-tab-container .tab-item:nth-child(2)').click();`);
    const p = await session.waitFor(`
      const p = document.querySelector('.toastui-editor-md-preview');
      const canvas = p.querySelector('[data-chart-id] canvas');
      if (!canvas) return null;
      const keys = [];
      for (let i = 0; i < localStorage.length; i++) keys.push(localStorage.key(i));
      return { chart: [canvas.style.width, canvas.style.height],
        uml: p.querySelector('img') && p.querySelector('img').getAttribute('src'),
        merged: p.querySelector('td[colspan="2"], th[colspan="2"]') !== null,
        prism: typeof Prism.highlight === 'function' && p.querySelector('code .token.keyword') !== null,
        colorButton: document.querySelector('.toastui-editor-toolbar-icons.color') !== null,
        stats: keys.filter((k) => k.startsWith('TOAST UI')) }`, { timeout: 30000 });
    // The chart asked for 2000 × 1000 px and is held to the plugin's bounds.
    assert.deepEqual(p.chart, ['600px', '300px']);
    assert.match(p.uml, /plantuml/);
    assert.equal(p.merged, true);
    assert.equal(p.prism, true);
    assert.equal(p.colorButton, true);
    // With usage statistics on, the editor and the chart record their report here.
    assert.deepEqual(p.stats, []);
  });
});

describe('toolbar', () => {
  // What each toolbar button says: its accessible name, its title attribute, and the
  // text of the editor's tooltip while the mouse is over it.
  const buttonWords = () => session.exec(`
    const groups = [...document.querySelectorAll('.toastui-editor-defaultUI-toolbar > .toastui-editor-toolbar-group')]
      .filter((g) => !g.querySelector('.more'));
    const tip = document.querySelector('.toastui-editor-tooltip');
    return groups.map((g) => [...g.children]
      .filter((c) => !c.classList.contains('toastui-editor-toolbar-divider'))
      .map((c) => {
        const button = c.tagName === 'BUTTON' ? c : c.querySelector('button');
        c.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
        const shown = getComputedStyle(tip).display !== 'none' ? tip.textContent.trim() : null;
        c.dispatchEvent(new MouseEvent('mouseout', { bubbles: true }));
        const titled = [c, ...c.querySelectorAll('*')].filter((e) => e.hasAttribute('title')).length;
        return { name: button.getAttribute('aria-label'), shown, titled };
      }));`);

  it('holds six groups in order, each button with one tooltip that says what it does in words', async () => {
    await openPage();
    const groups = await buttonWords();
    // "Text color" is the colour syntax plugin's item, which it adds to the first group.
    assert.deepEqual(groups.map((g) => g.map((b) => b.name)), [
      ['Heading', 'Bold', 'Italic', 'Text color', 'Strikethrough'],
      ['Horizontal line', 'Quote'],
      ['Bulleted list', 'Numbered list', 'Task list', 'Indent', 'Outdent'],
      ['Table', 'Image', 'Link'],
      ['Inline code', 'Code block'],
      ['Dark mode'],
    ]);
    for (const b of groups.flat()) {
      // One source of tooltip: the editor's, with the button's own name; no title.
      assert.deepEqual([b.shown, b.titled], [b.name, 0], b.name);
    }
    // The code-block button draws an icon of its own, not the editor's letters "CB".
    assert.match(await session.exec(`return getComputedStyle(
      document.querySelector('.toastui-editor-toolbar-icons.codeblock')).backgroundImage;`), /^url\("data:image\/svg\+xml/);
  });

  it('makes buttons with type, class, label, tooltip, accessible label and handler', async () => {
    await openPage();
    const r = await session.exec(`
      let clicks = 0;
      const b = makeBtn('L', 'Tip', () => clicks++);
      b.click();
      const plain = makeBtn('M', 'Other');
      plain.click();
      const dark = document.querySelector('#editor .custom-toolbar-btn');
      const before = [dark.textContent, dark.getAttribute('title'), dark.getAttribute('aria-label'), dark.type,
        dark.getAttribute('aria-pressed')];
      dark.click();
      const after = [dark.textContent, dark.getAttribute('aria-pressed')];
      dark.click();
      return { b: [b.tagName, b.type, b.className, b.textContent, b.title, b.getAttribute('aria-label'), clicks],
        dark: before, pressed: after }`);
    assert.deepEqual(r.b, ['BUTTON', 'button', 'custom-toolbar-btn', 'L', 'Tip', 'Tip', 1]);
    assert.deepEqual(r.dark, ['\u{1F319}', null, 'Dark mode', 'button', 'false']);
    assert.deepEqual(r.pressed, ['\u2600\uFE0F', 'true']);

    const styles = await session.exec(`
      const pick = (el, keys) => { const cs = getComputedStyle(el); return keys.map((k) => cs.getPropertyValue(k)); };
      const b = document.querySelector('#editor .custom-toolbar-btn');
      const w = document.querySelector('#status-line .wordcount-toolbar-item');
      return { b: pick(b, ['display', 'align-items', 'justify-content', 'width', 'height', 'margin-top',
          'padding-left', 'background-color', 'border-top-style', 'cursor', 'font-size', 'line-height', 'vertical-align']),
        w: pick(w, ['font-size', 'color', 'white-space', 'padding-left', 'padding-right', 'padding-top']),
        tip: w.title }`);
    assert.deepEqual(styles.b, ['inline-flex', 'center', 'center', '32px', '32px', '0px', '0px',
      'rgba(0, 0, 0, 0)', 'none', 'pointer', '15px', '15px', 'top']);
    // The muted grey of the palette: #999 on white is too faint to read (2.8:1).
    assert.deepEqual(styles.w, ['12px', 'rgb(107, 114, 128)', 'nowrap', '6px', '6px', '0px']);
    assert.equal(styles.tip, 'Word count');
  });
});

describe('the editing mode switch', () => {
  const state = () => session.exec(`
    const group = document.getElementById('mode-switch');
    const options = [...group.querySelectorAll('button')];
    return { label: document.getElementById(group.getAttribute('aria-labelledby')).textContent, role: group.getAttribute('role'),
      options: options.map((b) => [b.textContent, b.getAttribute('aria-pressed')]),
      fontSize: parseFloat(getComputedStyle(options[0]).fontSize), markdown: editor.isMarkdownMode(),
      editorsOwn: document.querySelector('.toastui-editor-mode-switch') !== null, dirty };`);

  it('is a labelled pair of buttons in the status line that the mouse and the keyboard work', async () => {
    await openPage();
    let st = await state();
    assert.deepEqual([st.label, st.role, st.editorsOwn], ['Editing', 'group', false]);
    assert.deepEqual(st.options, [['Rich text', 'true'], ['Markdown', 'false']]);
    assert.ok(st.fontSize >= 12, `font size ${st.fontSize}px`);

    await session.click(await session.find('#mode-markdown'));
    st = await state();
    assert.deepEqual([st.markdown, st.options.map((o) => o[1]), st.dirty], [true, ['false', 'true'], false]);

    // From the keyboard: the rich-text button takes the focus and Space presses it.
    await session.exec(`document.getElementById('mode-wysiwyg').focus();`);
    await session.keys([' ']);
    st = await state();
    assert.deepEqual([st.markdown, st.options.map((o) => o[1]), st.dirty], [false, ['true', 'false'], false]);

    // A switch made elsewhere (the page's own scripts) shows too.
    await session.exec(`editor.changeMode('markdown', true);`);
    assert.deepEqual((await state()).options.map((o) => o[1]), ['false', 'true']);
  });
});

describe('word count', () => {
  // Counted on the Markdown source: in Markdown mode the editor keeps the text as given.
  const cases = [
    ['empty document', '', '0 words'],
    ['one word', 'one', '1 word'],
    ['four words', 'one two three four', '4 words'],
    ['white space only', ' \t\n\n   \n', '0 words'],
    ['Unicode spaces separate words', 'a\u00a0b\u2003c\u3000d\u2028e', '5 words'],
    ['runs of white space count once', '  a \t\t b\n\n\nc  ', '3 words'],
    ['markers standing apart count', '# Title\n\n- item', '4 words'],
    ['each Chinese character counts', '我们今天写技能。', '7 words'],
    ['Japanese kana and kanji count one each, Latin words between them once', '日本語のテキスト PenRook で書く', '12 words'],
    ['Korean is spaced like Latin text', '한국어 문장 입니다', '3 words'],
  ];
  it('counts the words of the body after each change, never the frontmatter fields', async () => {
    await openPage({});
    await session.exec(`editor.changeMode('markdown');`);
    // Typing recounts once the keys pause, so the label is awaited.
    const label = () => session.exec(`return document.querySelector('.wordcount-toolbar-item').textContent;`);
    const shows = (want) => session.waitFor(
      `return document.querySelector('.wordcount-toolbar-item').textContent === arguments[0];`, {}, want);
    for (const [what, text, want] of cases) {
      await session.exec('editor.setMarkdown(arguments[0]);', text);
      await shows(want).catch(async () => assert.equal(await label(), want, what));
    }
    await session.exec(`editor.setMarkdown('just two');`);
    await shows('2 words');
    await session.exec(`const f = document.getElementById('fm-name');
      f.value = 'many words in the name'; f.dispatchEvent(new Event('input'));
      updateWordCount();`);
    assert.equal(await label(), '2 words');
  });

  it('counts the rich tab by its Markdown, one block at a time', async () => {
    await openPage({});
    await session.exec(`editor.changeMode('wysiwyg'); editor.setMarkdown('# Title\\n\\n- one two\\n- three');`);
    await session.waitFor(`return document.querySelector('.wordcount-toolbar-item').textContent === '7 words';`);
    await session.exec(`const view = editor.wwEditor.view;
      view.dispatch(view.state.tr.insertText(' four', view.state.doc.content.size - 3));`);
    await session.waitFor(`return document.querySelector('.wordcount-toolbar-item').textContent === '8 words';`);
  });
});

describe('status line', () => {
  // The word count and the cursor's place as the user sees them: shown, inside the
  // window, and not covered by anything else.
  const look = () => session.exec(`
    const seen = (el) => { if (el.hidden) return null; const r = el.getBoundingClientRect();
      const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      return r.width > 0 && r.bottom <= innerHeight && r.right <= innerWidth && el.contains(hit) ? el.textContent : null; };
    return [seen(document.getElementById('status-position')),
      seen(document.querySelector('#status-line .wordcount-toolbar-item'))];`);

  it('shows the word count in both tabs, and in the Markdown tab the line and column of the cursor', async () => {
    await openPage({});
    assert.deepEqual(await look(), [null, '4 words'], 'rich tab: words only');
    await session.exec(`editor.changeMode('markdown'); editor.setMarkdown('first line\\nsecond 𝒜b line'); updateWordCount();`);
    const at = async (line, ch, want) => {
      await session.exec(`const view = editor.mdEditor.view;
        const pos = view.state.doc.resolve(0).posAtIndex(arguments[0]) + 1 + arguments[1];
        view.dispatch(view.state.tr.setSelection(view.state.selection.constructor.create(view.state.doc, pos)));`, line, ch);
      await session.waitFor(`return document.getElementById('status-position').textContent === arguments[0];`, {}, want)
        .catch(async () => assert.deepEqual(await look(), [want, '5 words']));
    };
    await at(0, 0, 'Ln 1, Col 1');
    await at(0, 5, 'Ln 1, Col 6');
    // The mathematical letter is one character in two UTF-16 units.
    await at(1, 9, 'Ln 2, Col 9');
    assert.deepEqual(await look(), ['Ln 2, Col 9', '5 words']);
    // A narrow window folds the toolbar's last items away; the status line keeps the count.
    await session.exec(`document.body.style.width = '420px'; window.dispatchEvent(new Event('resize'));`);
    try {
      const narrow = await session.exec(`const r = document.querySelector('#status-line .wordcount-toolbar-item').getBoundingClientRect();
        return r.right <= 420 && r.width > 0;`);
      assert.equal(narrow, true);
    } finally {
      await session.exec(`document.body.style.width = '';`);
    }
    await session.exec(`editor.changeMode('wysiwyg');`);
    assert.deepEqual(await look(), [null, '5 words']);
  });
});

describe('title', () => {
  it('shows the unsaved mark and the base name of the bound file, on the page and on the window', async () => {
    await openPage({});
    const names = [
      [null, 'Untitled'],
      ['', 'Untitled'],
      ['/home/me/skills/pdf/SKILL.md', 'SKILL.md'],
      ['C:\\Users\\me\\notes.md', 'notes.md'],
      ['/mixed\\parts/and\\last.txt', 'last.txt'],
      ['plain.md', 'plain.md'],
    ];
    for (const [path, want] of names) {
      assert.equal(await session.exec('return baseName(arguments[0]);', path), want, String(path));
    }
    const r = await session.execAsync(`
      const out = [];
      rooms.state.setCurrentPath('/skills/pdf/SKILL.md'); rooms.state.setDirty(true); await updateTitle();
      out.push(document.title);
      rooms.state.setDirty(false); await updateTitle();
      out.push(document.title);
      rooms.state.setCurrentPath(null); rooms.state.setDirty(true); await updateTitle();
      out.push(document.title);
      return { out, titles: window.__titles.slice(1) };`);
    const want = ['\u25CF SKILL.md \u2014 PenRook', 'SKILL.md \u2014 PenRook', '\u25CF Untitled \u2014 PenRook'];
    assert.deepEqual(r.out, want);
    assert.deepEqual(r.titles, want);
  });

  it('sets the page title when the window cannot take it', async () => {
    await openPage({});
    const variants = [
      ['setTitle rejects', `penrook.window.setTitle = () => Promise.reject('gone');`],
      ['setTitle throws', `penrook.window.setTitle = () => { throw new Error('gone'); };`],
      ['no window operations', `delete penrook.window;`],
    ];
    for (const [what, patch] of variants) {
      const title = await session.execAsync(`${patch}
        rooms.state.setDirty(!dirty); await updateTitle(); return [dirty, document.title];`);
      assert.equal(title[1], (title[0] ? '\u25CF ' : '') + 'Untitled \u2014 PenRook', what);
    }
  });

  it('gets the unsaved mark from typing in the editor', async () => {
    await openPage({});
    const el = await session.find('.toastui-editor-ww-container .ProseMirror');
    await session.click(el);
    await session.type(el, 'x');
    const r = await session.waitFor(`return dirty && { title: document.title, last: window.__titles.at(-1) };`);
    assert.deepEqual(r, { title: '\u25CF Untitled \u2014 PenRook', last: '\u25CF Untitled \u2014 PenRook' });
  });
});

describe('dark mode', () => {
  const state = () => session.exec(`
    const ui = document.querySelector('#editor .toastui-editor-defaultUI');
    return [ui.classList.contains('toastui-editor-dark'),
      document.querySelector('#editor .custom-toolbar-btn').textContent];`);
  // The background of every surface around the editor, shown at once.
  const surfaces = () => session.exec(`
    document.getElementById('message-bar').hidden = false;
    document.getElementById('remote-bar').hidden = false;
    document.getElementById('fr-dialog').hidden = false;
    document.getElementById('unsaved-question').hidden = false;
    const bg = (css) => getComputedStyle(document.querySelector(css)).backgroundColor;
    const out = ['#fm-bar', '#fm-name', '#fm-desc', '#status-line', '#message-bar', '#remote-bar', '#fr-dialog',
      '#fr-find', '#unsaved-question .uq-box', '#editor .toastui-editor-ww-container'].map(bg);
    for (const id of ['message-bar', 'remote-bar', 'fr-dialog', 'unsaved-question']) document.getElementById(id).hidden = true;
    return out;`);
  // Dark enough for light text: each channel below a third.
  const isDark = (rgb) => rgb.match(/\d+/g).slice(0, 3).every((c) => Number(c) < 85);

  it('darkens the whole page and its dialogs, and back', async () => {
    await openPage({});
    const btn = await session.find('#editor .custom-toolbar-btn');
    assert.deepEqual(await state(), [false, '\u{1F319}']);
    const light = await surfaces();
    assert.ok(!light.some(isDark), JSON.stringify(light));
    await session.click(btn);
    assert.deepEqual(await state(), [true, '\u2600\uFE0F']);
    const dark = await surfaces();
    assert.ok(dark.every(isDark), JSON.stringify(dark));
    await session.click(btn);
    assert.deepEqual(await state(), [false, '\u{1F319}']);
    assert.deepEqual(await surfaces(), light);
  });

  it('stores each choice for the next start', async () => {
    await openPage({});
    const btn = await session.find('#editor .custom-toolbar-btn');
    await session.click(btn);
    await session.click(btn);
    assert.deepEqual(await session.exec(`return __calls.filter((c) => c.command === 'set_dark_mode').map((c) => c.args);`),
      [{ dark_mode: true }, { dark_mode: false }]);
  });

  // What the page starts with: the stored choice; else the desktop's preference.
  const starts = [
    ['a stored dark choice', { result: { dark_mode: true } }, true],
    ['a stored light choice', { result: { dark_mode: false } }, false],
    ['no choice yet', { result: { dark_mode: null } }, 'desktop'],
    ['a failed read', { error: 'no state' }, 'desktop'],
  ];
  for (const [what, reply, want] of starts) {
    it(`starts from ${what}`, async () => {
      await openPage({ commands: { get_ui_state: reply } });
      await session.waitFor(`return __calls.some((c) => c.command === 'get_ui_state');`);
      const [dark, desktop] = await session.execAsync(`await new Promise((r) => setTimeout(r, 0));
        return [document.documentElement.classList.contains('theme-dark'), matchMedia('(prefers-color-scheme: dark)').matches];`);
      assert.equal(dark, want === 'desktop' ? desktop : want);
      assert.deepEqual(await state(), [dark, dark ? '\u2600\uFE0F' : '\u{1F319}']);
      assert.deepEqual(await session.exec(`return __calls.filter((c) => c.command === 'set_dark_mode');`), []);
    });
  }

  // The shell settles the look before the first frame; the page starts from it at once,
  // not from the (light) desktop while the stored choice is on its way.
  for (const startDark of [true, false]) {
    it(`starts ${startDark ? 'dark' : 'light'} from the shell's start, before the stored choice arrives`, async () => {
      await openPage({ startDark, commands: { get_ui_state: { hold: true } } });
      assert.deepEqual(await state(), [startDark, startDark ? '\u2600\uFE0F' : '\u{1F319}']);
      await runSettled(session, `__release('get_ui_state', { result: { dark_mode: ${startDark} } })`);
      assert.deepEqual(await state(), [startDark, startDark ? '\u2600\uFE0F' : '\u{1F319}']);
    });
  }

  it('keeps a click made before the stored choice arrives', async () => {
    await openPage({ commands: { get_ui_state: { hold: true } } });
    await session.click(await session.find('#editor .custom-toolbar-btn'));
    const after = await session.execAsync(`__release('get_ui_state', { result: { dark_mode: false } });
      await new Promise((r) => setTimeout(r, 0));
      return document.documentElement.classList.contains('theme-dark');`);
    assert.equal(after, true);
  });
});

describe('page layout', () => {
  it('lays out the bar above the editor and keeps print area and find dialog out of sight', async () => {
    await openPage();
    const r = await session.exec(`
      const cs = (id) => getComputedStyle(document.getElementById(id));
      const root = document.getElementById('app-root');
      return {
        order: [...document.body.children].filter((e) => e.id).map((e) => e.id),
        rootChildren: [...root.children].map((e) => e.id),
        html: [getComputedStyle(document.documentElement).overflow, getComputedStyle(document.body).overflow,
          getComputedStyle(document.body).marginTop],
        root: [cs('app-root').display, cs('app-root').flexDirection, Math.round(root.getBoundingClientRect().height), innerHeight],
        bar: [cs('fm-bar').flexGrow, cs('fm-bar').flexShrink],
        editor: [cs('editor').flexGrow, cs('editor').flexShrink, cs('editor').flexBasis, cs('editor').minHeight],
        hidden: [cs('print-area').display, cs('fr-dialog').display],
        pageScroll: document.scrollingElement.scrollHeight <= innerHeight,
        // The editor reaches from the element above it to the element below it.
        fill: (() => {
          const box = (e) => e.getBoundingClientRect();
          const ed = document.getElementById('editor');
          const above = ed.previousElementSibling;
          const below = ed.nextElementSibling;
          return Math.abs(box(ed).top - (above ? box(above).bottom : 0)) < 1
            && Math.abs(box(ed).bottom - (below ? box(below).top : innerHeight)) < 1;
        })() };`);
    assert.deepEqual(r.order.slice(0, 3), ['app-root', 'print-area', 'fr-dialog']);
    assert.deepEqual(r.rootChildren, ['message-bar', 'disk-bar', 'disk-diff', 'remote-bar', 'fm-bar', 'editor', 'status-line']);
    assert.deepEqual(r.html, ['hidden', 'hidden', '0px']);
    assert.deepEqual(r.root.slice(0, 2), ['flex', 'column']);
    assert.equal(r.root[2], r.root[3]);
    // The bar gives way (it scrolls) before the editor has less than half the window.
    assert.deepEqual(r.bar, ['0', '1']);
    // Basis 0: the editor takes the rest of the column without the column measuring
    // its content first (a whole-document layout on every keystroke).
    assert.deepEqual(r.editor, ['1', '1', '0px', `${r.root[3] / 2}px`]);
    assert.equal(r.fill, true);
    assert.deepEqual(r.hidden, ['none', 'none']);
    assert.equal(r.pageScroll, true);
  });
});

describe('punctuation and Chinese in the page\'s own text', () => {
  // The first face of the order that has ’ “ — … must be a Latin one: a CJK face
  // draws them a full em wide. Chinese text still finds a CJK face.
  it('draws English punctuation at Latin width and a Chinese character a full em wide', async () => {
    await openPage();
    const widths = await session.exec(`
      const out = {};
      for (const id of ['message-text', 'fm-note', 'fm-desc', 'fm-name', 'unsaved-text', 'question-text']) {
        const span = document.createElement('span');
        span.style.font = getComputedStyle(document.getElementById(id)).font;
        span.lang = 'en';
        document.body.append(span);
        const w = (t) => { span.textContent = t; return span.getBoundingClientRect().width; };
        out[id] = { size: parseFloat(getComputedStyle(span).fontSize), n: w('n'), apostrophe: w('\u2019'),
          quote: w('\u201C'), han: w('\u4E2D') };
        span.remove();
      }
      return out;`);
    for (const [id, w] of Object.entries(widths)) {
      assert.ok(w.apostrophe < w.n, `${id}: \u2019 ${w.apostrophe}px is narrower than n ${w.n}px`);
      assert.ok(w.quote < w.n, `${id}: \u201C ${w.quote}px is narrower than n ${w.n}px`);
      assert.ok(Math.abs(w.han - w.size) <= 1, `${id}: \u4E2D ${w.han}px is a full em (${w.size}px)`);
    }
  });
});

describe('plain page without the bridge', () => {
  it('edits, counts, toggles the theme, and leaves every file operation inert', async () => {
    await openPage();
    const el = await session.find('.toastui-editor-ww-container .ProseMirror');
    await session.click(el);
    await session.exec(`editor.setMarkdown('');`);
    await session.type(el, 'hello plain page');
    await session.waitFor(`return document.querySelector('.wordcount-toolbar-item').textContent === '3 words';`);
    await session.click(await session.find('#editor .custom-toolbar-btn'));
    const r = await session.execAsync(`
      await doOpen(); await doSave(); await doSaveAs(); await openPath('/tmp/x.md'); await loadPendingFile();
      await applyInitialFmVisibility();
      return { bridge: typeof window.penrook, title: document.title, currentPath, dirty,
        markdown: editor.getMarkdown(), dark: document.querySelector('.toastui-editor-defaultUI').classList.contains('toastui-editor-dark'),
        bar: getComputedStyle(document.getElementById('fm-bar')).display };`);
    assert.deepEqual(r, { bridge: 'undefined', title: '\u25CF Untitled \u2014 PenRook', currentPath: null, dirty: true,
      markdown: 'hello plain page', dark: true, bar: 'flex' });
    // New asks first about the unsaved edits; Don't Save empties the document.
    const fresh = await session.execAsync(`const asked = doNew();
      const question = document.getElementById('unsaved-text').textContent;
      document.getElementById('unsaved-discard').click();
      await asked;
      return [question, document.title, editor.getMarkdown(), dirty];`);
    assert.deepEqual(fresh, ['Save changes to \u201CUntitled\u201D before closing?', 'Untitled \u2014 PenRook', '', false]);
  });
});

describe('charts', () => {
  it('show series and category names in the tooltip as text, never as markup', async () => {
    await openPage();
    const r = await session.execAsync(`
      const el = document.createElement('div');
      document.body.appendChild(el);
      const chart = toastui.Chart.barChart({ el, data: {
        categories: ['<b id="injected-category">c</b>'],
        series: [{ name: '<img id="injected-series" src="x">', data: [1] }],
      }, options: { chart: { width: 300, height: 200 } } });
      chart.showTooltip({ index: 0, seriesIndex: 0 });
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const tip = el.querySelector('.toastui-chart-tooltip');
      const out = { tip: !!tip, text: tip ? tip.textContent.replace(/\\s+/g, ' ') : '',
        markup: !!document.getElementById('injected-category') || !!document.getElementById('injected-series') };
      chart.destroy();
      el.remove();
      return out;`);
    assert.equal(r.tip, true);
    assert.equal(r.markup, false);
    assert.match(r.text, /<b id="injected-category">c<\/b>/);
    assert.match(r.text, /<img id="injected-series" src="x">/);
  });

  it('renders a chart block without a size at the default size', async () => {
    await openPage();
    const width = await session.execAsync(`
      editor.changeMode('markdown', true);
      editor.setMarkdown('$$chart\\n,a,b\\nx,1,2\\ny,3,4\\n$$\\n', false);
      document.querySelector('.toastui-editor-tabs .tab-item:last-child').click();
      for (let i = 0; i < 200; i++) {
        const chart = document.querySelector('.toastui-editor-md-preview canvas');
        if (chart) return Math.round(chart.getBoundingClientRect().width);
        await new Promise((r) => setTimeout(r, 50));
      }
      return null;`);
    assert.equal(width, 600);
  });
});
