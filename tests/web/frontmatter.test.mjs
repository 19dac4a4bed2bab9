// The skill frontmatter: the block of an opened file read as YAML into the bar (or by
// the line rule when it is not valid YAML, with a warning), the note, the block written
// back byte for byte or with only the edited value replaced, and the bar's visibility.
// The cases of tests/fixtures/frontmatter are shared with the native catalogue's tests.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import YAML from 'yaml';
import { answerDontSave, openEditor, startBrowser, stopBrowser } from './lib/page.mjs';

let session;
let server;
before(async () => ({ server, session } = await startBrowser()));
after(() => stopBrowser({ server, session }));

// The tests here are about the bar: unsaved edits are given up when the next file opens.
const openPage = async (fake) => {
  await openEditor(session, server, fake);
  await answerDontSave(session);
};

const SHARED = new URL('../fixtures/frontmatter/', import.meta.url);
const fixture = (file) => readFileSync(new URL(file, SHARED), 'utf8');
const SHARED_CASES = JSON.parse(fixture('cases.json')).map((c) => ({ ...c, text: fixture(c.file) }));
const sharedText = (file) => SHARED_CASES.find((c) => c.file === file).text;

// Opens `text` as /skills/demo/SKILL.md through the page's own open path and reports what
// the page made of it, with the text that a save would write.
function openText(text) {
  return session.execAsync(`
    window.__setCommand('read_file', { result: arguments[0] });
    await openPath('/skills/demo/SKILL.md');
    const warning = document.getElementById('fm-warning');
    return { name: document.getElementById('fm-name').value, description: document.getElementById('fm-desc').value,
      had: rooms.frontmatter.hadFrontmatter, note: document.getElementById('fm-note').textContent,
      warning: warning.hidden ? '' : warning.textContent,
      body: (await readFrontmatter(arguments[0])).body, shown: editor.getMarkdown(), written: await composeContent() };`, text);
}

// Sets the fields as typing would (each value with an input event), in order, and returns
// the text that a save would write.
function typeInto(steps) {
  return session.execAsync(`
    for (const [id, value] of arguments[0]) {
      const field = document.getElementById(id);
      field.value = value;
      field.dispatchEvent(new Event('input'));
    }
    return composeContent();`, steps);
}

const noteFor = (n) => (n === 0 ? '' : n === 1 ? '+ 1 more key preserved' : `+ ${n} more keys preserved`);

// The block content (null without a block) and the body of a document text.
function split(text) {
  const m = /^\uFEFF?---\r?\n([\s\S]*?)\r?\n---\r?\n?/.exec(text);
  return m ? { content: m[1], body: text.slice(m[0].length) } : { content: null, body: text };
}
const data = (content, schema = 'failsafe') => YAML.parse(content ?? '', { schema, uniqueKeys: true }) ?? {};
const lines = (content) => (content ?? '').split(/\r?\n/);

describe('opening a file reads its frontmatter', () => {
  // The lines of the invalid blocks that the warning names (the file's own lines).
  const WARNED_LINE = {
    'invalid-plain-colon.md': 3, 'invalid-tab.md': 5, 'duplicate-key.md': 4, 'alias-description.md': 3,
    'invalid-indented-name.md': 2,
  };

  it('fills the bar from every shared case and saves it back unchanged', async () => {
    await openPage({});
    for (const c of SHARED_CASES) {
      const got = await openText(c.text);
      // The field leaves out the line break that a block's clip chomping adds.
      const clipped = c.yaml !== false && /^description:[ \t]*[|>]\d?[ \t]*\r?$/m.test(c.text);
      const description = clipped ? c.description.replace(/\n$/, '') : c.description;
      assert.deepEqual(
        { name: got.name, description: got.description, note: got.note, had: got.had },
        { name: c.name, description, note: noteFor(c.otherKeys), had: c.yaml !== null }, c.file);
      if (c.yaml === false) {
        assert.match(got.warning, /^Frontmatter is not valid YAML \(line (\d+)\): \S/, c.file);
        const line = c.line ?? WARNED_LINE[c.file];
        if (line) assert.match(got.warning, new RegExp(`\\(line ${line}\\)`), c.file);
      } else {
        assert.equal(got.warning, '', c.file);
      }
      assert.equal(got.written, c.text, `${c.file}: saved without an edit`);
    }
  });

  // The text form's boundaries, and the line rule for blocks that are not valid YAML.
  const CASES = [
    { what: 'no block: the whole text is the body',
      text: '# Plain notes\n\nNo frontmatter here.\n', had: false, body: '# Plain notes\n\nNo frontmatter here.\n' },
    { what: 'a byte-order mark stays in the body when there is no block',
      text: '\uFEFFJust text\n', had: false, body: '\uFEFFJust text\n' },
    { what: 'adjacent markers are no block',
      text: '---\n---\n\nBody\n', had: false, body: '---\n---\n\nBody\n' },
    { what: 'markers around one blank line are an empty block',
      text: '---\n\n---\nBody\n', had: true, body: 'Body\n' },
    { what: 'the first line beginning with three hyphens closes the block; its rest begins the body',
      text: '---\nname: early\n---- not a rule\nmore: lines\n---\n', name: 'early', had: true,
      body: '- not a rule\nmore: lines\n---\n' },
    { what: 'only one line break after the closing marker belongs to the block',
      text: '---\nname: gap\n---\n\n\nBody after two blank lines\n', name: 'gap', had: true,
      body: '\n\nBody after two blank lines\n' },
    { what: 'a lone CR is no line break: no block',
      text: '---\rname: cr\r---\rBody', had: false, body: '---\rname: cr\r---\rBody' },
    { what: 'a block that is never closed is no block',
      text: '---\nname: open-ended\nBody\n', had: false, body: '---\nname: open-ended\nBody\n' },
    { what: 'quotes and surrounding spaces are YAML\'s: the value inside quotes keeps its spaces',
      text: '---\nname:   my-skill  \ndescription: "  padded  "\n---\n\nBody\n',
      name: 'my-skill', description: '  padded  ', had: true, body: '\nBody\n' },
    { what: 'line rule: "Name:", an indented name line and "names:" are other lines; the later name line wins',
      text: '---\nName: Capital\n  name: indented\nnames: plural\nname: first\nname: real-name\n---\n\nBody\n',
      name: 'real-name', had: true, note: '+ 3 more keys preserved', warned: true, body: '\nBody\n' },
    { what: 'line rule: a lone quote unquotes to nothing; mismatched quotes stay',
      text: '---\nname: "\ndescription: "starts double, ends single\'\n---\n\nBody\n',
      description: '"starts double, ends single\'', had: true, warned: true, body: '\nBody\n' },
    { what: 'line rule: blank and white-space-only lines are not counted',
      text: '---\nname: sparse\n\n   \nkey: \tvalue\n\tkey: indented\n---\n',
      name: 'sparse', had: true, note: '+ 2 more keys preserved', warned: true, body: '' },
    { what: 'a top level that is not a mapping is read by the line rule',
      text: '---\n- name: listed\n---\nBody\n', had: true, note: '+ 1 more key preserved', warned: true, body: 'Body\n' },
  ];

  it('splits the block off by the text form and reads the line rule where YAML fails', async () => {
    await openPage({});
    for (const c of CASES) {
      const got = await openText(c.text);
      assert.deepEqual(
        { name: got.name, description: got.description, had: got.had, note: got.note, warned: got.warning !== '', body: got.body },
        { name: c.name ?? '', description: c.description ?? '', had: c.had, note: c.note ?? '', warned: !!c.warned, body: c.body },
        c.what);
      assert.equal(got.written, c.text, `${c.what}: saved without an edit`);
    }
  });

  it('refuses a block past the core\'s size bound, on the line where it falls, counting UTF-8 bytes', async () => {
    await openPage({});
    // 90 KB of UTF-8 in 30,000 characters, and 70,000 one-byte characters: both past 64 KiB.
    for (const [what, value] of [['CJK', '\u6f22\u5b57'.repeat(15000)], ['ASCII', 'x'.repeat(70000)]]) {
      const text = `---\nname: hostile\ndescription: A block built to be slow to read.\nnotes: ${value}\n---\n# Body\n`;
      const got = await session.execAsync('const f = await readFrontmatter(arguments[0]); return [f.yaml, f.error, f.name, f.body];', text);
      assert.deepEqual(got, [false, { line: 4, message: 'too large' }, 'hostile', '# Body\n'], what);
    }
    // Just under the bound, a block is read as YAML.
    const under = `---\nname: edge\nnotes: ${'\u6f22'.repeat(21000)}\n---\n`;
    assert.equal(await session.execAsync('return (await readFrontmatter(arguments[0])).yaml;', under), true);
  });

  it('puts only the body into the editor', async () => {
    await openPage({});
    const got = await openText('---\nname: split\ndescription: d\nlicense: MIT\n---\n\n# Heading\n\nParagraph\n');
    // The editor gives back the body's own text while its blocks are as read.
    assert.equal(got.shown, '\n# Heading\n\nParagraph\n');
    const count = await session.exec(`return document.querySelector('.wordcount-toolbar-item').textContent;`);
    assert.equal(count, '3 words');
  });
});

describe('saving writes only what the bar changed', () => {
  // Text typed at the end of a description joins its last line: the field shows no
  // final line break of a block's clip chomping, the block keeps its style, its
  // indentation and its lines, and YAML reads back exactly what the field shows.
  const APPENDS = [
    { what: 'a folded block with clip chomping', text: '---\nname: plan\ndescription: >\n    Plans the work in steps.\n    Use it when asked.\nlicense: MIT\n---\n# Plan\n',
      header: '>-', kept: ['    Plans the work in steps.'] },
    { what: 'a folded block in CR LF', text: '---\r\nname: plan\r\ndescription: >\r\n  Plans the work.\r\n  Use it when asked.\r\n---\r\n# Plan\r\n',
      header: '>-', kept: ['  Plans the work.'] },
    { what: 'a folded block with strip chomping', file: 'folded-strip.md', header: '>-' },
    { what: 'a literal block of two lines with clip chomping', file: 'literal-clip.md', header: '|-',
      kept: ['  Reviews SQL migrations.'] },
  ];

  it('joins text typed at a description\'s end to its value, in the style it was written in', async () => {
    await openPage({});
    for (const c of APPENDS) {
      const text = c.text ?? sharedText(c.file);
      const shown = (await openText(text)).description;
      assert.ok(!shown.endsWith('\n'), `${c.what}: no final line break shown`);
      const el = await session.find('#fm-desc');
      await session.click(el);
      await session.exec(`document.getElementById('fm-desc').setSelectionRange(0, 0);`);
      // Ctrl+End: Control held down over End.
      await session.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd', actions: [
        { type: 'keyDown', value: '\uE009' }, { type: 'keyDown', value: '\uE010' },
        { type: 'keyUp', value: '\uE010' }, { type: 'keyUp', value: '\uE009' }] }] });
      await session.type(el, ' Typed words.');
      const [value, written] = await session.execAsync(`return [document.getElementById('fm-desc').value, await composeContent()];`);
      assert.equal(value, shown + ' Typed words.', c.what);
      const now = split(written);
      assert.equal(data(now.content).description, value, `${c.what}: reads back as shown`);
      const header = lines(now.content).find((l) => l.startsWith('description:'));
      assert.equal(header, `description: ${c.header}`, `${c.what}: style`);
      for (const line of c.kept ?? []) assert.ok(lines(now.content).includes(line), `${c.what}: keeps ${line}`);
      assert.equal(now.body, split(text).body, `${c.what}: body`);
    }
  });

  // Needs quoting (a colon, a quote, a comment sign, a line beginning with an alias
  // sign) and spans two lines.
  const NEW_DESCRIPTION = 'Use when: the user says "go" # now\n* second line';

  it('writes an edited description as exactly that text into every shared case, and nothing else', async () => {
    await openPage({});
    for (const c of SHARED_CASES) {
      await openText(c.text);
      if (c.file === 'alias-description.md') {
        // Rewritten by the line rule, the block would read as valid YAML whose name
        // loses its anchor: the core refuses the edit rather than change the name.
        await assert.rejects(typeInto([['fm-desc', NEW_DESCRIPTION]]), /cannot be written into this frontmatter block/);
        continue;
      }
      const written = await typeInto([['fm-desc', NEW_DESCRIPTION]]);
      const was = split(c.text);
      const now = split(written);
      assert.equal(now.body, was.body, `${c.file}: body`);
      if (c.yaml === false) {
        // A block that is not valid YAML: every line of the old value gives way to one
        // line that YAML reads as the new value; the lines around it keep their bytes.
        const before = lines(was.content);
        const after = lines(now.content);
        const at = before.findLastIndex((l) => /^description:/.test(l));
        const gone = before.length - after.length + 1;
        assert.ok(gone >= 1, c.file);
        assert.deepEqual(after.slice(0, at), before.slice(0, at), `${c.file}: lines before`);
        assert.deepEqual(after.slice(at + 1), before.slice(at + gone), `${c.file}: lines after`);
        assert.equal(data(after[at]).description, NEW_DESCRIPTION, c.file);
        const again = await openText(written);
        assert.equal(again.description, NEW_DESCRIPTION, `${c.file}: reopened`);
        // The rest reads as before, unless the old value was the block's only fault.
        if (again.warning) assert.deepEqual([again.name, again.note], [c.name, noteFor(c.otherKeys)], c.file);
        continue;
      }
      assert.deepEqual(data(now.content), { ...data(was.content), description: NEW_DESCRIPTION }, c.file);
      assert.equal(data(now.content, 'core').description, NEW_DESCRIPTION, `${c.file}: core schema`);
      assert.equal((await openText(written)).description, NEW_DESCRIPTION, `${c.file}: reopened`);
    }
  });

  // A name that YAML 1.1 reads as false, one that begins with an indicator, one with a
  // colon and space, and a number.
  const NAME_EDITS = [
    ['plain.md', 'no'], ['quoted-colon.md', '@acme/tickets'], ['comments.md', 'translator: pro'],
    ['crlf.md', '1.0'], ['single-quoted-doubled.md', "user's-manual"], ['invalid-tab.md', 'tabs: fixed'],
    ['empty-block.md', 'added-name'], ['no-block.md', 'new-skill'],
  ];

  it('writes an edited name into its own line only', async () => {
    await openPage({});
    for (const [file, name] of NAME_EDITS) {
      const text = sharedText(file);
      const c = SHARED_CASES.find((x) => x.file === file);
      await openText(text);
      const written = await typeInto([['fm-name', name]]);
      const was = split(text);
      const now = split(written);
      assert.equal(now.body, was.body, `${file}: body`);
      const at = lines(now.content).findIndex((l) => /^name:/.test(l));
      if (c.name) {
        const others = (list) => list.filter((_, i) => i !== at);
        assert.deepEqual(others(lines(now.content)), others(lines(was.content)), `${file}: other lines`);
      }
      const read = data(lines(now.content)[at]);
      assert.equal(read.name, name, file);
      assert.equal(data(lines(now.content)[at], 'yaml-1.1').name, name, `${file}: YAML 1.1`);
      if (c.yaml !== false) assert.deepEqual(data(now.content), { ...data(was.content), name }, `${file}: data`);
    }
  });

  // How a value is written: in the style it had where that style holds the new text,
  // with its comment, in the file's line breaks. Each case names the text (or a shared
  // file), what is typed into which field, and the text that replaces `from` in it.
  const REWRITES = [
    { what: 'a plain value stays plain, in its place', file: 'plain.md',
      type: [['fm-desc', 'Extracts text from PDF files.']],
      from: 'description: Extracts text and tables from PDF files. Use when the user shares a PDF.\n',
      to: 'description: Extracts text from PDF files.\n' },
    { what: 'a plain value that YAML would misread is double-quoted', file: 'plain.md',
      type: [['fm-desc', '**Stop agents writing reports.** Use now']],
      from: 'description: Extracts text and tables from PDF files. Use when the user shares a PDF.\n',
      to: 'description: "**Stop agents writing reports.** Use now"\n' },
    { what: 'multi-line text in a plain value becomes a literal block', file: 'plain.md',
      type: [['fm-desc', 'Line one\nLine two']],
      from: 'description: Extracts text and tables from PDF files. Use when the user shares a PDF.\n',
      to: 'description: |-\n  Line one\n  Line two\n' },
    { what: 'a comment after the value stays', file: 'comments.md', type: [['fm-name', 'translator-pro']],
      from: 'name: translator # short name\n', to: 'name: translator-pro # short name\n' },
    { what: 'a folded block stays folded, in the file\'s CR LF', file: 'crlf.md',
      type: [['fm-desc', 'Builds slide decks from a short outline.']],
      from: 'description: >-\r\n  Builds slide decks\r\n  from an outline.\r\n',
      to: 'description: >-\r\n  Builds slide decks\r\n  from a short outline.\r\n' },
    { what: 'a literal block stays literal; a first line beginning with a space gets an indentation indicator',
      file: 'literal-blank-lines.md', type: [['fm-desc', '  Drafts emails.\n\nUse when asked.\n']],
      from: 'description: |\n  Drafts emails.\n\n  Use when the user asks for a reply.\n    Keeps indented lines.\n',
      to: 'description: |2\n    Drafts emails.\n\n  Use when asked.\n' },
    { what: 'a literal block keeps the trailing blank lines of its text', file: 'literal-strip.md',
      type: [['fm-desc', 'Writes API pages.\n\n']],
      from: 'description: |-\n  Writes API reference pages.\n  Use for REST endpoints.\n',
      to: 'description: |+\n  Writes API pages.\n\n' },
    { what: 'a single-quoted value stays single-quoted', file: 'single-quoted-doubled.md',
      type: [['fm-desc', "It's new."]],
      from: "description: 'Answers questions about the user''s guide. It''s read-only.'\n",
      to: "description: 'It''s new.'\n" },
    { what: 'a double-quoted value stays double-quoted, escapes and all', file: 'double-quoted-multiline.md',
      type: [['fm-desc', 'Say "hi".\nThen stop.']],
      from: 'description: "Applies the company\'s brand voice\n  to marketing copy. Use for ads\n  and landing pages."\n',
      to: 'description: "Say \\"hi\\".\\nThen stop."\n' },
    { what: 'an emptied field writes the key with an empty value', file: 'plain.md', type: [['fm-name', '']],
      from: 'name: pdf-tools\n', to: 'name: ""\n' },
    { what: 'an empty value takes the new text', file: 'empty-value.md', type: [['fm-desc', 'Filled in']],
      from: 'description:\n', to: 'description: Filled in\n' },
    { what: 'a list value is replaced by the text', file: 'description-map.md', type: [['fm-desc', 'Reads maps.']],
      from: 'description:\n  en: Reads maps.\n  de: Liest Karten.\n', to: 'description: Reads maps.\n' },
    { what: 'a missing name goes before the first line', text: '---\n# Metadata\ndescription: d\n---\nBody\n',
      type: [['fm-name', 'first']], from: '---\n', to: '---\nname: first\n' },
    { what: 'a missing description follows the name\'s value', text: '---\nname: n\nlicense: MIT\n---\n',
      type: [['fm-desc', 'd']], from: 'name: n\n', to: 'name: n\ndescription: d\n' },
    { what: 'a missing description without a name goes at the end', text: '---\nlicense: MIT\n---\n',
      type: [['fm-desc', 'd']], from: 'license: MIT\n', to: 'license: MIT\ndescription: d\n' },
    { what: 'in a block that is not YAML only the value of its line is replaced, quoted', file: 'invalid-plain-colon.md',
      type: [['fm-desc', 'Use when: booking']],
      from: 'description: Use when: the user asks to book a meeting\n', to: 'description: "Use when: booking"\n' },
    { what: 'a file without a block gains one in the body\'s CR LF, with no blank line added',
      text: 'Body\r\nline\r\n', type: [['fm-name', 'n-skill']], from: 'Body', to: '---\r\nname: n-skill\r\n---\r\nBody' },
    { what: 'a byte-order mark that began the body begins the document', text: '\uFEFFBody\n',
      type: [['fm-name', 'bom-skill']], from: '\uFEFF', to: '\uFEFF---\nname: bom-skill\n---\n' },
    { what: 'a file without a block whose bar stays empty gains none', text: 'Plain body\n',
      type: [['fm-name', 'typed'], ['fm-name', '  ']], from: 'Plain body\n', to: 'Plain body\n' },
    { what: 'a field typed into and restored leaves the block as read', file: 'quoted-hash.md',
      type: [['fm-desc', 'other'], ['fm-desc', 'Explains C # and F # code. See #help.']], from: '', to: '' },
  ];

  it('keeps each value\'s style where it can hold the new text', async () => {
    await openPage({});
    for (const c of REWRITES) {
      const text = c.text ?? sharedText(c.file);
      assert.ok(text.includes(c.from), `${c.what}: the text holds what is replaced`);
      await openText(text);
      const written = await typeInto(c.type);
      assert.equal(written, text.replace(c.from, c.to), c.what);
      const typed = c.type.at(-1)[1];
      const key = c.type.at(-1)[0] === 'fm-name' ? 'name' : 'description';
      if (!c.file?.startsWith('invalid') && typed.trim()) assert.equal(data(split(written).content)[key], typed, `${c.what}: reads back`);
    }
  });

  it('keeps the block while the bar is hidden', async () => {
    await openPage({});
    await session.exec(`window.__emit('set_frontmatter', false);`);
    const text = sharedText('folded-keep.md');
    assert.equal((await openText(text)).written, text);
    const shown = await session.exec(`return getComputedStyle(document.getElementById('fm-bar')).display;`);
    assert.equal(shown, 'none');
  });

  it('keeps the block and the blank lines after it when only the body is edited', async () => {
    await openPage({});
    for (const text of ['---\nlicense: MIT\nname: n\n---\nOld body\n', '---\r\nname: n\r\n---\r\n\r\nOld body\r\n']) {
      await openText(text);
      const written = await session.execAsync(`editor.setMarkdown('New body'); return composeContent();`);
      assert.equal(written, text.slice(0, text.indexOf('Old body')) + 'New body');
    }
  });
});

describe('blocks that strict YAML rejects', () => {
  // Presses Ctrl+Z as the keyboard does, on whatever has the focus.
  const ctrlZ = () => session.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd', actions: [
    { type: 'keyDown', value: '\uE009' }, { type: 'keyDown', value: 'z' },
    { type: 'keyUp', value: 'z' }, { type: 'keyUp', value: '\uE009' }] }] });
  // The data of a block as lenient readers read it: the block that is valid YAML once the
  // core has indented its quoted values' lines (Repair of such a block does only that).
  const indented = (content) => session.execAsync(`const text = '---\\n' + arguments[0] + '\\n---\\n';
    const repaired = await window.penrook.invoke('frontmatter_repair', { text }).catch(() => text);
    return (await readFrontmatter(repaired)).content;`, content);
  const LENIENT = SHARED_CASES.filter((c) => c.lenient);

  it('reads a block that only lenient readers accept as they read it, and an edit keeps that so', async () => {
    assert.ok(LENIENT.length >= 2);
    await openPage({});
    for (const c of LENIENT) {
      const got = await openText(c.text);
      assert.equal(got.description, c.description, c.file);
      assert.match(got.warning, new RegExp(`^Frontmatter is not valid YAML \\(line ${c.line}\\): a quoted value goes on at the first column`), c.file);
      // One word changed: the whole value is written anew, every other line keeps its bytes.
      const edited = c.description.replace(/ (\S+)$/, ' edited');
      const was = split(c.text);
      const now = split(await typeInto([['fm-desc', edited]]));
      assert.equal(now.body, was.body, c.file);
      assert.deepEqual(data(await indented(now.content)), { ...data(await indented(was.content)), description: edited }, c.file);
      const before = lines(was.content);
      const at = before.findIndex((l) => /^description:/.test(l));
      const next = before.findIndex((l, i) => i > at && /^[\w-]+:/.test(l));
      assert.deepEqual(lines(now.content), [...before.slice(0, at), lines(now.content)[at], ...before.slice(next)],
        `${c.file}: other lines`);
    }
  });

  it('Repair rewrites every invalid shared case as valid YAML holding the data shown; Ctrl+Z takes it back', async () => {
    await openPage({});
    for (const c of SHARED_CASES.filter((x) => x.yaml === false)) {
      const shown = await openText(c.text);
      // Repair is offered once the core has said it keeps the data.
      await session.waitFor(`return !document.getElementById('fm-repair').hidden;`);
      await session.click(await session.find('#fm-repair'));
      await session.waitFor(`return document.getElementById('fm-warning').hidden`);
      const after = await session.execAsync(`const w = document.getElementById('fm-warning');
        return { warned: !w.hidden, problem: !document.getElementById('fm-problem').hidden, written: await composeContent(),
          dirty: rooms.state.dirty, title: document.title };`);
      assert.deepEqual([after.warned, after.problem, after.dirty], [false, false, true], c.file);
      const was = split(c.text);
      const now = split(after.written);
      assert.equal(now.body, was.body, c.file);
      const repaired = data(now.content);
      assert.equal(repaired.name ?? '', shown.name, `${c.file}: name`);
      assert.equal(repaired.description ?? '', shown.description, `${c.file}: description`);
      if (c.lenient) {
        // Only indentation was added, and the data is what lenient readers read.
        assert.deepEqual(lines(now.content).map((l) => l.trimStart()), lines(was.content).map((l) => l.trimStart()), c.file);
        assert.deepEqual(repaired, data(await indented(was.content)), c.file);
      }
      const reopened = await session.execAsync('return (await readFrontmatter(arguments[0])).error;', after.written);
      assert.equal(reopened, null, `${c.file}: repaired block reads as valid`);

      await ctrlZ();
      const undone = await session.execAsync(`return { written: await composeContent(), warned: !document.getElementById('fm-warning').hidden,
        dirty: rooms.state.dirty };`);
      assert.deepEqual(undone, { written: c.text, warned: true, dirty: false }, `${c.file}: undone`);
    }
  });

  it('Ctrl+Z after a later edit is the field\'s own undo, not the Repair\'s', async () => {
    await openPage({});
    const c = LENIENT[0];
    await openText(c.text);
    await session.waitFor(`return !document.getElementById('fm-repair').hidden;`);
    await session.click(await session.find('#fm-repair'));
    await session.waitFor(`return document.getElementById('fm-warning').hidden`);
    const repaired = await session.execAsync('return composeContent();');
    await typeInto([['fm-name', 'renamed']]);
    await ctrlZ();
    const now = split(await session.execAsync('return composeContent();'));
    // Whatever the field's undo did, the block stays repaired.
    assert.equal(await session.execAsync('return (await readFrontmatter(arguments[0])).error;', `---\n${now.content}\n---\n`), null);
    assert.notEqual(repaired, c.text);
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
      const fields = [name, desc].map((f) => [f.tagName, f.placeholder, f.getAttribute('autocomplete'), f.spellcheck]);
      const look = {
        bar: pick(bar, ['display', 'align-items', 'column-gap', 'padding-top', 'padding-left', 'background-color',
          'border-bottom-width', 'border-bottom-style', 'border-bottom-color', 'font-size']),
        label: pick(bar.querySelector('.fm-label'), ['color', 'font-weight', 'white-space']),
        field: [name, desc].map((f) => pick(f, ['padding-top', 'padding-left', 'border-top-color',
          'border-top-left-radius', 'background-color', 'color', 'font-size'])),
        desc: [pick(desc, ['flex-grow', 'min-width'])[0], pick(desc, ['min-width'])[0]],
        note: [note.className, ...pick(note, ['color', 'font-size', 'white-space'])],
      };
      look.focus = [name, desc].map((f) => { f.focus(); return pick(f, ['outline-style', 'border-top-color', 'box-shadow']); });
      // The longest name a skill may have fits without scrolling where the bar has
      // room for it (the fields share a narrower bar).
      const root = document.getElementById('app-root');
      root.style.width = '1800px';
      name.value = 'extract-tables-from-scanned-pdf-forms-and-fill-in-the-missing-cells';
      name.value = name.value.slice(0, 64);
      const longName = [name.value.length, name.scrollWidth <= name.clientWidth];
      name.value = '';
      root.style.width = '';
      return { parts, fields, look, longName, font: getComputedStyle(bar).fontFamily };`);
    assert.deepEqual(r.parts, ['fm-label:Name', 'fm-name', 'fm-label:Description', 'fm-desc', 'fm-note', 'fm-problem', 'fm-block',
      'sc-messages']);
    assert.deepEqual(r.fields, [['INPUT', 'skill-name', 'off', false],
      ['TEXTAREA', 'When Claude should use this skill', 'off', true]]);
    assert.deepEqual(r.longName, [64, true]);
    assert.match(r.font, /^"?DejaVu Sans"?, "?WenQuanYi Micro Hei"?, "?Noto Color Emoji"?, sans-serif$/);
    assert.deepEqual(r.look.bar, ['flex', 'center', '10px', '8px', '14px', 'rgb(247, 254, 231)',
      '1px', 'solid', 'rgb(229, 238, 203)', '13px']);
    assert.deepEqual(r.look.label, ['rgb(63, 98, 18)', '600', 'nowrap']);
    // The borders, the focus border and the note are the palette's olives made dark
    // enough to see: 3:1 for the borders, 4.5:1 for the note's text.
    for (const field of r.look.field) {
      assert.deepEqual(field, ['5px', '9px', 'rgb(127, 145, 87)', '7px', 'rgb(255, 255, 255)', 'rgb(31, 41, 55)', '13px']);
    }
    assert.deepEqual(r.look.desc, ['1', '160px']);
    assert.deepEqual(r.look.note, ['fm-note', 'rgb(101, 115, 74)', '11.5px', 'nowrap']);
    for (const focus of r.look.focus) {
      assert.deepEqual(focus, ['none', 'rgb(77, 124, 15)', 'rgba(101, 163, 13, 0.15) 0px 0px 0px 2px']);
    }
  });

  it('grows the description field with its lines up to six, then scrolls; Return leaves it as Tab does', async () => {
    await openPage({});
    const el = await session.find('#fm-desc');
    await session.click(el);
    await session.type(el, 'first');
    await session.keys(['\uE007']);
    assert.deepEqual(await session.exec(`return [document.getElementById('fm-desc').value, dirty,
      document.activeElement === document.getElementById('fm-desc')];`), ['first', true, false]);
    // Pasted line breaks become spaces: the field holds one paragraph.
    assert.equal(await session.exec(`const d = document.getElementById('fm-desc');
      d.focus();
      d.setSelectionRange(d.value.length, d.value.length);
      const data = new DataTransfer();
      data.setData('text/plain', ' pasted\\r\\nover  \\n\\n lines');
      d.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      return d.value;`), 'first pasted over lines');

    const sizes = await session.exec(`
      const d = document.getElementById('fm-desc');
      return [1, 2, 6, 7, 12].map((n) => {
        d.value = Array.from({ length: n }, (_, i) => 'line ' + i).join('\\n');
        d.dispatchEvent(new Event('input'));
        return [d.offsetHeight, d.scrollHeight > d.clientHeight];
      });`);
    const [one, two, six, seven, twelve] = sizes;
    assert.ok(one[0] < two[0] && two[0] < six[0], `grows: ${JSON.stringify(sizes)}`);
    assert.deepEqual([seven[0], twelve[0]], [six[0], six[0]], 'stops growing after six lines');
    assert.deepEqual(sizes.map(([, scrolls]) => scrolls), [false, false, false, true, true]);

    // A description read over several lines opens at its height.
    await openText(sharedText('literal-blank-lines.md'));
    assert.ok(await session.exec(`return document.getElementById('fm-desc').offsetHeight;`) > one[0]);
  });

  it('names the line of a block that is not valid YAML without stopping the edit', async () => {
    await openPage({});
    const got = await openText(sharedText('invalid-tab.md'));
    assert.equal(got.warning, 'Frontmatter is not valid YAML (line 5): found character that cannot start any token');
    const look = await session.exec(`const w = document.getElementById('fm-warning'); const cs = getComputedStyle(w);
      return [w.title, cs.color, cs.whiteSpace, w.getBoundingClientRect().top > document.getElementById('fm-name').getBoundingClientRect().bottom,
        document.getElementById('fm-name').disabled || document.getElementById('fm-desc').readOnly];`);
    assert.deepEqual(look, [got.warning, 'rgb(185, 28, 28)', 'nowrap', true, false]);
    // A valid file, and New, take the warning away.
    assert.equal((await openText(sharedText('plain.md'))).warning, '');
    await openText(sharedText('invalid-tab.md'));
    assert.equal(await session.exec(`doNew(); return document.getElementById('fm-warning').hidden;`), true);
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
