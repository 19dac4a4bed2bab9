// The editor page under axe-core's WCAG 2 A and AA rules, with a skill open, in the
// light and the dark theme, alone and with each of its bars and dialogs showing.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describeViolations, runAxe } from './lib/axe.mjs';
import { openEditor, runSettled, startBrowser, stopBrowser } from './lib/page.mjs';

const SKILL = readFileSync(new URL('fixtures/skills/release-checklist.md', import.meta.url), 'utf8');

let session;
let server;
before(async () => {
  ({ server, session } = await startBrowser());
  await openEditor(session, server, { commands: { read_file: { result: SKILL } } });
  await runSettled(session, `await openPath('/skills/release-checklist/SKILL.md')`);
  await session.waitFor(`return document.getElementById('fm-note').textContent === '+ 3 more keys preserved'`);
});
after(() => stopBrowser({ server, session }));

// What shows over the open skill, and how it goes away again.
const SCENES = [
  ['the skill alone', '', ''],
  ['the Find dialog with a match shown',
    `openFindReplace(false); document.getElementById('fr-find').value = 'tag'; frFindNext();`,
    'closeFindReplace();'],
  ['the Replace dialog', 'openFindReplace(true);', 'closeFindReplace();'],
  ['the unsaved question', `window.__answer = askToSave('SKILL.md');`,
    `document.getElementById('unsaved-cancel').click(); await window.__answer;`],
  ['a question with its own buttons',
    `window.__answer = askQuestion({ text: 'The file changed on disk. Overwrite it?', cancel: 'cancel', buttons: [
      { id: 'q-cancel', label: 'Cancel', answer: 'cancel', focus: true },
      { id: 'q-overwrite', label: 'Overwrite', answer: 'overwrite', primary: true }] });`,
    `document.getElementById('q-cancel').click(); await window.__answer;`],
  ['an error in the message bar', `showMessage('Could not save \u201CSKILL.md\u201D: Permission denied (os error 13)');`,
    'dismissMessage();'],
  ['a note in the message bar', `showMessage('Exported to /home/me/release-checklist.pdf', 'info');`,
    'dismissMessage();'],
];

for (const dark of [false, true]) {
  describe(dark ? 'dark theme' : 'light theme', () => {
    before(() => session.exec('applyDarkMode(arguments[0])', dark));
    for (const [scene, show, hide] of SCENES) {
      it(`has no WCAG 2 A/AA violation with ${scene}`, async () => {
        await runSettled(session, show);
        try {
          const violations = await runAxe(session);
          assert.equal(violations.length, 0, `axe found:\n${describeViolations(violations)}`);
        } finally {
          await runSettled(session, hide);
        }
      });
    }
  });
}

describe('the editor\'s own parts by keyboard', () => {
  const TAB = '\uE004';
  const ENTER = '\uE007';
  const ESCAPE = '\uE00C';
  const DOWN = '\uE015';
  const shiftTab = () => session.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd', actions: [
    { type: 'keyDown', value: '\uE008' }, { type: 'keyDown', value: TAB },
    { type: 'keyUp', value: TAB }, { type: 'keyUp', value: '\uE008' }] }] });
  const focus = () => session.exec(`const el = document.activeElement;
    return el.id || el.getAttribute('aria-label') || el.textContent.trim()`);
  const inText = () => session.waitFor(`return document.activeElement.getAttribute('aria-label') === 'Document text'`);

  it('Escape and then Tab or Shift+Tab leave the text, which keeps Tab for indenting', async () => {
    await session.exec(`applyDarkMode(false); editor.changeMode('wysiwyg'); editor.moveCursorToStart();`);
    await inText();
    await session.keys([ESCAPE, TAB]);
    assert.equal(await focus(), 'mode-wysiwyg');
    await session.exec('editor.focus()');
    await inText();
    await session.keys([ESCAPE]);
    await shiftTab();
    assert.equal(await focus(), 'Dark mode');
    const markdown = await session.exec('return editor.getMarkdown()');
    await session.exec('editor.focus()');
    await inText();
    await session.keys([TAB]);
    assert.equal(await focus(), 'Document text', 'a Tab alone stays in the text');
    await session.exec('editor.setMarkdown(arguments[0], false); editor.moveCursorToStart();', markdown);
  });

  it('the heading list opens on Enter with the focus in it, takes arrow keys and Enter, and closes on Escape', async () => {
    await inText();
    await session.exec(`document.getElementById('fm-note').focus()`);
    const state = () => session.exec(`const popup = document.querySelector('#editor .toastui-editor-popup');
      return { open: popup.style.display !== 'none', focus: document.activeElement.getAttribute('aria-label')
        || document.activeElement.textContent.trim(), role: document.activeElement.getAttribute('role') }`);
    await session.keys([TAB, ENTER]);
    await session.waitFor(`return document.activeElement.getAttribute('role') === 'menuitem'`);
    assert.deepEqual(await state(), { open: true, focus: 'Heading 1', role: 'menuitem' });
    await session.keys([DOWN]);
    assert.deepEqual(await state(), { open: true, focus: 'Heading 2', role: 'menuitem' });
    await session.keys([ESCAPE]);
    assert.deepEqual(await state(), { open: false, focus: 'Heading', role: null });

    await session.keys([ENTER, DOWN, ENTER]);
    await session.waitFor(`return document.querySelector('#editor .toastui-editor-popup').style.display === 'none'`);
    assert.match(await session.exec('return editor.getMarkdown()'), /^\s*## Release checklist\n/);
  });
});
