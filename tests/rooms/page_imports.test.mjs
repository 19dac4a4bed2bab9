// The pages' import check: the pages as they are pass it, and an import that runs
// upward, across rooms or outside the app's own files fails it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { checkWebFolder, importProblems, pageProblems } from '../../scripts/check-page-imports.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const script = path.join(root, 'scripts', 'check-page-imports.mjs');

// Modules every case may import.
const present = {
  'editor/main.js': '',
  'editor/view/editor_view.js': '',
  'editor/state/document_state.js': '',
  'editor/find/find_replace.js': '',
  'editor/export/export.js': '',
  'editor/document/document.js': '',
  'settings/skill_card.js': '',
  'shared/i18n.js': '',
  'shared/skill_rules.json': '',
};
const check = (file, text) => importProblems({ ...present, [file]: text });

test('the pages as they are pass', () => {
  assert.deepEqual(checkWebFolder(path.join(root, 'web')), []);
});

test('imports a room may make pass', () => {
  const cases = [
    ['editor/main.js', "import { a } from './find/find_replace.js';\nimport './export/export.js';"],
    ['editor/document/links.js', "import {\n  a,\n  b,\n} from '../view/editor_view.js';"],
    ['editor/skill/x.js', "import { s } from '../state/document_state.js';\nimport('../document/document.js');"],
    ['editor/frontmatter/x.js', "import rules from '../../shared/skill_rules.json' with { type: 'json' };"],
    ['editor/find/x.js', "export { s } from '../state/document_state.js';"],
    ['settings/x.js', "import { c } from './skill_card.js';\nimport { t } from '../shared/i18n.js';"],
    ['settings.js', "import './settings/skill_card.js';"],
  ];
  for (const [file, text] of cases) assert.deepEqual(check(file, text), [], file);
});

test('an import upward, across rooms or outside the own files fails', () => {
  const cases = [
    ['shared/x.js', "import { a } from '../editor/main.js';", 'shared may not use editor/main.js'],
    ['editor/state/x.js', "import {\n  v,\n} from '../view/editor_view.js';", 'editor/state may not use editor/view'],
    ['editor/view/x.js', "import { m } from '../main.js';", 'editor/view may not use editor/main.js'],
    ['editor/view/x.js', "import { d } from '../document/document.js';", 'editor/view may not use editor/document'],
    ['editor/find/x.js', "import { e } from '../export/export.js';", 'editor/find may not use editor/export'],
    ['editor/state/x.js', "export * from '../find/find_replace.js';", 'editor/state may not use editor/find'],
    ['settings/x.js', "import '../editor/view/editor_view.js';", 'settings may not use editor/view'],
    ['editor/view/x.js', "import { c } from '../../settings/skill_card.js';", 'editor/view may not use settings'],
    ['shared/x.js', "const m = await import('../settings/skill_card.js');", 'shared may not use settings'],
    ['shared/x.js', 'const m = await import(name);', 'a computed name'],
    ['shared/x.js', "import YAML from 'yaml';", 'by a relative path'],
    ['shared/x.js', "import x from 'https://example.com/x.js';", 'by a relative path'],
    ['shared/x.js', "import x from '../../outside.js';", 'runs outside web/'],
    ['shared/x.js', "import x from './missing.js';", 'shared/missing.js does not exist'],
    ['tools/x.js', "import { t } from '../shared/i18n.js';", 'the room tools is not in the table'],
  ];
  for (const [file, text, why] of cases) {
    const problems = check(file, text);
    assert.equal(problems.length, 1, `${file}: ${text}\n${problems.join('\n')}`);
    assert.ok(problems[0].includes(why), `${problems[0]} should say ${why}`);
  }
});

test('a page loads only its own scripts', () => {
  const exists = (p) => p in present || p === 'settings.js';
  assert.deepEqual(pageProblems({ 'index.html': '<script src="vendor/x.js"></script><script type="module" src="editor/main.js"></script>' }, exists), []);
  const faults = pageProblems({
    'index.html': '<script type="module" src="settings.js"></script>',
    'about.html': '<script src="https://example.com/a.js"></script>',
    'help.html': '',
  }, exists);
  assert.equal(faults.length, 3, faults.join('\n'));
});

test('a module planted in a web folder fails the command', () => {
  const web = mkdtempSync(path.join(tmpdir(), 'page-imports-'));
  try {
    const put = (file, text) => {
      mkdirSync(path.dirname(path.join(web, file)), { recursive: true });
      writeFileSync(path.join(web, file), text);
    };
    put('editor/view/editor_view.js', "import { s } from '../state/document_state.js';\n");
    put('editor/state/document_state.js', '');
    const clean = spawnSync(process.execPath, [script, web], { encoding: 'utf8' });
    assert.equal(clean.status, 0, clean.stderr);
    put('editor/state/line_style.js', "import { v } from '../view/editor_view.js';\n");
    const planted = spawnSync(process.execPath, [script, web], { encoding: 'utf8' });
    assert.equal(planted.status, 1);
    assert.match(planted.stderr, /editor\/state\/line_style\.js: import '\.\.\/view\/editor_view\.js': editor\/state may not use editor\/view/);
  } finally {
    rmSync(web, { recursive: true, force: true });
  }
});
