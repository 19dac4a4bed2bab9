// The whole frontmatter as YAML text: the note opens it, typing is checked with the
// skill checks' messages, leaving the text or Ctrl+Enter applies it (the fields follow),
// and Save writes the typed data with every other byte of the block as it was.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import YAML from 'yaml';
import { answerDontSave, openEditor, startBrowser, stopBrowser } from './lib/page.mjs';

let session;
let server;
before(async () => ({ server, session } = await startBrowser()));
after(() => stopBrowser({ server, session }));

const BLOCK = [
  '---',
  '# kept as written',
  'license: "MIT"   # quoted on purpose',
  'name: pdf-forms',
  'description: >-',
  '  Fill in and flatten PDF forms.',
  'metadata:',
  '  version: "1.0"',
  '  owner:  docs-team',
  'allowed-tools: [Read, Write]',
  '---',
  '',
  '# PDF forms',
  '',
];
const METADATA = ['metadata:', '  version: "1.0"', '  owner:  docs-team'];
const NEW_METADATA = ['metadata:', '  version: "2.0"', '  owner: forms-team', '  reviewed: yes'];

const split = (text) => {
  const m = /^\uFEFF?---\r?\n([\s\S]*?)\r?\n---\r?\n?/.exec(text);
  return { content: m[1], body: text.slice(m[0].length), block: m[0] };
};
const data = (content) => YAML.parse(content, { schema: 'failsafe' });

// Real key presses, held together as a chord.
const press = (...chord) => session.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd',
  actions: [...chord.map((value) => ({ type: 'keyDown', value })),
    ...[...chord].reverse().map((value) => ({ type: 'keyUp', value }))] }] });
const CTRL = '\uE009';
const ENTER = '\uE007';

// Opens `text` as a SKILL.md of the folder pdf-forms, with saves answered.
async function openSkill(text) {
  await openEditor(session, server, { commands: { write_file: { result: null } } });
  await answerDontSave(session);
  await session.execAsync(`window.__setCommand('read_file', { result: arguments[0] });
    await openPath('/skills/pdf-forms/SKILL.md');`, text);
}

// The view once the checks of the text shown have answered.
const viewState = () => session.waitFor(`return !document.getElementById('fm-block-problems').hasAttribute('aria-busy')
  && !document.getElementById('fm-block').hasAttribute('aria-busy')`)
  .then(() => session.exec(`
  const note = document.getElementById('fm-note');
  const text = document.getElementById('fm-block-text');
  return { open: !document.getElementById('fm-block').hidden, expanded: note.getAttribute('aria-expanded'),
    text: text.value, focus: document.activeElement && document.activeElement.id,
    font: getComputedStyle(text).fontFamily, dirty: window.dirty,
    name: document.getElementById('fm-name').value, description: document.getElementById('fm-desc').value,
    note: note.textContent,
    problems: [...document.querySelectorAll('#fm-block-problems li')].map((li) => li.textContent) };`));

// Replaces the text as typing would: the new value with an input event.
const typeText = (value) => session.exec(`const t = document.getElementById('fm-block-text');
  t.focus(); t.value = arguments[0]; t.dispatchEvent(new InputEvent('input', { bubbles: true })); return true;`, value);

const saved = async () => {
  await session.execAsync('await doSave();');
  return session.exec(`const w = __calls.filter((c) => c.command === 'write_file'); return w.length ? w[w.length - 1].args.contents : null;`);
};

describe('the note', () => {
  it('is a named button that the keyboard reaches and that opens and closes the whole block', async () => {
    await openSkill(BLOCK.join('\n'));
    const note = await session.exec(`const n = document.getElementById('fm-note');
      return [n.tagName, n.type, n.className, n.textContent, n.hidden, n.tabIndex];`);
    assert.deepEqual(note, ['BUTTON', 'button', 'fm-note', '+ 3 more keys preserved', false, 0]);

    // From the description field, Tab reaches the note; Enter opens the block there.
    await session.exec(`document.getElementById('fm-desc').focus();`);
    await press('\uE004');
    assert.equal((await viewState()).focus, 'fm-note');
    await press(ENTER);
    let st = await viewState();
    assert.equal(st.open, true);
    assert.equal(st.expanded, 'true');
    assert.equal(st.focus, 'fm-block-text');
    assert.equal(st.text, split(BLOCK.join('\n')).content);
    assert.match(st.font, /monospace/);
    assert.deepEqual(st.problems, []);

    // Escape closes it and hands the keyboard back to the note; nothing changed.
    await press('\uE00C');
    st = await viewState();
    assert.deepEqual([st.open, st.expanded, st.focus, st.dirty], [false, 'false', 'fm-note', false]);
  });

  it('is no button at all without other keys', async () => {
    await openSkill('---\nname: pdf-forms\ndescription: Fill forms.\n---\n\nBody\n');
    assert.deepEqual(await session.exec(`const n = document.getElementById('fm-note');
      return [n.hidden, n.textContent];`), [true, '']);
  });
});

describe('the text of the whole block', () => {
  it('keeps the bytes and line breaks of the lines the user did not change', async () => {
    await openEditor(session, server);
    const cases = [
      ['untouched', 'a: 1\r\nb: 2\nc: 3', 'a: 1\nb: 2\nc: 3', 'a: 1\r\nb: 2\nc: 3'],
      ['a line added at the end', 'a: 1\r\nb: 2', 'a: 1\nb: 2\nc: 3', 'a: 1\r\nb: 2\r\nc: 3'],
      ['the last line removed', 'a: 1\nb: 2\r\nc: 3', 'a: 1\nb: 2', 'a: 1\nb: 2'],
      ['a middle line changed', 'a: 1\nb: 2\r\nc: 3\n', 'a: 1\nb: 9\nc: 3\n', 'a: 1\nb: 9\r\nc: 3\n'],
      ['a line added at the start', 'a: 1\nb: 2', 'z: 0\na: 1\nb: 2', 'z: 0\r\na: 1\nb: 2'],
      ['all of it removed', 'a: 1\r\nb: 2', '', ''],
    ];
    for (const [what, content, typed, expected] of cases) {
      assert.equal(await session.exec('return fmRestoreLineBreaks(...arguments);', content, typed, '\r\n'), expected, what);
    }
  });

  for (const eol of ['\n', '\r\n']) {
    const name = eol === '\n' ? 'LF' : 'CR LF';
    it(`untouched changes no byte; an edited metadata is saved with every other line as it was (${name})`, async () => {
      const text = BLOCK.join(eol);
      await openSkill(text);
      await session.click(await session.find('#fm-note'));
      // Leaving the text untouched applies nothing.
      await session.exec(`document.getElementById('fm-name').focus();`);
      assert.equal((await viewState()).dirty, false);
      assert.equal(await session.execAsync('return composeContent();'), text);

      await session.click(await session.find('#fm-block-text'));
      const typed = split(BLOCK.join('\n')).content.replace(METADATA.join('\n'), NEW_METADATA.join('\n'));
      await typeText(typed);
      await press(CTRL, ENTER);
      const st = await viewState();
      assert.equal(st.focus, 'fm-block-text');
      assert.equal(st.text, typed);
      assert.equal(st.dirty, true);
      assert.equal(st.note, '+ 3 more keys preserved');

      const written = await saved();
      const was = split(text);
      const now = split(written);
      assert.equal(now.body, was.body);
      assert.deepEqual(data(now.content).metadata, { version: '2.0', owner: 'forms-team', reviewed: 'yes' });
      // Every other line keeps its bytes, line break included; the new lines take the
      // block's own line breaks.
      const wasLines = was.block.split(eol);
      const at = wasLines.indexOf(METADATA[0]);
      assert.equal(now.block, [...wasLines.slice(0, at), ...NEW_METADATA, ...wasLines.slice(at + METADATA.length)].join(eol));
      assert.equal(await session.exec('return window.dirty;'), false);
    });
  }

  it('is checked as the user types, with the skill checks\' messages', async () => {
    await openSkill(BLOCK.join('\n'));
    await session.click(await session.find('#fm-note'));
    const content = split(BLOCK.join('\n')).content;
    const cases = [
      ['metadata as a list', content.replace(METADATA.join('\n'), 'metadata:\n  - one\n  - two'),
        ['The metadata must be a map of keys to text values.']],
      ['a name the format refuses', content.replace('name: pdf-forms', 'name: PDF Forms'),
        ['The name may hold only lower-case letters a\u2013z, digits and hyphens.',
          'The name differs from the skill\u2019s folder name, \u201Cpdf-forms\u201D.']],
      ['no description', content.replace(/description: >-\n {2}Fill in and flatten PDF forms.\n/, ''),
        ['A description is required: say what the skill does and when to use it.']],
      ['a quote left open', content.replace('"MIT"', '"MIT'),
        [/^Frontmatter is not valid YAML \(line \d+\): /]],
      ['a line that would close the block', content.replace('allowed-tools', '---\nallowed-tools'),
        ['A line that begins with \u201C---\u201D would end the frontmatter there; indent it or remove it.']],
      ['the block as read', content, []],
    ];
    for (const [what, typed, expected] of cases) {
      await typeText(typed);
      const { problems } = await viewState();
      assert.equal(problems.length, expected.length, `${what}: ${problems.join(' | ')}`);
      expected.forEach((e, i) => (e instanceof RegExp ? assert.match(problems[i], e, what) : assert.equal(problems[i], e, what)));
    }
  });

  it('applies when the user leaves it: the fields follow, and a block that would break is not applied', async () => {
    await openSkill(BLOCK.join('\n'));
    await session.click(await session.find('#fm-note'));
    const content = split(BLOCK.join('\n')).content;
    await typeText(content.replace('name: pdf-forms', 'name: pdf-filler')
      .replace('  Fill in and flatten PDF forms.', '  Fill PDF forms.\n  Use for any form.'));
    await session.click(await session.find('#fm-desc'));
    let st = await viewState();
    assert.deepEqual([st.name, st.description, st.open], ['pdf-filler', 'Fill PDF forms. Use for any form.', true]);
    // Typing in a field shows in the text, and a field's edit is saved as the field's.
    await session.exec(`const f = document.getElementById('fm-name'); f.value = 'pdf-fill';
      f.dispatchEvent(new InputEvent('input', { bubbles: true }));`);
    assert.match((await viewState()).text, /^name: pdf-fill$/m);

    // Text that would end the block early stays unapplied, with its message.
    const before = await session.execAsync('return composeContent();');
    await typeText(`${(await viewState()).text}\n---\nextra: 1`);
    await session.click(await session.find('#fm-name'));
    st = await viewState();
    assert.equal(st.problems.length, 1, st.problems.join(' | '));
    assert.equal(await session.execAsync('return composeContent();'), before);
    // Closing it keeps it open with the typed text, rather than losing the typing.
    // Clicked by script: the skill checks' messages can still arrive under the bar and
    // move the buttons between a pointer click's aim and its press.
    for (const close of ['#fm-block-done', '#fm-note']) {
      await session.exec('document.querySelector(arguments[0]).click(); return true', close);
      st = await viewState();
      assert.deepEqual([st.open, st.focus, st.problems.length], [true, 'fm-block-text', 1], close);
      assert.match(st.text, /\nextra: 1$/, close);
    }
    assert.equal(split(await saved()).body, '\n# PDF forms\n');
  });

  it('goes into a save made while the user is still typing in it', async () => {
    await openSkill(BLOCK.join('\n'));
    await session.click(await session.find('#fm-note'));
    const typed = split(BLOCK.join('\n')).content.replace('[Read, Write]', '[Read]');
    await typeText(typed);
    assert.equal((await viewState()).dirty, true, 'typing alone marks the document changed');
    const written = await saved();
    assert.equal(split(written).content, typed);
    assert.equal((await viewState()).focus, 'fm-block-text');
    assert.equal(await session.exec('return window.dirty;'), false);
  });

  it('closes when another document opens', async () => {
    await openSkill(BLOCK.join('\n'));
    await session.click(await session.find('#fm-note'));
    await session.execAsync(`await openPath('/skills/pdf-forms/SKILL.md');`);
    const st = await viewState();
    assert.deepEqual([st.open, st.expanded], [false, 'false']);
  });
});
