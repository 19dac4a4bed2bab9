// The settings page for keyboard and screen-reader users, light and dark: axe-core's
// WCAG 2 A/AA rules in each state the page can be in, the names its controls are read
// by, the focus ring, and Escape in the Replace question.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { runAxe } from './lib/axe.mjs';
import { startBrowser, stopBrowser } from './lib/page.mjs';

let server;
let s;
before(async () => ({ server, session: s } = await startBrowser()));
after(() => stopBrowser({ server, session: s }));

const record = (sources) => ({ sources, recent: [], show_frontmatter: true });
const skill = (name, dir, installed = false, extra = {}) => ({ name, description: `About ${name}.`, dir, installed, ...extra });
const entry = (name, kind, target) => ({ name, kind, target, path: `/home/u/.claude/skills/${name}` });
const problems = [
  { rule: 'name-folder', severity: 'error', field: 'name', text: 'The name differs from the folder name.' },
  { rule: 'body-too-long', severity: 'warning', field: 'body', text: 'The body is long.' },
];

// Every kind of card and entry: installed, to install, held by another folder, a
// dangling link, a name taken by other means, with problems, with an empty description,
// and an entry whose name is not UTF-8.
const fake = (more = {}) => ({ commands: {
  get_settings: { result: record(['/home/u/skills', '/srv/team skills']) },
  scan_skills: { result: [
    skill('pdf-tools', '/home/u/skills/pdf-tools', true, { problems: [problems[1]] }),
    skill('writer', '/home/u/skills/writer', false, { problems }),
    skill('fmt', '/home/u/skills/fmt'),
    skill('gone', '/home/u/skills/gone', false, { description: '' }),
    skill('own', '/home/u/skills/own'),
  ] },
  list_installed_skills: { result: [
    entry('caf\\xE9', 'dangling', '/tmp/x'),
    entry('fmt', 'skill', '/srv/team skills/fmt'),
    entry('gone', 'dangling', '/old/gone'),
    entry('own', 'folder', ''),
    entry('pdf-tools', 'skill', '/home/u/skills/pdf-tools'),
  ] },
  ...more,
} });

const click = async (css) => s.click(await s.find(css));
const cardOf = (name) => `#skills .skill:nth-child(${['pdf-tools', 'writer', 'fmt', 'gone', 'own'].indexOf(name) + 1})`;

async function openListed(dark, more) {
  await s.navigate(server.url('settings.html', fake(more)));
  await s.waitFor('return !!document.querySelector("#sources .source")');
  if (dark) await s.exec('document.documentElement.classList.add("theme-dark"); return true;');
  await click('#search');
  await s.waitFor('return document.querySelectorAll("#skills .skill").length === 5 && document.querySelectorAll("#installed .entry").length === 5');
}

// The states the page can be in, each reached from a freshly listed page.
const states = [
  ['cards listed', async () => {}],
  ['an error on a card and in the status line', async () => {
    await click(`${cardOf('writer')} .actions .btn:not(.skill-problems)`);
    await s.waitFor(`return !!document.querySelector('${cardOf('writer')} .msg.error')`);
    await s.exec("setStatus('Scan failed: denied'); return true;");
  }],
  ['the Replace question open', async () => {
    await click(`${cardOf('fmt')} .actions .replace`);
    await s.waitFor('return !!document.querySelector("#skills .confirm")');
  }],
  ['installed only, ordered by cost', async () => {
    await click('#installed-only');
    await s.waitFor('return !document.getElementById("sort").hidden');
  }],
];

for (const dark of [false, true]) {
  describe(dark ? 'dark' : 'light', () => {
    for (const [name, reach] of states) {
      test(`axe finds no WCAG 2 A/AA violation: ${name}`, async () => {
        await openListed(dark, { install_skill: { error: 'busy' } });
        await reach();
        assert.equal(await s.exec('return document.documentElement.classList.contains("theme-dark");'), dark);
        assert.deepEqual(await runAxe(s), []);
      });
    }
  });
}

// The check itself sees what the issue reported: white on the brand's light green and
// the faint olive of the folder paths fall short.
test('axe reports the former colours of the Search button and the folder paths', async () => {
  await openListed(false);
  await s.hover(await s.find('header h1')); // the mouse off Search, whose hover colour passes
  await s.exec(`document.documentElement.style.setProperty('--primary', '#65a30d');
    document.documentElement.style.setProperty('--faint', '#9aa77e'); return true;`);
  const contrast = (await runAxe(s)).filter((v) => v.id === 'color-contrast');
  assert.equal(contrast.length, 1);
  const targets = contrast[0].nodes.map((n) => n.target).join(' | ');
  for (const part of ['#search', 'Install writer', '.dir']) assert.ok(targets.includes(part), targets);
});

describe('names', () => {
  test('each card\'s buttons name their skill; lists and regions are labelled', async () => {
    await openListed(false);
    const names = await s.exec(`const all = (sel, root = document) => Array.from(root.querySelectorAll(sel));
      const label = (e) => e.getAttribute('aria-label') || e.textContent;
      const labelledBy = (e) => document.getElementById(e.getAttribute('aria-labelledby')).textContent;
      return {
        cards: all('#skills .skill').map((c) => all('button', c).map(label)),
        sources: all('#sources button').map(label),
        entries: all('#installed .entry button').map(label),
        lists: all('[role=list]').map((l) => [l.id, labelledBy(l), l.children.length === all('[role=listitem]', l).filter((i) => i.parentNode === l).length + all('[aria-hidden=true]', l).length]),
        regions: all('main section').map(labelledBy),
        main: document.querySelector('main').getAttribute('aria-label'),
        live: ['status', 'count'].map((id) => document.getElementById(id).getAttribute('role')),
      };`);
    assert.deepEqual(names, {
      cards: [
        ['Open pdf-tools', 'Show in Files: pdf-tools', 'pdf-tools is installed', 'Remove pdf-tools'],
        ['Open writer', 'Show in Files: writer', 'Install writer'],
        ['Open fmt', 'Show in Files: fmt', 'Replace fmt'],
        ['Open gone', 'Show in Files: gone', 'Replace gone'],
        ['Open own', 'Show in Files: own'],
      ],
      sources: ['Remove /home/u/skills', 'Remove /srv/team skills'],
      entries: ['Remove caf\\xE9', 'Remove fmt', 'Remove gone', 'Remove pdf-tools'],
      lists: [['sources', 'Skill source folders', true], ['skill-folders', 'Skills folders', true], ['skills', 'Skills found', true],
        ['installed', 'Installed skills', true]],
      regions: ['Skill source folders', 'Skills folders', 'Skills found', 'Installed skills'],
      main: 'Claude Skills',
      live: ['alert', 'status'],
    });
  });
});

describe('keyboard', () => {
  test('every stop of Tab shows a ring of the palette\'s focus colour, light and dark', async () => {
    for (const [dark, colour] of [[false, 'rgb(77, 124, 15)'], [true, 'rgb(132, 204, 22)']]) {
      await openListed(dark);
      await s.exec('document.activeElement.blur(); return true;');
      const stops = [];
      for (let i = 0; i < 60; i++) {
        await s.keys(['\uE004']);
        const stop = await s.exec(`const e = document.activeElement; const st = getComputedStyle(e);
          return [e.getAttribute('aria-label') || e.id || e.textContent, st.outlineStyle + ' ' + st.outlineWidth + ' ' + st.outlineColor];`);
        if (stops.length && stop[0] === stops[0][0]) break;
        stops.push(stop);
      }
      const names = stops.map(([name]) => name);
      assert.deepEqual(names.slice(0, 6), ['Remove /home/u/skills', 'Remove /srv/team skills', 'add-folder', 'add-skill-folder', 'Listing budget in characters', 'search']);
      for (const wanted of ['Remove pdf-tools', 'Install writer', 'Replace fmt', 'Open own', 'Show in Files: own', 'Remove caf\\xE9']) {
        assert.ok(names.includes(wanted), `${wanted} is a stop of Tab: ${names}`);
      }
      for (const [name, ring] of stops) assert.equal(ring, `solid 2px ${colour}`, `${name}${dark ? ' (dark)' : ''}`);
    }
  });

  // Escape answers Cancel from whichever part of the question has the keyboard, and the
  // keyboard goes back to the card's Replace button.
  for (const inside of ['.confirm .btn:not(.ghost)', '.confirm .ghost']) {
    test(`Escape in the Replace question answers Cancel (focus on ${inside})`, async () => {
      await openListed(false);
      await click(`${cardOf('fmt')} .actions .replace`);
      await s.waitFor('return !!document.querySelector("#skills .confirm")');
      assert.equal(await s.exec('return document.activeElement.getAttribute("aria-label");'), 'Replace fmt');
      await s.exec('document.querySelector(arguments[0]).focus(); return true;', `${cardOf('fmt')} ${inside}`);
      await s.keys(['\uE00C']);
      await s.waitFor('return !document.querySelector("#skills .confirm")');
      const after = await s.exec(`return [document.activeElement.getAttribute('aria-label'),
        window.__calls.filter((c) => c.command === 'install_skill').length];`);
      assert.deepEqual(after, ['Replace fmt', 0]);
    });
  }

  test('Install and Remove by keys keep the keyboard on the card', async () => {
    await openListed(false);
    await s.exec('document.querySelector(arguments[0]).focus(); return true;', `${cardOf('writer')} .actions .btn:last-child`);
    await s.keys(['\uE007']);
    await s.waitFor('return document.activeElement.getAttribute("aria-label") === "Remove writer"');
    await s.keys(['\uE00D']);
    await s.waitFor('return document.activeElement.getAttribute("aria-label") === "Install writer"');
    const calls = await s.exec('return window.__calls.map((c) => c.command).filter((c) => c.endsWith("install_skill"));');
    assert.deepEqual(calls, ['install_skill', 'uninstall_skill']);
  });
});
