// axe-core (the pinned dev dependency) run inside the page of a WebDriver session, with
// the WCAG 2.0 and 2.1 A and AA rules. Resolves with the violations of every impact,
// each as { id, impact, help, targets }, so a failed comparison with [] names them.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { ROOT } from './server.mjs';

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
let source;

export async function runAxe(page) {
  source ??= await readFile(join(ROOT, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
  await page.exec('if (!window.axe) (0, eval)(arguments[0]); return true;', source);
  return page.execAsync(`
    const result = await axe.run(document, { runOnly: { type: 'tag', values: a[0] }, resultTypes: ['violations'] });
    return result.violations.map((v) => ({
      id: v.id, impact: v.impact, help: v.help, targets: v.nodes.map((n) => n.target.join(' ')),
    }));`, TAGS);
}
