// Find and replace dialog of the editor page, in the real engine.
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

// A clean document holding `markdown`, the dialog closed with empty fields.
async function reset(markdown) {
  await s.exec(`
    closeFindReplace();
    document.getElementById('fr-find').value = '';
    document.getElementById('fr-replace').value = '';
    document.getElementById('fr-status').textContent = '';
    document.getElementById('fr-match-case').checked = false;
    document.getElementById('fr-whole-word').checked = false;
    document.getElementById('fr-regex').checked = false;
    rooms.frontmatter.fmClear();
    applyFmVisibility(true);
    editor.setMarkdown(arguments[0]);
    rooms.state.setDirty(false);
    updateTitle();
    window.getSelection().removeAllRanges();`, markdown);
  await s.waitFor('return !document.title.startsWith("\u25CF")');
}

// Types into a field the way a user does: focus, then keys, so input events fire.
async function fill(id, text) {
  await s.exec(`document.getElementById(arguments[0]).value = '';`, id);
  if (text) await s.type(await s.find(`#${id}`), text);
}

// Presses the keys together (modifiers first) and lets them go, as at the keyboard.
function press(chord) {
  const actions = [...chord.map((value) => ({ type: 'keyDown', value })),
    ...[...chord].reverse().map((value) => ({ type: 'keyUp', value }))];
  return s.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd', actions }] });
}

// The dialog open for replacing in a clean document holding `markdown`, with the
// query and the replacement typed in (a field left out stays empty).
async function replaceIn(markdown, find, replace) {
  await reset(markdown);
  await s.exec('openFindReplace(true)');
  if (find !== undefined) await fill('fr-find', find);
  if (replace !== undefined) await fill('fr-replace', replace);
}

const state = () => s.exec(`return {
  markdown: editor.getMarkdown(),
  status: document.getElementById('fr-status').textContent,
  title: document.title,
  dirty,
  frIndex: frReplaceFrom().index,
  selection: String(window.getSelection()),
  match: frCurrentMatch(),
  focus: document.activeElement.id,
  open: !document.getElementById('fr-dialog').hidden,
  replaceMode: document.getElementById('fr-dialog').classList.contains('replace-mode'),
}`);

test('the tolerant pattern takes escapes, metacharacters and case as the user means them', async () => {
  const cases = [
    // name, query, text, matches
    ['underscore matches its escaped form, backslash included', 'snake_case', 'a snake\\_case b', ['snake\\_case']],
    ['dot is literal', 'a.b', 'axb a.b a\\.b', ['a.b', 'a\\.b']],
    ['star and plus are literal', '1+1*2', '11112 1+1*2', ['1+1*2']],
    ['brackets and braces are literal', '[x]{2}', 'xx [x]{2}', ['[x]{2}']],
    ['caret, dollar and bar are literal', '^a|$', 'a ^a|$', ['^a|$']],
    ['parentheses and question mark are literal', '(why?)', 'wh why (why?)', ['(why?)']],
    ['a backslash in the query is literal', 'C:\\tmp', 'C:tmp C:\\tmp', ['C:\\tmp']],
    ['capitals find lower case and back', 'HeLLo', 'hello HELLO Hello', ['hello', 'HELLO', 'Hello']],
    ['matches do not overlap', 'aa', 'aaaaa', ['aa', 'aa']],
    ['a match may begin with the backslash', '*', 'x \\* y', ['\\*']],
  ];
  const got = await s.exec(
    `return arguments[0].map(([, q, text]) => text.match(frTolerantRegex(q)) || []);`, cases);
  cases.forEach(([name, , , want], i) => assert.deepEqual(got[i], want, name));
  const flags = await s.exec('return frTolerantRegex("x").flags');
  assert.ok(flags.includes('g') && flags.includes('i'), `flags ${flags}`);
});

test('Replace All counts, replaces in the source and marks the document changed', async () => {
  const cases = [
    // name, markdown, find, replace, markdown after, status
    ['one match', 'alpha beta', 'beta', 'gamma', 'alpha gamma', 'Replaced 1 match'],
    ['seven matches, any case', 'ox Ox OX ox\n\nox ox oX', 'ox', 'cow', 'cow cow cow cow\n\ncow cow cow',
      'Replaced 7 matches'],
    ['an underscore query replaces the escaped form', 'my\\_var = 1', 'my_var', 'count', 'count = 1',
      'Replaced 1 match'],
    ['dollar patterns are inserted literally', 'price here', 'price', '$&$1$$', '$&$1$$ here',
      'Replaced 1 match'],
    ['an empty replacement deletes', 'keep drop keep drop', ' drop', '', 'keep keep', 'Replaced 2 matches'],
  ];
  for (const [name, markdown, find, replace, after, status] of cases) {
    await replaceIn(markdown, find, replace);
    await s.click(await s.find('#fr-replace-all'));
    const st = await state();
    assert.equal(st.markdown, after, name);
    assert.equal(st.status, status, name);
    assert.equal(st.dirty, true, name);
    assert.ok(st.title.startsWith('\u25CF '), `${name}: title ${st.title}`);
    assert.equal(st.frIndex, 0, name);
  }
});

const withoutMatch = [
  // name, button, document, query, window title afterwards (null: not looked at)
  ['Replace All without a match says so and leaves the document clean', 'fr-replace-all', 'nothing to see', 'absent',
    'Untitled \u2014 PenRook'],
  ['Replace without a match says so and leaves the document alone', 'fr-replace-one', 'some text', 'missing', null],
];
for (const [name, button, markdown, query, title] of withoutMatch) {
  test(name, async () => {
    await replaceIn(markdown, query, 'x');
    await s.click(await s.find(`#${button}`));
    const st = await state();
    assert.equal(st.status, 'No matches');
    assert.equal(st.markdown, markdown);
    assert.equal(st.dirty, false);
    if (title !== null) assert.equal(st.title, title);
  });
}

test('Markdown in the replacement becomes formatting', async () => {
  await replaceIn('make it loud', 'loud', '**loud**');
  await s.click(await s.find('#fr-replace-all'));
  assert.match(await s.exec('return editor.getHTML()'), /<strong>loud<\/strong>/);
});

test('Replace walks forward past its own insertions and wraps to the start', async () => {
  await replaceIn('cat one cat two cat', 'CAT', 'cats');
  const replace = await s.find('#fr-replace-one');
  const steps = [
    ['cats one cat two cat', 4],
    ['cats one cats two cat', 13],
    ['cats one cats two cats', 22],
    ['catss one cats two cats', 4], // past the last match: starts over at the top
  ];
  for (const [markdown, index] of steps) {
    await s.click(replace);
    const st = await state();
    assert.equal(st.markdown, markdown);
    assert.equal(st.frIndex, index);
    assert.equal(st.status, '');
    assert.equal(st.dirty, true);
    assert.ok(st.title.startsWith('\u25CF '));
    // The page shows what was inserted, and the focus stays on the button.
    assert.equal(st.match.text, 'cats');
    assert.equal(st.focus, 'fr-replace-one');
  }
});

test('Replace restarts at the top after typing, reopening and Replace All', async () => {
  const restarts = {
    'typing in the find field': async () => { await s.type(await s.find('#fr-find'), 'b'); },
    'reopening the dialog': async () => { await s.exec('closeFindReplace(); openFindReplace(true);'); },
    'switching tabs': async () => { await s.click(await s.find('#fr-tab-find')); await s.click(await s.find('#fr-tab-replace')); },
    'Replace All': async () => {
      await fill('fr-replace', 'zz');
      await s.exec('frReplaceAll()');
    },
  };
  for (const [name, restart] of Object.entries(restarts)) {
    await replaceIn('ab ab ab', 'a', 'x');
    await s.exec('frReplaceOne()');
    assert.equal((await state()).frIndex, 1, name);
    await restart();
    assert.equal((await state()).frIndex, 0, name);
  }
});

test('Replace after Find Next still starts from the first match', async () => {
  await replaceIn('one two one two one', 'one', '1');
  const next = await s.find('#fr-next');
  await s.click(next);
  await s.click(next);
  await s.click(await s.find('#fr-replace-one'));
  assert.equal((await state()).markdown, '1 two one two one');
});


test('an empty find field makes every action do nothing', async () => {
  await replaceIn('text', undefined, 'x');
  for (const id of ['fr-next', 'fr-replace-one', 'fr-replace-all']) {
    await s.click(await s.find(`#${id}`));
    const st = await state();
    assert.equal(st.status, '', id);
    assert.equal(st.markdown, 'text', id);
    assert.equal(st.dirty, false, id);
  }
});

test('Find Next shows matches on the page and keeps the focus, never finding the query in the dialog', async () => {
  await replaceIn('alpha beta alpha', 'ALPHA');
  await s.click(await s.find('#fr-next'));
  const st = await state();
  assert.deepEqual(st.match, { scope: 'body', start: 0, end: 5, text: 'alpha' });
  assert.equal(st.status, '1 of 2');
  assert.equal(st.focus, 'fr-next');
  assert.deepEqual(await s.exec(`return ['fr-current', 'fr-match'].map((name) =>
    [...(CSS.highlights.get(name) || [])].map((r) => document.getElementById('editor').contains(r.startContainer)
      && String(r)))`), [['alpha'], ['alpha', 'alpha']], 'the current match and all matches are marked');

  // Keys typed on the dialog's buttons and boxes never reach the text, wherever the
  // editor's caret was.
  for (const id of ['fr-next', 'fr-previous', 'fr-match-case']) {
    await s.exec('editor.focus(); editor.moveCursorToEnd();');
    await s.click(await s.find(`#${id}`));
    await s.keys(['x', 'y', '\uE003', '\uE017', '\uE007']); // x, y, Backspace, Delete, Enter
    const now = await state();
    assert.equal(now.markdown, 'alpha beta alpha', id);
    assert.equal(now.dirty, false, id);
    assert.equal(now.focus, id, id);
  }
  await s.exec("document.getElementById('fr-match-case').checked = false");

  // Text that stands only in the dialog's own fields is no match.
  await fill('fr-find', 'dialog-only');
  await fill('fr-replace', 'dialog-only');
  await s.click(await s.find('#fr-next'));
  assert.equal((await state()).status, 'No matches');
  assert.equal((await state()).match, null);
});

test('Enter and Escape in the fields act and have their default suppressed', async () => {
  const prevented = await s.exec(`
    return ['fr-find', 'fr-replace'].flatMap((id) => ['Enter', 'Escape'].map((key) => {
      openFindReplace(true);
      const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      document.getElementById(id).dispatchEvent(e);
      return id + ' ' + key + ' ' + e.defaultPrevented;
    }));`);
  assert.deepEqual(prevented, ['fr-find Enter true', 'fr-find Escape true',
    'fr-replace Enter true', 'fr-replace Escape true']);

  // Real key presses: Enter in the find field finds, in the replace field replaces.
  await replaceIn('find zebra, replace zebra', 'zebra');
  await s.keys(['\uE007']); // Enter
  assert.equal((await state()).match.text, 'zebra');
  await fill('fr-replace', 'lion');
  await s.keys(['\uE007']);
  assert.equal((await state()).markdown, 'find lion, replace zebra');

  // Escape closes the dialog and takes the focus to the match, selected in the editor.
  await s.exec("document.getElementById('fr-find').focus()");
  await s.keys(['\uE00C']); // Escape
  const st = await state();
  assert.equal(st.open, false);
  assert.ok(await s.exec(`return document.getElementById('editor').contains(document.activeElement)`));
  assert.equal(st.selection, 'lion');
  assert.equal(await s.exec('return CSS.highlights.size'), 0, 'no match stays marked');
});

test('Enter, Shift+Enter, Ctrl+G and Ctrl+Shift+G walk the matches and never edit the text', async () => {
  const markdown = 'one zebra\n\ntwo zebra\n\nthree zebra';
  await replaceIn(markdown, 'zebra');
  // Each chord, pressed while the focus is in the find field, and the paragraph of the
  // match it shows.
  const steps = [
    [['\uE007'], 'one zebra', '1 of 3'],
    [['\uE007'], 'two zebra', '2 of 3'],
    [['\uE007'], 'three zebra', '3 of 3'],
    [['\uE007'], 'one zebra', '1 of 3'], // wraps to the top
    [['\uE008', '\uE007'], 'three zebra', '3 of 3'], // Shift+Enter wraps back to the bottom
    [['\uE008', '\uE007'], 'two zebra', '2 of 3'],
    [['\uE009', 'g'], 'three zebra', '3 of 3'], // Ctrl+G
    [['\uE009', '\uE008', 'g'], 'two zebra', '2 of 3'], // Ctrl+Shift+G
  ];
  await s.exec(`window.__reached = [];
    document.addEventListener('keydown', (e) => window.__reached.push(e.key));`);
  for (const [chord, paragraph, status] of steps) {
    await press(chord);
    const st = await state();
    const name = chord.join('+');
    assert.equal(st.match && st.match.text, 'zebra', name);
    assert.equal(await s.exec(`return [...CSS.highlights.get('fr-current')][0]
      .startContainer.parentElement.closest('p').textContent`), paragraph, name);
    assert.equal(st.status, status, name);
    assert.equal(st.focus, 'fr-find', name);
    assert.equal(st.markdown, markdown, name);
    assert.equal(st.dirty, false, name);
  }
  assert.deepEqual(await s.exec('return window.__reached'), [], 'no key reached the page');

  // Outside the dialog, open or closed, Ctrl+G selects the next match where it is and
  // takes the focus there.
  for (const closed of [false, true]) {
    if (closed) await s.exec('closeFindReplace()');
    await s.exec("document.getElementById('fm-name').focus()");
    await press(['\uE009', 'g']);
    const st = await state();
    assert.equal(st.selection, 'zebra', `closed: ${closed}`);
    assert.ok(await s.exec(`return document.getElementById('editor').contains(document.activeElement)`));
    assert.equal(st.markdown, markdown);
  }
  await s.exec('openFindReplace(true)');

  // Enter in the replace field twice: two replacements, the focus still there.
  await fill('fr-replace', 'lion');
  await press(['\uE007']);
  await press(['\uE007']);
  assert.equal((await state()).markdown, 'one lion\n\ntwo lion\n\nthree zebra');
  assert.equal((await state()).focus, 'fr-replace');
});

// A clean document whose block holds `name`, `description` and a licence line, with
// `body` in the editor; the bar shown or hidden.
async function resetSkill({ name, description, body, bar = true }) {
  await reset(body);
  await s.execAsync(`const [name, description, bar] = arguments;
    rooms.frontmatter.fmLoad(await readFrontmatter('---\\nname: ' + name + '\\ndescription: ' + description
      + '\\nlicense: old terms\\n---\\n'));
    applyFmVisibility(bar);`, name, description, bar);
}

const setOptions = ({ matchCase = false, wholeWord = false, regex = false } = {}) => s.exec(`
  document.getElementById('fr-match-case').checked = arguments[0];
  document.getElementById('fr-whole-word').checked = arguments[1];
  document.getElementById('fr-regex').checked = arguments[2];
  document.getElementById('fr-match-case').dispatchEvent(new Event('change'));`, matchCase, wholeWord, regex);

test('Find looks through the name, the description and the body, in that order, with the options', async () => {
  const skill = { name: 'pdf-form', description: 'Fills PDF forms', body: 'Open the pdf.\n\nA PDF form, formal.' };
  const cases = [
    // name, skill, query, options, the matches Find Next walks through as [scope, text]
    ['every scope, any case', skill, 'pdf', {},
      [['name', 'pdf'], ['description', 'PDF'], ['body', 'pdf'], ['body', 'PDF']]],
    ['Match Case', skill, 'PDF', { matchCase: true }, [['description', 'PDF'], ['body', 'PDF']]],
    ['Whole Word: a hyphen parts words, a letter does not', skill, 'FORM', { wholeWord: true },
      [['name', 'form'], ['body', 'form']]],
    ['both options', skill, 'form', { matchCase: true, wholeWord: true }, [['name', 'form'], ['body', 'form']]],
    ['a hidden bar is out of scope', { ...skill, bar: false }, 'pdf', {}, [['body', 'pdf'], ['body', 'PDF']]],
    ['a match never runs from one block into the next', skill, 'pdf.A', {}, []],
  ];
  for (const [name, fixture, query, options, want] of cases) {
    await resetSkill(fixture);
    await s.exec('openFindReplace(false)');
    await setOptions(options);
    await fill('fr-find', query);
    const seen = [];
    for (let i = 0; i <= want.length; i++) {
      await s.click(await s.find('#fr-next'));
      const st = await state();
      seen.push(st.match ? [st.match.scope, st.match.text, st.status] : [st.status]);
      assert.equal(st.focus, 'fr-next', name);
    }
    const expected = want.length === 0 ? [['No matches']]
      : [...want, want[0]].map(([scope, text], i) => [scope, text, `${(i % want.length) + 1} of ${want.length}`]);
    assert.deepEqual(seen.slice(0, expected.length), expected, name);
    assert.equal((await state()).dirty, false, name);
  }
  // The options stay as they were set when the dialog closes and opens again.
  await setOptions({ matchCase: true, wholeWord: true });
  await s.exec('closeFindReplace(); openFindReplace(true);');
  assert.deepEqual(await s.exec('return frOptions()'), { matchCase: true, wholeWord: true, regex: false });
  await setOptions({});
});

test('Replace and Replace All edit the fields and the body alike, and the block is written with the new values', async () => {
  const skill = { name: 'old-tool', description: 'Use the old tool on Old files', body: 'The old way, bold.' };
  const cases = [
    // name, bar shown, options, status, name, description and body afterwards
    ['everywhere', true, {}, 'Replaced 5 matches', 'new-tool', 'Use the new tool on new files', 'The new way, bnew.'],
    ['Whole Word, Match Case', true, { matchCase: true, wholeWord: true }, 'Replaced 3 matches',
      'new-tool', 'Use the new tool on Old files', 'The new way, bold.'],
    ['the bar hidden: the body only', false, {}, 'Replaced 2 matches',
      'old-tool', 'Use the old tool on Old files', 'The new way, bnew.'],
  ];
  for (const [name, bar, options, status, ...after] of cases) {
    await resetSkill({ ...skill, bar });
    await s.exec('openFindReplace(true)');
    await setOptions(options);
    await fill('fr-find', 'old');
    await fill('fr-replace', 'new');
    await s.click(await s.find('#fr-replace-all'));
    const st = await state();
    assert.equal(st.status, status, name);
    assert.equal(st.dirty, true, name);
    const written = await s.execAsync('return composeContent()');
    const read = await s.execAsync('const f = await readFrontmatter(arguments[0]); return [f.name, f.description, f.body];', written);
    assert.deepEqual(read, after, `${name}:\n${written}`);
    assert.match(written, /\nlicense: old terms\n/, `${name}: the other key keeps its bytes`);
  }
  await setOptions({});

  // Replace walks the same scope: the name, the description, the body, then around.
  await resetSkill({ name: 'cat', description: 'a cat', body: 'cat' });
  await s.exec('openFindReplace(true)');
  await fill('fr-find', 'cat');
  await fill('fr-replace', 'dog');
  const walk = [];
  for (let i = 0; i < 4; i++) {
    await s.click(await s.find('#fr-replace-one'));
    const st = await state();
    walk.push([await s.exec(`return [document.getElementById('fm-name').value,
      document.getElementById('fm-desc').value, editor.getMarkdown()].join('|')`), st.status,
    st.match && st.match.scope]);
  }
  assert.deepEqual(walk, [
    ['dog|a cat|cat', '', 'name'],
    ['dog|a dog|cat', '', 'description'],
    ['dog|a dog|dog', '', 'body'],
    ['dog|a dog|dog', 'No matches', 'body'],
  ]);
});

// Presses a chord in the focused element and waits until the field holds `value`.
async function chordTo(chord, id, value) {
  await press(chord);
  await s.waitFor('return document.getElementById(arguments[0]).value === arguments[1]', { timeout: 3000 }, id, value)
    .catch(() => {});
  assert.equal(await s.exec('return document.getElementById(arguments[0]).value', id), value, chord.join('+'));
}

test('Ctrl+Z and Ctrl+Shift+Z undo and redo in the bar\'s fields, and only there', async () => {
  await resetSkill({ name: 'tool', description: 'Old text', body: 'body text' });
  await s.execAsync("(await import('./editor/view/editor_view.js')).clearUndoHistory()");
  // An edit in the editor first: undo in the field must never reach it.
  await s.exec("editor.focus(); editor.moveCursorToEnd();");
  await s.keys([...'!']);
  await s.waitFor("return editor.getMarkdown() === 'body text!'");

  await s.exec("const d = document.getElementById('fm-desc'); d.focus(); d.setSelectionRange(8, 8);");
  await s.keys([...' and more words']);
  await s.waitFor("return document.getElementById('fm-desc').value === 'Old text and more words'");
  // A word with the space typed before it is one step.
  const steps = [
    // chord, description afterwards
    [['\uE009', 'z'], 'Old text and more'],
    [['\uE009', 'z'], 'Old text and'],
    [['\uE009', 'z'], 'Old text'],
    [['\uE009', 'z'], 'Old text'], // nothing more to undo
    [['\uE009', '\uE008', 'z'], 'Old text and'],
    [['\uE009', 'y'], 'Old text and more'],
    [['\uE009', '\uE008', 'z'], 'Old text and more words'],
  ];
  for (const [chord, value] of steps) await chordTo(chord, 'fm-desc', value);
  assert.equal(await s.exec('return editor.getMarkdown()'), 'body text!', 'the body is untouched');
  assert.equal(await s.execAsync("return (await readFrontmatter(await composeContent())).description"), 'Old text and more words');
  assert.equal((await state()).dirty, true);

  // A replacement in the field by Find and Replace is one step of its own.
  await s.exec('openFindReplace(true)');
  await fill('fr-find', 'more');
  await fill('fr-replace', 'fewer');
  await s.click(await s.find('#fr-replace-all'));
  await s.exec('closeFindReplace()');
  await s.click(await s.find('#fm-desc'));
  assert.deepEqual(await s.exec("return [document.activeElement.id, document.getElementById('fm-desc').value]"),
    ['fm-desc', 'Old text and fewer words']);
  await chordTo(['\uE009', 'z'], 'fm-desc', 'Old text and more words');

  // In the editor, the keys stay the editor's.
  await s.exec('editor.focus()');
  await press(['\uE009', 'z']);
  await s.waitFor("return editor.getMarkdown() === 'body text'");
  assert.equal(await s.exec("return document.getElementById('fm-desc').value"), 'Old text and more words');
});

test('opening copies a short selection into an empty find field', async () => {
  const long = 'x'.repeat(100);
  const cases = [
    // name, document, selected characters, field before, field after
    ['a short selection fills an empty field', 'pick this word', [5, 9], '', 'this'],
    ['a blank field counts as empty', 'pick this word', [5, 9], '   ', 'this'],
    ['a field with text keeps it', 'pick this word', [5, 9], 'mine', 'mine'],
    ['99 characters are copied', long, [0, 99], '', 'x'.repeat(99)],
    ['100 characters are not', long, [0, 100], '', ''],
    ['no selection leaves the field', 'pick this word', null, '', ''],
  ];
  for (const [name, markdown, range, before, want] of cases) {
    await reset(markdown);
    const got = await s.exec(`
      const [range, before] = arguments;
      document.getElementById('fr-find').value = before;
      if (range) {
        const p = document.querySelector('#editor .toastui-editor-ww-container .ProseMirror p');
        const r = document.createRange();
        r.setStart(p.firstChild, range[0]);
        r.setEnd(p.firstChild, range[1]);
        window.getSelection().removeAllRanges();
        window.getSelection().addRange(r);
      }
      openFindReplace(false);
      const f = document.getElementById('fr-find');
      return { value: f.value, focused: document.activeElement === f,
               selected: [f.selectionStart, f.selectionEnd] };`, range, before);
    assert.equal(got.value, want, name);
    assert.ok(got.focused, `${name}: the find field has the focus`);
    assert.deepEqual(got.selected, [0, want.length], `${name}: its text is selected`);
  }
});

test('the tabs switch modes, keep the fields and clear the status', async () => {
  await reset('text');
  await s.exec("window.__emit('menu', 'find')");
  const look = () => s.exec(`
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return {
      open: !document.getElementById('fr-dialog').hidden,
      replaceMode: document.getElementById('fr-dialog').classList.contains('replace-mode'),
      findTab: document.getElementById('fr-tab-find').classList.contains('active'),
      replaceTab: document.getElementById('fr-tab-replace').classList.contains('active'),
      shown: ['fr-find', 'fr-next', 'fr-status', 'fr-replace', 'fr-replace-one', 'fr-replace-all']
        .filter(shown),
      replaceField: getComputedStyle(document.getElementById('fr-replace')).display,
    };`);
  const findMode = { open: true, replaceMode: false, findTab: true, replaceTab: false,
    shown: ['fr-find', 'fr-next', 'fr-status'], replaceField: 'none' };
  const replaceMode = { open: true, replaceMode: true, findTab: false, replaceTab: true,
    shown: ['fr-find', 'fr-next', 'fr-status', 'fr-replace', 'fr-replace-one', 'fr-replace-all'],
    replaceField: 'block' };
  assert.deepEqual(await look(), findMode);

  await fill('fr-find', 'absent');
  await s.click(await s.find('#fr-next'));
  assert.equal((await state()).status, 'No matches');
  await s.click(await s.find('#fr-tab-replace'));
  assert.deepEqual(await look(), replaceMode);
  assert.equal((await state()).status, '');
  await fill('fr-replace', 'with');
  await s.click(await s.find('#fr-tab-find'));
  assert.deepEqual(await look(), findMode);
  await s.exec("window.__emit('menu', 'replace')");
  assert.deepEqual(await look(), replaceMode);
  assert.deepEqual(await s.exec(`return ['fr-find', 'fr-replace']
    .map((id) => document.getElementById(id).value)`), ['absent', 'with']);

  await s.click(await s.find('#fr-close'));
  assert.equal((await state()).open, false);
  assert.ok(await s.exec(`return document.getElementById('editor').contains(document.activeElement)`));
});

// The dialog's place and the rectangles of the toolbar's controls it must leave free.
const placement = () => s.exec(`
  const box = document.getElementById('fr-dialog').getBoundingClientRect();
  const toolbar = document.querySelector('#editor .toastui-editor-toolbar').getBoundingClientRect();
  const overlaps = [...document.querySelectorAll('#editor .toastui-editor-toolbar button, #status-line > span')]
    .filter((el) => { const r = el.getBoundingClientRect();
      return r.width && r.left < box.right && r.right > box.left && r.top < box.bottom && r.bottom > box.top; })
    .map((el) => el.getAttribute('aria-label') || el.className);
  return { left: box.left, top: box.top, right: innerWidth - box.right, bottom: box.bottom,
    toolbarBottom: toolbar.bottom, overlaps, innerWidth, innerHeight };`);

test('the dialog opens below the toolbar at the right, covering no toolbar control, in both tabs', async () => {
  await reset('text');
  try {
    for (const mode of ['wysiwyg', 'markdown']) {
      await s.exec(`editor.changeMode(arguments[0]); openFindReplace(true);`, mode);
      const got = await placement();
      assert.equal(got.right, 16, mode);
      assert.equal(got.top, got.toolbarBottom + 8, mode);
      assert.deepEqual(got.overlaps, [], mode);
      await s.exec('closeFindReplace()');
    }
    // A bar that grows above the editor pushes the toolbar down; the open dialog follows.
    await s.exec(`openFindReplace(false);
      const d = document.getElementById('fm-desc'); d.value = 'a\\nb\\nc\\nd'; d.dispatchEvent(new Event('input'));`);
    await s.waitFor(`const t = document.querySelector('#editor .toastui-editor-toolbar').getBoundingClientRect();
      return document.getElementById('fr-dialog').getBoundingClientRect().top === t.bottom + 8;`);
  } finally {
    await s.exec(`closeFindReplace(); editor.changeMode('wysiwyg'); rooms.frontmatter.fmClear();`);
  }
});

test('the dialog is dragged by its tab row, stays in the window and keeps its place', async () => {
  await reset('text');
  await s.exec('openFindReplace(false)');
  const before = await placement();
  const tabs = await s.find('#fr-dialog .fr-tabs');
  // The row's centre is its empty middle: dragging from there moves the dialog.
  await s.drag(tabs, -300, 200);
  let got = await placement();
  assert.deepEqual([got.left - before.left, got.top - before.top], [-300, 200]);
  // A drag that starts on a tab moves the dialog and does not switch tabs.
  await s.drag(await s.find('#fr-tab-replace'), 40, 0);
  got = await placement();
  assert.equal(await s.exec(`return document.getElementById('fr-dialog').classList.contains('replace-mode');`), false);
  assert.equal(got.left - before.left, -260);
  // A click on a tab still switches.
  await s.click(await s.find('#fr-tab-replace'));
  assert.equal(await s.exec(`return document.getElementById('fr-dialog').classList.contains('replace-mode');`), true);
  // Dragged into the window's corners, it stops at the window's edges.
  const centre = () => s.exec(`const r = document.querySelector('#fr-dialog .fr-tabs').getBoundingClientRect();
    return [Math.floor((r.left + r.right) / 2), Math.floor((r.top + r.bottom) / 2)];`);
  let [x, y] = await centre();
  await s.drag(tabs, got.innerWidth - 2 - x, got.innerHeight - 2 - y);
  got = await placement();
  assert.deepEqual([got.right, Math.round(got.bottom)], [0, got.innerHeight]);
  [x, y] = await centre();
  await s.drag(tabs, 1 - x, 1 - y);
  got = await placement();
  assert.deepEqual([got.left, got.top], [0, 0]);
  // Closed and opened again, it is where the user left it.
  await s.exec('closeFindReplace(); openFindReplace(false);');
  assert.deepEqual(await s.exec(`const b = document.getElementById('fr-dialog').getBoundingClientRect(); return [b.left, b.top];`), [0, 0]);
  await s.exec('closeFindReplace()');
});

test('the dialog follows dark mode', async () => {
  await reset('text');
  await s.exec('openFindReplace(true)');
  const look = () => s.exec(`
    const d = getComputedStyle(document.getElementById('fr-dialog'));
    const tab = getComputedStyle(document.getElementById('fr-tab-replace'));
    const next = getComputedStyle(document.getElementById('fr-next'));
    const ghost = getComputedStyle(document.getElementById('fr-replace-all'));
    const find = getComputedStyle(document.getElementById('fr-find'));
    return { position: d.position, width: d.width, zIndex: d.zIndex, radius: d.borderTopLeftRadius,
      background: d.backgroundColor, text: d.color, field: [find.backgroundColor, find.color],
      activeTab: [tab.color, tab.backgroundColor, tab.fontWeight],
      primary: [next.backgroundColor, next.color], ghost: [ghost.backgroundColor, ghost.color] };`);
  try {
    assert.deepEqual(await look(), {
      position: 'fixed', width: '320px', zIndex: '1000', radius: '10px',
      background: 'rgb(255, 255, 255)', text: 'rgb(31, 41, 55)', field: ['rgb(255, 255, 255)', 'rgb(31, 41, 55)'],
      activeTab: ['rgb(63, 98, 18)', 'rgb(247, 254, 231)', '600'],
      primary: ['rgb(77, 124, 15)', 'rgb(255, 255, 255)'],
      ghost: ['rgb(255, 255, 255)', 'rgb(63, 98, 18)'],
    });
    await s.exec('applyDarkMode(true)');
    assert.deepEqual(await look(), {
      position: 'fixed', width: '320px', zIndex: '1000', radius: '10px',
      background: 'rgb(31, 33, 36)', text: 'rgb(229, 231, 235)', field: ['rgb(18, 18, 18)', 'rgb(229, 231, 235)'],
      activeTab: ['rgb(190, 242, 100)', 'rgb(27, 32, 18)', '600'],
      primary: ['rgb(77, 124, 15)', 'rgb(255, 255, 255)'],
      ghost: ['rgb(31, 33, 36)', 'rgb(190, 242, 100)'],
    });
  } finally {
    await s.exec('applyDarkMode(false); closeFindReplace();');
  }
});

test('Regular Expression: JavaScript patterns find, replace with groups, and a bad one is said', async () => {
  const skill = { name: 'pdf-form', description: 'Fills PDF v2 forms', body: 'Use v1 and v22 here.\n\n读取 v3 文件。' };
  await resetSkill(skill);
  await s.exec('openFindReplace(true)');
  await setOptions({ regex: true });
  await fill('fr-find', 'v(\\d+)');
  const seen = [];
  for (let i = 0; i < 4; i++) {
    await s.click(await s.find('#fr-next'));
    seen.push((await state()).match.text);
  }
  assert.deepEqual(seen, ['v2', 'v1', 'v22', 'v3']);
  await fill('fr-replace', 'version $1 ($&)');
  await s.click(await s.find('#fr-replace-all'));
  let st = await state();
  assert.equal(st.status, 'Replaced 4 matches');
  assert.match(st.markdown, /Use version 1 \(v1\) and version 22 \(v22\) here\./);
  assert.match(st.markdown, /读取 version 3 \(v3\) 文件/);
  assert.equal(await s.exec('return document.getElementById("fm-desc").value'), 'Fills PDF version 2 (v2) forms');

  // An invalid pattern is said in the dialog; nothing is searched, replaced or thrown.
  await fill('fr-find', '(unclosed');
  await s.click(await s.find('#fr-next'));
  await s.click(await s.find('#fr-replace-all'));
  st = await state();
  assert.match(st.status, /^Invalid regular expression: /);
  assert.equal(await s.exec('return document.getElementById("fr-status").classList.contains("fr-error")'), true);
  assert.match(st.markdown, /version 1 \(v1\)/);
  assert.deepEqual(await s.exec('return window.__rejections'), []);
  // Without the option the same text is literal.
  await setOptions({});
  await s.click(await s.find('#fr-next'));
  assert.equal((await state()).status, 'No matches');
});

test('matches are marked as the query is typed, and old marks go with every new search and on close', async () => {
  await resetSkill({ name: 'notes', description: 'Notes', body: 'alpha beta alphabet\n\n阿尔法 alpha' });
  await s.exec('openFindReplace(false)');
  const marks = () => s.exec(`const h = CSS.highlights.get('fr-match');
    return h ? [...h].map(String) : [];`);
  await s.type(await s.find('#fr-find'), 'alpha');
  // Nothing is searched at every key; the marks come once the typing pauses.
  await s.waitFor('return CSS.highlights.has("fr-match")', { timeout: 3000 });
  assert.deepEqual(await marks(), ['alpha', 'alpha', 'alpha']);
  assert.equal((await state()).status, '3 matches');
  assert.equal((await state()).focus, 'fr-find');
  // A new query drops the old marks at once, and marks its own after the pause.
  await s.type(await s.find('#fr-find'), 'bet');
  assert.deepEqual(await marks(), []);
  await s.waitFor('return CSS.highlights.has("fr-match")', { timeout: 3000 });
  assert.deepEqual(await marks(), ['alphabet']);
  await fill('fr-find', 'zzz');
  await s.waitFor('return document.getElementById("fr-status").textContent === "No matches"', { timeout: 3000 });
  assert.deepEqual(await marks(), []);
  await fill('fr-find', '阿尔法');
  await s.waitFor('return CSS.highlights.has("fr-match")', { timeout: 3000 });
  await s.exec('closeFindReplace()');
  assert.deepEqual(await marks(), []);
  assert.equal(await s.exec('return CSS.highlights.has("fr-current")'), false);

  // A Replace All before the pause: its count stays, the search of the typing is off.
  await s.exec('openFindReplace(true)');
  await fill('fr-find', 'alpha');
  await s.exec('frReplaceAll()');
  await new Promise((r) => setTimeout(r, 500));
  assert.equal((await state()).status, 'Replaced 3 matches');
});
