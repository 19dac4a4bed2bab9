// The skill frontmatter: splitting the block off an opened file into the bar, the note,
// composing the block back in front of the body on save, and the bar's visibility.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startBrowser, stopBrowser } from './lib/page.mjs';

let session;
let server;
before(async () => ({ server, session } = await startBrowser()));
after(() => stopBrowser({ server, session }));

const openPage = (fake) => openEditor(session, server, fake);

// Opens `text` as /skills/demo/SKILL.md through the page's own open path and reports what
// the page made of it, with the text that a save would write.
function openText(text) {
  return session.execAsync(`
    window.__setCommand('read_file', { result: arguments[0] });
    await openPath('/skills/demo/SKILL.md');
    return { name: document.getElementById('fm-name').value, description: document.getElementById('fm-desc').value,
      other: rooms.frontmatter.fmOtherLines.slice(), had: rooms.frontmatter.hadFrontmatter, note: document.getElementById('fm-note').textContent,
      body: parseFrontmatter(arguments[0]).body, shown: editor.getMarkdown(), written: composeContent() };`, text);
}

// Each case: what it shows, the file text, and what the page makes of it. `written` is
// what Save writes without any edit; it defaults to the file text itself.
const CASES = [
  { what: 'no block: the whole text is the body',
    text: '# Plain notes\n\nNo frontmatter here.\n',
    name: '', description: '', other: [], had: false, note: '', body: '# Plain notes\n\nNo frontmatter here.\n' },
  { what: 'a usual skill file',
    text: '---\nname: pdf-tools\ndescription: Use for PDF files\n---\n\n# PDF tools\n',
    name: 'pdf-tools', description: 'Use for PDF files', other: [], had: true, note: '', body: '\n# PDF tools\n' },
  { what: 'a byte-order mark before the block is removed and not written back',
    text: '\uFEFF---\nname: bom-skill\n---\nBody text\n',
    name: 'bom-skill', description: '', other: [], had: true, note: '', body: 'Body text\n',
    written: '---\nname: bom-skill\n---\n\nBody text\n' },
  { what: 'a byte-order mark stays in the body when there is no block',
    text: '\uFEFFJust text\n',
    name: '', description: '', other: [], had: false, note: '', body: '\uFEFFJust text\n' },
  { what: 'CR LF: lines read without the CR, the block written with LF, the body kept',
    text: '---\r\nname: crlf-skill\r\ndescription: Windows file\r\nlicense: MIT\r\n---\r\n\r\nBody\r\nLine two\r\n',
    name: 'crlf-skill', description: 'Windows file', other: ['license: MIT'], had: true,
    note: '+ 1 more key preserved', body: '\r\nBody\r\nLine two\r\n',
    written: '---\nname: crlf-skill\ndescription: Windows file\nlicense: MIT\n---\n\nBody\r\nLine two\r\n' },
  { what: 'double and single quotes are removed and not written back',
    text: '---\nname: "my-skill"\ndescription: \'Quoted: with colon\'\n---\n\nBody\n',
    name: 'my-skill', description: 'Quoted: with colon', other: [], had: true, note: '', body: '\nBody\n',
    written: '---\nname: my-skill\ndescription: Quoted: with colon\n---\n\nBody\n' },
  { what: 'white space around the value is trimmed, inside quotes it is kept',
    text: '---\nname:   my-skill  \ndescription: "  padded  "\n---\n\nBody\n',
    name: 'my-skill', description: '  padded  ', other: [], had: true, note: '', body: '\nBody\n',
    written: '---\nname: my-skill\ndescription: padded\n---\n\nBody\n' },
  { what: 'nothing after the colon gives empty values, which are not written',
    text: '---\nname:\ndescription:\n---\n\nBody\n',
    name: '', description: '', other: [], had: true, note: '', body: '\nBody\n',
    written: '---\n---\n\nBody\n' },
  { what: 'a lone quote unquotes to nothing; mismatched quotes stay',
    text: '---\nname: "\ndescription: "starts double, ends single\'\n---\n\nBody\n',
    name: '', description: '"starts double, ends single\'', other: [], had: true, note: '', body: '\nBody\n',
    written: '---\ndescription: "starts double, ends single\'\n---\n\nBody\n' },
  { what: '"Name:", an indented name line and "names:" are other lines',
    text: '---\nName: Capital\n  name: indented\nnames: plural\nname: real-name\n---\n\nBody\n',
    name: 'real-name', description: '', other: ['Name: Capital', '  name: indented', 'names: plural'], had: true,
    note: '+ 3 more keys preserved', body: '\nBody\n',
    written: '---\nname: real-name\nName: Capital\n  name: indented\nnames: plural\n---\n\nBody\n' },
  { what: 'of two name lines the later wins and the earlier is dropped',
    text: '---\nname: first\nname: second\n---\n\nBody\n',
    name: 'second', description: '', other: [], had: true, note: '', body: '\nBody\n',
    written: '---\nname: second\n---\n\nBody\n' },
  { what: 'name and description are written first, the other keys after them in file order',
    text: '---\nlicense: Apache-2.0\nname: ordered\ndescription: Keys in order\nallowed-tools: Read, Grep\n---\n\nBody\n',
    name: 'ordered', description: 'Keys in order', other: ['license: Apache-2.0', 'allowed-tools: Read, Grep'],
    had: true, note: '+ 2 more keys preserved', body: '\nBody\n',
    written: '---\nname: ordered\ndescription: Keys in order\nlicense: Apache-2.0\nallowed-tools: Read, Grep\n---\n\nBody\n' },
  { what: 'a multi-line description keeps its first line; the continuation lines follow it',
    text: '---\nname: folded\ndescription: >\n  Use when the user\n  asks for PDFs\n---\n\nBody\n',
    name: 'folded', description: '>', other: ['  Use when the user', '  asks for PDFs'], had: true,
    note: '+ 2 more keys preserved', body: '\nBody\n' },
  { what: 'continuation lines no longer follow the description when another key came first',
    text: '---\nlicense: MIT\nname: folded\ndescription: |\n  line one\n---\n\nBody\n',
    name: 'folded', description: '|', other: ['license: MIT', '  line one'], had: true,
    note: '+ 2 more keys preserved', body: '\nBody\n',
    written: '---\nname: folded\ndescription: |\nlicense: MIT\n  line one\n---\n\nBody\n' },
  { what: 'blank and white-space-only lines of the block are dropped',
    text: '---\nname: sparse\n\n   \n\tindented: key\n---\n',
    name: 'sparse', description: '', other: ['\tindented: key'], had: true, note: '+ 1 more key preserved', body: '',
    written: '---\nname: sparse\n\tindented: key\n---\n\n' },
  { what: 'adjacent markers are no block',
    text: '---\n---\n\nBody\n',
    name: '', description: '', other: [], had: false, note: '', body: '---\n---\n\nBody\n' },
  { what: 'markers around one blank line are an empty block',
    text: '---\n\n---\nBody\n',
    name: '', description: '', other: [], had: true, note: '', body: 'Body\n', written: '---\n---\n\nBody\n' },
  { what: 'the first line beginning with three hyphens closes the block; its rest begins the body',
    text: '---\nname: early\n---- not a rule\nmore: lines\n---\n',
    name: 'early', description: '', other: [], had: true, note: '', body: '- not a rule\nmore: lines\n---\n',
    written: '---\nname: early\n---\n\n- not a rule\nmore: lines\n---\n' },
  { what: 'only one line break after the closing marker belongs to the block',
    text: '---\nname: gap\n---\n\n\nBody after two blank lines\n',
    name: 'gap', description: '', other: [], had: true, note: '', body: '\n\nBody after two blank lines\n' },
  { what: 'a lone CR is no line break: no block',
    text: '---\rname: cr\r---\rBody',
    name: '', description: '', other: [], had: false, note: '', body: '---\rname: cr\r---\rBody' },
  { what: 'a name line holding a lone CR is another line',
    text: '---\nname: a\rb\n---\n\nBody\n',
    name: '', description: '', other: ['name: a\rb'], had: true, note: '+ 1 more key preserved', body: '\nBody\n' },
  { what: 'a block that is never closed is no block',
    text: '---\nname: open-ended\nBody\n',
    name: '', description: '', other: [], had: false, note: '', body: '---\nname: open-ended\nBody\n' },
];

describe('opening a file splits off its frontmatter', () => {
  it('fills the bar, keeps the other lines, shows the note, and saves the block back', async () => {
    await openPage({});
    for (const c of CASES) {
      const got = await openText(c.text);
      assert.deepEqual(
        { name: got.name, description: got.description, other: got.other, had: got.had, note: got.note, body: got.body },
        { name: c.name, description: c.description, other: c.other, had: c.had, note: c.note, body: c.body },
        c.what);
      assert.equal(got.written, c.written ?? c.text, `${c.what}: written text`);
    }
  });

  it('puts only the body into the editor', async () => {
    await openPage({});
    const got = await openText('---\nname: split\ndescription: d\nlicense: MIT\n---\n\n# Heading\n\nParagraph\n');
    assert.equal(got.shown, '# Heading\n\nParagraph');
    const count = await session.exec(`return document.querySelector('.wordcount-toolbar-item').textContent;`);
    assert.equal(count, '3 words');
  });

  it('unquotes values', async () => {
    await openPage();
    const cases = [
      ['"my-skill"', 'my-skill'], ["'my-skill'", 'my-skill'], ['  "my-skill"  ', 'my-skill'],
      ['"', ''], ["'", ''], ['""', ''], ['"a\'', '"a\''], ['"in "side"', 'in "side'],
      ['" keep "', ' keep '], ['"escaped \\" stays"', 'escaped \\" stays'], ['plain', 'plain'],
    ];
    for (const [value, want] of cases) {
      assert.equal(await session.exec('return fmUnquote(arguments[0]);', value), want, value);
    }
  });
});

describe('saving composes the block from the bar', () => {
  it('adds, rewrites and empties the block as the fields say', async () => {
    await openPage({});
    const typed = (name, desc) => session.exec(`
      const n = document.getElementById('fm-name'); const d = document.getElementById('fm-desc');
      n.value = arguments[0]; n.dispatchEvent(new Event('input'));
      d.value = arguments[1]; d.dispatchEvent(new Event('input'));
      return composeContent();`, name, desc);

    // A plain file saved untouched is its body; after typing a name it gains a block.
    await openText('Plain body\n');
    assert.equal(await typed('', ''), 'Plain body\n');
    assert.equal(await typed('  new-skill ', ''), '---\nname: new-skill\n---\n\nPlain body\n');

    // Both fields emptied: the markers become adjacent, and reading that text back finds no block.
    await openText('---\nname: x\ndescription: y\n---\n\nBody\n');
    const emptied = await typed('', '');
    assert.equal(emptied, '---\n---\n\nBody\n');
    const reopened = await openText(emptied);
    assert.deepEqual([reopened.had, reopened.name, reopened.body], [false, '', emptied]);

    // The empty block of a file is kept as the adjacent-marker form.
    const empty = await openText('---\n\n---\nText\n');
    assert.equal(empty.written, '---\n---\n\nText\n');
  });

  it('keeps the block while the bar is hidden', async () => {
    await openPage({});
    const text = '---\nname: hidden-bar\ndescription: still kept\nlicense: MIT\n---\n\nBody\n';
    await session.exec(`window.__emit('set_frontmatter', false);`);
    const got = await openText(text);
    assert.equal(got.written, text);
    const shown = await session.exec(`return getComputedStyle(document.getElementById('fm-bar')).display;`);
    assert.equal(shown, 'none');
  });
});

describe('the bar', () => {
  it('holds the labelled fields and the note, styled as the page palette', async () => {
    await openPage();
    const r = await session.exec(`
      const bar = document.getElementById('fm-bar');
      const pick = (el, keys) => { const cs = getComputedStyle(el); return keys.map((k) => cs.getPropertyValue(k)); };
      const name = document.getElementById('fm-name');
      const desc = document.getElementById('fm-desc');
      const note = document.getElementById('fm-note');
      const parts = [...bar.children].map((e) => e.id || e.className + ':' + e.textContent);
      const fields = [name, desc].map((f) => [f.placeholder, f.getAttribute('autocomplete'), f.spellcheck]);
      const look = {
        bar: pick(bar, ['display', 'align-items', 'column-gap', 'padding-top', 'padding-left', 'background-color',
          'border-bottom-width', 'border-bottom-style', 'border-bottom-color', 'font-size']),
        label: pick(bar.querySelector('.fm-label'), ['color', 'font-weight', 'white-space']),
        field: pick(name, ['padding-top', 'padding-left', 'border-top-color', 'border-top-left-radius',
          'background-color', 'color', 'font-size', 'width']),
        desc: [pick(desc, ['flex-grow', 'min-width'])[0], pick(desc, ['min-width'])[0]],
        note: [note.className, ...pick(note, ['color', 'font-size', 'white-space'])],
      };
      name.focus();
      look.focus = pick(name, ['outline-style', 'border-top-color', 'box-shadow']);
      return { parts, fields, look, font: getComputedStyle(bar).fontFamily };`);
    assert.deepEqual(r.parts, ['fm-label:Name', 'fm-name', 'fm-label:Description', 'fm-desc', 'fm-note']);
    assert.deepEqual(r.fields, [['skill-name', 'off', false], ['When Claude should use this skill', 'off', true]]);
    assert.match(r.font, /-apple-system, BlinkMacSystemFont, "?Segoe UI"?, sans-serif/);
    assert.deepEqual(r.look.bar, ['flex', 'center', '10px', '8px', '14px', 'rgb(247, 254, 231)',
      '1px', 'solid', 'rgb(229, 238, 203)', '13px']);
    assert.deepEqual(r.look.label, ['rgb(63, 98, 18)', '600', 'nowrap']);
    assert.deepEqual(r.look.field, ['5px', '9px', 'rgb(215, 227, 184)', '7px', 'rgb(255, 255, 255)',
      'rgb(31, 41, 55)', '13px', '190px']);
    assert.deepEqual(r.look.desc, ['1', '120px']);
    assert.deepEqual(r.look.note, ['fm-note', 'rgb(154, 167, 126)', '11.5px', 'nowrap']);
    assert.deepEqual(r.look.focus, ['none', 'rgb(101, 163, 13)', 'rgba(101, 163, 13, 0.15) 0px 0px 0px 2px']);
  });

  it('marks the document changed when the user types in a field, without touching the count', async () => {
    await openPage({});
    const before = await session.exec(`return document.querySelector('.wordcount-toolbar-item').textContent;`);
    for (const id of ['fm-name', 'fm-desc']) {
      await session.exec(`rooms.state.setDirty(false); updateTitle();`);
      const el = await session.find(`#${id}`);
      await session.click(el);
      await session.type(el, 'typed words here');
      const r = await session.exec(`return [dirty, document.title, window.__titles.at(-1),
        document.querySelector('.wordcount-toolbar-item').textContent];`);
      assert.deepEqual(r, [true, '\u25CF Untitled \u2014 PenRook', '\u25CF Untitled \u2014 PenRook', before], id);
    }
  });
});

describe('visibility of the bar', () => {
  const shown = () => session.exec(`return getComputedStyle(document.getElementById('fm-bar')).display !== 'none';`);

  it('follows show_frontmatter at start: only an exact false hides the bar', async () => {
    await openPage({ commands: { get_settings: { result: { sources: [], recent: [], show_frontmatter: false } } } });
    await session.waitFor(`return getComputedStyle(document.getElementById('fm-bar')).display === 'none';`);
    const calls = await session.exec(`return window.__calls.filter((c) => c.command === 'get_settings').length;`);
    assert.equal(calls, 1);

    const replies = [
      ['show_frontmatter true', { result: { show_frontmatter: true } }, true],
      ['show_frontmatter false', { result: { show_frontmatter: false } }, false],
      ['field missing', { result: { sources: [] } }, true],
      ['no record', { result: null }, true],
      ['a false-like value that is not false', { result: { show_frontmatter: 0 } }, true],
      ['get_settings fails', { error: 'settings unreadable' }, true],
    ];
    for (const [what, reply, want] of replies) {
      const got = await session.execAsync(`applyFmVisibility(true);
        window.__setCommand('get_settings', arguments[0]);
        await applyInitialFmVisibility();
        return getComputedStyle(document.getElementById('fm-bar')).display !== 'none';`, reply);
      assert.equal(got, want, what);
    }
  });

  it('stays shown without the bridge', async () => {
    await openPage();
    assert.equal(await shown(), true);
  });

  it('follows set_frontmatter events and is left alone by New and Open', async () => {
    await openPage({ commands: { read_file: { result: '---\nname: x\n---\nBody\n' } } });
    const steps = [
      [`window.__emit('set_frontmatter', false);`, false],
      [`window.__emit('set_frontmatter', true);`, true],
      [`window.__emit('set_frontmatter', false); doNew();`, false],
      [`await openPath('/s/SKILL.md');`, false],
      [`window.__emit('set_frontmatter', true); doNew(); await openPath('/s/SKILL.md');`, true],
      [`window.__emit('set_frontmatter', null);`, false],
    ];
    for (const [step, want] of steps) {
      await session.execAsync(step);
      assert.equal(await shown(), want, step);
    }
  });
});
