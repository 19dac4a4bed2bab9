// A test file's browser: the page server and a MiniBrowser session under WebDriver, and
// the editor page loaded in it.
import { startServer } from './server.mjs';
import { startSession } from './webdriver.mjs';

export { sleep, until } from './wait.mjs';

export async function startBrowser(serverOptions) {
  const server = await startServer(serverOptions);
  const session = await startSession();
  return { server, session };
}

export async function stopBrowser({ server, session } = {}) {
  await session?.close();
  await server?.close();
}

// The editor page has run its start-up sequence: the editor is built with its word
// count, and the title is set.
export const EDITOR_READY = `typeof editor !== 'undefined' && !!editor && document.title !== 'PenRook'
  && !!document.querySelector('.wordcount-toolbar-item')`;

// Loads the editor page (with the fake bridge configured by `fake`, or without a bridge
// when it is undefined) and waits until `ready` holds in it.
// The page's feature modules are then at hand as `rooms` (`rooms.state`,
// `rooms.frontmatter`, `rooms.document`, `rooms.export`,
// `rooms.sourceKeeping`), so
// tests reach the document state and each feature through its own module.
export async function openEditor(session, server, fake, ready = EDITOR_READY) {
  await session.navigate(server.url('index.html', fake));
  await session.waitFor(`return ${ready};`, { timeout: 60000 });
  await session.execAsync(`window.rooms = {
    state: await import('./editor/state/document_state.js'),
    frontmatter: await import('./editor/frontmatter/frontmatter.js'),
    document: await import('./editor/document/document.js'),
    export: await import('./editor/export/export.js'),
    sourceKeeping: await import('./editor/state/source_keeping.js'),
  };`);
}

// Runs page code, then lets every promise chain it started run to its end: a task
// queued after them runs only once the microtasks before it are done, and the core's
// answers are waited for. (The fake bridge answers at once; a command set to hold
// stays pending.)
export const runSettled = (session, body = '', ...args) =>
  session.execAsync(`${body}; await new Promise((r) => setTimeout(r, 0));
    while (window.__corePending) await new Promise((r) => setTimeout(r, 2));
    await new Promise((r) => setTimeout(r, 0));`, ...args);

// New and every open ask before they replace unsaved edits. For tests about something
// else, the user answers Don't Save to every question from now on; each question's
// text is recorded in window.__asked.
export function answerDontSave(session) {
  return session.exec(`window.__asked = [];
    const dialog = document.getElementById('unsaved-question');
    new MutationObserver(() => {
      if (dialog.hidden) return;
      window.__asked.push(document.getElementById('unsaved-text').textContent);
      document.getElementById('unsaved-discard').click();
    }).observe(dialog, { attributes: true, attributeFilter: ['hidden'] });
    return true;`);
}
