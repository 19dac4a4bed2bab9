// The pages' side of the translations (web/shared/i18n.js) with a table as the native
// side hands it: texts, texts in context, plural forms placed by the catalogue's own
// rule (one form, two, the three of Polish, the six of Arabic), numbers by language,
// and the page's own HTML translated where it is words and kept where it is a name.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startBrowser, stopBrowser } from './lib/page.mjs';

let browser;
let s;
before(async () => {
  browser = await startBrowser();
  s = browser.session;
  await s.navigate(browser.server.url('about.html'));
  await s.waitFor('return document.readyState === "complete"');
});
after(() => stopBrowser(browser));

const RULES = {
  one: { plural: '0', rule: () => 0 },
  english: { plural: '(n != 1)', rule: (n) => Number(n !== 1) },
  polish: {
    plural: '(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)',
    rule: (n) => (n === 1 ? 0 : n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20) ? 1 : 2),
  },
  arabic: {
    plural: '(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5)',
    rule: (n) => (n === 0 ? 0 : n === 1 ? 1 : n === 2 ? 2 : n % 100 >= 3 && n % 100 <= 10 ? 3 : n % 100 >= 11 ? 4 : 5),
  },
};

// The module afresh, under `table` (a new address is a new module).
let loads = 0;
function withTable(table, body, ...args) {
  loads += 1;
  return s.execAsync(`
    Object.defineProperty(window, '__penrookStrings', { value: arguments[0], configurable: true });
    const i18n = await import('./shared/i18n.js?' + arguments[1]);
    delete window.__penrookStrings;
    ${body}`, table, loads, ...args);
}

// The samples the native side sends: for each form, the first count that shows it.
function samples(rule, forms) {
  const seen = new Map();
  for (let n = 0; n < 200; n++) if (!seen.has(rule(n))) seen.set(rule(n), [n, forms[rule(n)]]);
  return [...seen.values()];
}

describe('plural forms by the catalogue\'s rule', () => {
  for (const [name, { plural, rule }] of Object.entries(RULES)) {
    test(name, async () => {
      const forms = ['A', 'B', 'C', 'D', 'E', 'F'].map((f) => `${f} {count}`);
      const table = { lang: 'xx', plural, strings: {}, plurals: { '{count} file\u0000{count} files': samples(rule, forms) } };
      const counts = [0, 1, 2, 3, 4, 5, 11, 12, 14, 21, 22, 25, 99, 100, 101, 102, 103, 111, 112, 1000, 1002];
      const got = await withTable(table, `return arguments[2].map((n) => i18n.tn('{count} file', '{count} files', n));`, counts);
      assert.deepEqual(got, counts.map((n) => forms[rule(n)]));
    });
  }
  test('without a table: English one and many', async () => {
    assert.deepEqual(await withTable(null, `return [0, 1, 2].map((n) => i18n.tn('a', 'b', n));`), ['b', 'a', 'b']);
  });
});

describe('texts, contexts and numbers', () => {
  test('a text, a text in context, a missing text, a filled text and a count', async () => {
    const table = { lang: 'de', plural: '(n != 1)', strings: { Search: 'Suchen', 'menu\u0004View': 'Ansicht' }, plurals: {} };
    assert.deepEqual(await withTable(table, `return [i18n.t('Search'), i18n.tc('menu', 'View'), i18n.t('View'),
      i18n.t('Other'), i18n.fill('{a} and {b}, {c}', { a: 1, b: 'x' }), i18n.formatCount(1234567), i18n.language];`),
    ['Suchen', 'Ansicht', 'View', 'Other', '1 and x, {c}', '1.234.567', 'de']);
  });

  test('the page\'s HTML: words translated with their spacing, names kept', async () => {
    const table = { lang: 'ja', plural: '0', strings: { 'Save the file': 'ファイルを保存', Name: '名前', Pen: 'ペン' }, plurals: {} };
    const shown = await withTable(table, `
      const box = document.createElement('div');
      box.innerHTML = '<p>\\n  Save   the\\n file </p><input placeholder="Name" title="skill-name"><b translate="no">Pen</b><code>Name</code>';
      i18n.translatePage(box);
      return [box.querySelector('p').textContent, box.querySelector('input').placeholder,
        box.querySelector('input').title, box.querySelector('b').textContent, box.querySelector('code').textContent];`);
    assert.deepEqual(shown, ['\n  ファイルを保存 ', '名前', 'skill-name', 'Pen', 'Name']);
  });
});
