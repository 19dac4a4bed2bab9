// The settings page's skill list over 10,000 generated skills, in the real engine with
// the test bridge standing in for the native part (its answers come at once, so the
// figures are the page's own cost). Each round times, from the scan's answer:
//   - ours, first paint: Search until the list has been painted (cards built for the
//     first screen only, the rest as the user scrolls);
//   - ours, Install: a click on one card's Install until that card is painted again;
//   - peer, full render: every card built at once, as the list used to be drawn, until
//     painted (the cost each Install used to pay again).
//
//   xvfb-run -a node bench/skill_list_bench.mjs [skills] [rounds]
import { resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
process.env.PENROOK_ROOT ??= root;
const { startBrowser, stopBrowser } = await import('../tests/web/lib/page.mjs');

const count = Number(process.argv[2] || 10000);
const rounds = Number(process.argv[3] || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

const { server, session } = await startBrowser();
try {
  await session.navigate(server.url('settings.html', { commands: { get_settings: { result: { sources: ['/bench'], recent: [], show_frontmatter: true } } } }));
  await session.waitFor('return document.querySelectorAll("#sources .source").length === 1');
  const rows = { first: [], install: [], full: [] };
  for (let r = 0; r < rounds; r++) {
    const times = await session.execAsync(`
      const n = arguments[0];
      const records = Array.from({ length: n }, (_, i) => ({
        name: 'skill-' + String(i).padStart(5, '0'),
        description: 'Generated skill number ' + i + ' with a "quoted" word and a longer description that wraps onto a second line of the card.',
        dir: '/bench/collection/group-' + (i % 97) + '/skill-' + i,
        installed: i % 700 === 0,
      }));
      window.__setCommand('scan_skills', { hold: true });
      window.__setCommand('install_skill', { result: null });
      const painted = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      document.getElementById('skills').replaceChildren();
      await painted();

      const searching = search();
      while (window.__held('scan_skills') < 1) await new Promise((done) => setTimeout(done, 0));
      let t = performance.now();
      window.__release('scan_skills', { result: records });
      await searching;
      await painted();
      const first = performance.now() - t;

      const card = document.querySelector('#skills .skill:nth-child(2)');
      t = performance.now();
      card.querySelector('.actions button').click();
      while (card.isConnected) await new Promise((done) => setTimeout(done, 0));
      await painted();
      const install = performance.now() - t;

      // The peer: every card built at once, with the same elements and classes.
      const list = document.getElementById('skills');
      t = performance.now();
      list.replaceChildren();
      for (const skill of records) {
        const c = document.createElement('div');
        c.className = 'skill';
        const info = document.createElement('div');
        info.className = 'info';
        for (const [cls, value] of [['name', skill.name], ['desc', skill.description], ['dir', skill.dir]]) {
          const d = document.createElement('div');
          d.className = cls;
          d.textContent = value;
          info.append(d);
        }
        const actions = document.createElement('div');
        actions.className = 'actions';
        actions.append(button(skill.installed ? '✓ Installed' : 'Install', 'btn small'));
        c.append(info, actions);
        list.appendChild(c);
      }
      document.body.offsetHeight;
      await painted();
      const full = performance.now() - t;
      return { first, install, full };`, count);
    for (const k of Object.keys(rows)) rows[k].push(times[k]);
  }
  const row = (label, xs) => console.log(`${label.padEnd(60)}${median(xs).toFixed(1).padStart(10)}`);
  console.log(`${count.toLocaleString('en-US')} skills, ${rounds} rounds${''.padEnd(38)}${'ms (median)'.padStart(10)}`);
  row('ours: Search answer to the list painted', rows.first);
  row('ours: Install to its card painted again', rows.install);
  row('peer: every card built at once and painted (the old list)', rows.full);
} finally {
  await stopBrowser({ server, session });
}
