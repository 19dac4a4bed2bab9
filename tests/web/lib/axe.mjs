// axe-core in a page of the real engine: the WCAG 2 A and AA rules, and a report of
// what they found that says which rule failed on which element.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
export const WCAG_AA_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// Runs axe on the page of `session` (once injected, it stays until the page reloads)
// and resolves with its violations: { id, impact, help, nodes: [{ target, summary }] }.
// `exclude` lists selectors of nodes the rules must pass over.
export async function runAxe(session, { exclude = [] } = {}) {
  await session.exec(`if (!window.axe) (0, eval)(arguments[0]); return true;`, AXE_SOURCE);
  return session.execAsync(`
    const context = { include: [document], exclude: a[1].map((s) => [s]) };
    const result = await axe.run(context, { runOnly: { type: 'tag', values: a[0] }, resultTypes: ['violations'] });
    return result.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help,
      nodes: v.nodes.map((n) => ({ target: n.target.join(' '), summary: n.failureSummary })) }));`,
  WCAG_AA_TAGS, exclude);
}

// The violations as lines to read in a failure message.
export function describeViolations(violations) {
  return violations.map((v) => `${v.id} (${v.impact}): ${v.help}\n`
    + v.nodes.map((n) => `  ${n.target}\n    ${String(n.summary).replace(/\n/g, '\n    ')}`).join('\n')).join('\n');
}
