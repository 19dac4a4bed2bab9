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
//
// With "library" it runs the built program over the generated library of
// bench/skill_tree.h (27,000 skills) and times, in the same run and the same window:
//   - ours: Search until the first cards are painted, with the scan streaming its
//     records, and the longest the page went without a frame during that scan;
//   - peer: the one-answer scan_skills over the same folders until its answer reaches
//     the page (the earliest the list could be painted without streaming).
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
//     node bench/skill_list_bench.mjs library [skills] [rounds]
import { execFileSync } from 'node:child_process';
import { join, resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
process.env.PENROOK_ROOT ??= root;
const { startBrowser, stopBrowser } = await import('../tests/web/lib/page.mjs');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

if (process.argv[2] === 'library') {
  await libraryBench(Number(process.argv[3] || 27000), Number(process.argv[4] || 3));
  process.exit(0);
}

async function libraryBench(skills, rounds) {
  process.env.PENROOK_BINARY ??= join(root, 'build', 'penrook');
  const { invoke, launchProgram, makeHome, switchToPage } = await import('../tests/app/lib/app.mjs');
  const { editorWindow, keys } = await import('../tests/app/lib/desktop.mjs');
  const home = makeHome();
  const library = join(home.home, 'library');
  const made = JSON.parse(execFileSync(join(root, 'build', 'make_skill_tree'), [library, String(skills)]));
  let session;
  try {
    let program;
    ({ session, program } = await launchProgram({ home }));
    await invoke(session, 'set_settings', { settings: { sources: [library], recent: [], show_frontmatter: true } });
    await keys(await editorWindow({ program }), 'ctrl+comma');
    await switchToPage(session, 'settings.html', '!!document.querySelector("#sources .source")');
    const rows = { first: [], gap: [], done: [], peer: [] };
    for (let r = 0; r < rounds; r++) {
      const times = await session.execAsync(`
        const count = document.getElementById('count');
        const frame = () => new Promise((done) => requestAnimationFrame(done));
        await frame();
        // Frames during the scan: the longest gap is the longest the page could not answer.
        let gap = 0;
        let last = performance.now();
        let scanning = true;
        (async () => { while (scanning) { await frame(); const now = performance.now(); gap = Math.max(gap, now - last); last = now; } })();
        const t = performance.now();
        document.getElementById('search').click();
        let first = -1;
        while (!/^[0-9,]+ skills? · /.test(count.textContent)) {
          await frame();
          if (first < 0 && document.querySelector('#skills .skill')) first = performance.now() - t;
        }
        const done = performance.now() - t;
        scanning = false;
        const p = performance.now();
        await window.penrook.invoke('scan_skills', { roots: [arguments[0]] });
        const peer = performance.now() - p;
        return { first, gap, done, peer };`, library);
      for (const k of Object.keys(rows)) rows[k].push(times[k]);
    }
    const row = (label, xs) => console.log(`${label.padEnd(66)}${median(xs).toFixed(1).padStart(10)}`);
    console.log(`${made.skills.toLocaleString('en-US')} skills in ${made.folders.toLocaleString('en-US')} folders, ${rounds} rounds${''.padEnd(16)}${'ms (median)'.padStart(10)}`);
    row('ours: Search to the first cards painted (streamed scan)', rows.first);
    row('ours: longest time without a frame during the scan', rows.gap);
    row('ours: Search to the count line (scan over, list complete)', rows.done);
    row('peer: one-answer scan_skills until its answer reaches the page', rows.peer);
  } finally {
    await session?.close();
    home.remove();
  }
}

const count = Number(process.argv[2] || 10000);
const rounds = Number(process.argv[3] || 5);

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
