// The pages run only the app's own script files: each is served with a policy that
// allows no inline script and no eval, so a document's HTML runs nothing, whether the
// editor's sanitizer lets it through or a script puts it into the page unsanitized.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchProgram, makeHome, switchToPage, until } from './lib/app.mjs';
import { editorWindow, keys } from './lib/desktop.mjs';

const OWN_SCRIPTS = "script-src penrook:; object-src 'none'; base-uri 'none'; form-action penrook:";

// Each would note its name in top.__ran if it ran.
const mark = (name) => `(top.__ran = top.__ran || []).push('${name}')`;
const HOSTILE = [
  `<img src="x" onerror="${mark('img onerror')}">`,
  `<svg onload="${mark('svg onload')}"><circle r="4"></circle></svg>`,
  `<script>${mark('script')}</script>`,
  `<a id="js-link" href="javascript:${mark('javascript link')}">js link</a>`,
  `<iframe srcdoc="<script>${mark('iframe srcdoc')}</script><img src=x onerror=&quot;${mark('iframe img')}&quot;>"></iframe>`,
  `<div onmouseover="${mark('div onmouseover')}" id="hover-me">hover</div>`,
].join('\n\n');
// With a chart and highlighted code, so that the page libraries run under the policy too.
const DOCUMENT = `# Hostile\n\n${HOSTILE}\n\n[plain js link](javascript:${encodeURIComponent(mark('markdown link'))})\n\n`
  + '$$chart\n,a,b\nx,1,2\ny,3,4\n\ntype: bar\n$$\n\n```js\nconst x = 1;\n```\n';

// Starts noting the page's refused scripts (from now on) in window.__refused.
const watchRefusals = (session) => session.exec(`window.__refused = [];
  document.addEventListener('securitypolicyviolation', (e) => window.__refused.push({
    directive: e.effectiveDirective, policy: e.originalPolicy }));
  return true`);

// A script element of the test's own, put into the page: it must not run.
const insertScript = (session) => session.exec(`const s = document.createElement('script');
  s.textContent = ${JSON.stringify(mark('inserted script'))};
  document.body.appendChild(s); return true`);

const ran = (session) => session.exec('return top.__ran || []');

describe('pages run only their own scripts', () => {
  let home;
  let doc;
  let session;
  let program;
  let win;
  before(async () => {
    home = makeHome();
    doc = join(home.home, 'hostile.md');
    writeFileSync(doc, DOCUMENT);
    ({ session, program } = await launchProgram({ home }));
    win = await editorWindow({ program });
  });
  after(async () => {
    await program.quit(win);
    await session.close();
    home.remove();
  });

  test('every page and script is served with the own-scripts policy', async () => {
    const pages = ['index.html', 'settings.html', 'about.html', 'splashscreen.html', 'about.js', 'editor/main.js',
      'vendor/toastui-editor-all.js', 'no-such-page.html'];
    const served = await session.execAsync(`const out = {};
      for (const page of arguments[0]) {
        const r = await fetch(new URL(page, location.href));
        out[page] = r.headers.get('Content-Security-Policy');
      }
      return out;`, pages);
    assert.deepEqual(served, Object.fromEntries(pages.map((p) => [p, OWN_SCRIPTS])));
  });

  test("a document's HTML runs nothing, in the editor and in the Preview", async () => {
    await watchRefusals(session);
    await session.execAsync('await openPath(arguments[0]);', doc);
    await until(() => session.exec('return document.querySelector("#editor .toastui-editor-ww-container h1")?.textContent === "Hostile"'),
      { timeout: 20000, what: 'the document' });
    await session.exec("editor.changeMode('markdown', true); return true");
    await session.exec(`Array.from(document.querySelectorAll('.toastui-editor-tabs .tab-item'))
      .find((t) => t.textContent.trim() === 'Preview').click(); return true`);
    await until(() => session.exec(`const p = document.querySelector('.toastui-editor-md-preview');
      return !!p && p.textContent.includes('plain js link') && !!p.querySelector('canvas')
        && !!p.querySelector('code[data-language] .token')`), { timeout: 20000, what: 'the Preview with its chart and code' });
    // The links are followed as a user would.
    const links = await session.exec("return Array.from(document.querySelectorAll('.toastui-editor-md-preview a'))");
    for (const link of links) await session.click(Object.values(link)[0]);

    // The same HTML put into the page as it is, past the sanitizer, with the links clicked.
    await session.exec(`const box = document.createElement('div');
      box.id = 'unsanitized';
      box.innerHTML = arguments[0];
      document.body.appendChild(box);
      return true`, HOSTILE);
    await session.click(await session.find('#unsanitized #js-link'));
    await session.exec(`document.getElementById('hover-me').dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
      return true`);
    await insertScript(session);
    // The images' errors and the frames' loads have had their turn.
    await until(() => session.exec(`return Array.from(document.querySelectorAll('#unsanitized img, #unsanitized iframe'))
      .every((e) => e.tagName === 'IMG' ? e.complete : e.contentDocument?.readyState === 'complete')`),
    { timeout: 10000, what: 'the inserted images and frames' });
    await session.exec('return new Promise((resolve) => setTimeout(() => resolve(true), 500))');

    assert.deepEqual(await ran(session), []);
    // Nothing ran because the policy refused it, not by chance: the refusals name it.
    const refused = await session.exec('return window.__refused');
    // No eval was refused (that would be script-src): the libraries need none. (The
    // engine reports a directive once a page, however many times it refuses it.)
    assert.deepEqual([...new Set(refused.map((r) => r.directive))].sort(), ['script-src-attr', 'script-src-elem']);
    for (const r of refused) assert.equal(r.policy, OWN_SCRIPTS);
    // The editor itself still works under it.
    assert.match(await session.exec('return editor.getMarkdown()'), /^# Hostile/);
  });

  test('the settings page refuses an inserted script too, and still runs its own', async () => {
    const editorHandle = await session.windowHandle();
    await keys(win, 'ctrl+comma');
    await switchToPage(session, 'settings.html', '!!document.querySelector("#sources > *")');
    try {
      await watchRefusals(session);
      await insertScript(session);
      await session.exec('return new Promise((resolve) => setTimeout(() => resolve(true), 200))');
      assert.deepEqual(await ran(session), []);
      assert.deepEqual(await session.exec('return window.__refused.map((r) => [r.directive, r.policy])'),
        [['script-src-elem', OWN_SCRIPTS]]);
    } finally {
      await session.switchTo(editorHandle);
    }
  });
});
