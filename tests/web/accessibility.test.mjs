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
