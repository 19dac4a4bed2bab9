// The About page and the splash screen in the real engine.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { runSettled, sleep, startBrowser, stopBrowser, until } from './lib/page.mjs';
import { startServer } from './lib/server.mjs';
import { describeViolations, runAxe } from './lib/axe.mjs';

const servers = {};
let s;

before(async () => {
  ({ server: servers.release, session: s } = await startBrowser());
  servers.other = await startServer({ buildInfo: { version: '1.4.2', date: '2027-03-15', commit: 'fedcba987654' } });
  servers.partial = await startServer({ buildInfo: { version: '1.4.2' } });
  servers.none = await startServer({ buildInfo: false });
});
after(async () => {
  await stopBrowser({ session: s });
  for (const server of Object.values(servers)) await server?.close();
});

const styleRows = (rows) => s.exec(`
  return arguments[0].map(([sel, prop, pseudo]) =>
    sel + (pseudo || '') + ' ' + prop + ': ' +
    getComputedStyle(document.querySelector(sel), pseudo || null).getPropertyValue(prop).trim());`, rows);

async function openAbout(server, fake) {
  await s.navigate(server.url('about.html', fake));
  await s.waitFor('return document.readyState === "complete" && document.querySelector("img").complete');
}

describe('About page', () => {
  test('shows the icon, the name, the build record, the link and the notice', async () => {
    await openAbout(servers.release, {});
    const page = await s.exec(`
      const img = document.querySelector('img');
      const link = document.getElementById('site');
      return {
        title: document.title,
        icon: [img.getAttribute('src'), img.width, img.height, img.alt, img.naturalWidth > 0],
        name: Array.from(document.querySelectorAll('.name span')).map((e) => e.textContent + ' ' + getComputedStyle(e).color),
        meta: document.querySelector('.meta').innerText.split('\\n').map((l) => l.trim()).filter(Boolean),
        link: [link.textContent, link.getAttribute('href'), link.className],
        notice: document.querySelector('.notice').textContent,
      };`);
    assert.deepEqual(page, {
      title: 'About PenRook',
      icon: ['penrook-icon.svg', 96, 96, 'PenRook', true],
      name: ['Pen rgb(63, 98, 18)', 'Rook rgb(95, 154, 12)'],
      meta: ['Version 0.0.1', 'Released 2026-07-09', 'Commit 0123456789ab'],
      link: ['penrook.app', '#', 'link'],
      notice: '© 2026 PenRook. All rights reserved.',
    });
    assert.deepEqual(await styleRows([
      ['body', 'display'], ['body', 'flex-direction'], ['body', 'justify-content'], ['body', 'align-items'],
      ['body', 'row-gap'], ['body', 'padding-top'], ['body', 'background-color'], ['body', 'color'],
      ['body', 'text-align'], ['body', '-webkit-user-select'],
      ['.name', 'font-size'], ['.name', 'font-weight'], ['.name', 'letter-spacing'],
      ['.meta', 'font-size'], ['.meta', 'color'],
      ['#version', 'color'], ['#version', 'font-weight'],
      ['.link', 'margin-top'], ['.link', 'font-size'], ['.link', 'color'], ['.link', 'text-decoration-line'], ['.link', 'cursor'],
      ['.notice', 'margin-top'], ['.notice', 'font-size'], ['.notice', 'color'],
    ]), [
      'body display: flex', 'body flex-direction: column', 'body justify-content: center', 'body align-items: center',
      'body row-gap: 10px', 'body padding-top: 24px', 'body background-color: rgb(255, 255, 255)', 'body color: rgb(31, 41, 55)',
      'body text-align: center', 'body -webkit-user-select: none',
      '.name font-size: 26px', '.name font-weight: 600', '.name letter-spacing: -0.5px',
      '.meta font-size: 13px', '.meta color: rgb(107, 114, 128)',
      '#version color: rgb(55, 65, 81)', '#version font-weight: 500',
      '.link margin-top: 8px', '.link font-size: 14px', '.link color: rgb(77, 124, 15)', '.link text-decoration-line: none', '.link cursor: pointer',
      '.notice margin-top: 6px', '.notice font-size: 11px', '.notice color: rgb(107, 114, 128)',
    ]);
    const lineHeight = await s.exec(`return parseFloat(getComputedStyle(document.querySelector('.meta')).lineHeight);`);
    assert.ok(Math.abs(lineHeight - 13 * 1.6) < 0.01, `line height ${lineHeight}`);
    await s.hover(await s.find('#site'));
    assert.deepEqual(await styleRows([['.link', 'text-decoration-line']]), ['.link text-decoration-line: underline']);
  });

  test('the values read "—" until the script fills them', async () => {
    const html = await (await fetch(servers.release.url('about.html'))).text();
    assert.match(html, /Version <b id="version">—<\/b>/);
    assert.match(html, /Released <b id="date">—<\/b>/);
    assert.match(html, /Commit <b id="commit">—<\/b>/);
  });

  const records = [
    ['the build record', 'other', ['1.4.2', '2027-03-15', 'fedcba987654']],
    ['no build record: the fallback', 'none', ['0.0.1', 'unknown', 'unknown']],
    ['a record without a date or commit', 'partial', ['1.4.2', 'unknown', 'unknown']],
  ];
  for (const [name, server, expected] of records) {
    test(`version, date and commit from ${name}`, async () => {
      await openAbout(servers[server]);
      const shown = await s.exec(`return ['version', 'date', 'commit'].map((id) => document.getElementById(id).textContent);`);
      assert.deepEqual(shown, expected);
    });
  }

  // A navigation would replace the page and with it the marker.
  const links = [
    ['with the bridge: the site opens outside', {}, [{ command: 'open_external', args: { url: 'https://penrook.app' } }]],
    ['with the bridge, when the opener fails', { commands: { open_external: { error: 'No such file or directory (os error 2)' } } },
      [{ command: 'open_external', args: { url: 'https://penrook.app' } }]],
    ['without the bridge: nothing happens', undefined, null],
  ];
  for (const [name, fake, expected] of links) {
    test(`the link never navigates, ${name}`, async () => {
      await openAbout(servers.release, fake);
      const before = await s.exec(`window.__marker = 1; window.__errors = [];
        addEventListener('error', (e) => window.__errors.push(String(e.message)));
        addEventListener('unhandledrejection', (e) => window.__errors.push(String(e.reason)));
        return [location.href, history.length];`);
      const link = await s.find('#site');
      const state = async () => {
        await sleep(300); // nothing shows that no navigation or new window is coming: give one time
        return s.exec(`return { where: [location.href, history.length], marker: window.__marker, errors: window.__errors };`);
      };
      const unchanged = { where: before, marker: 1, errors: [] };
      await s.click(link);
      assert.deepEqual(await state(), unchanged);
      // (Besides the stored look, which the page reads at start.)
      assert.deepEqual(await s.exec(`return window.__calls ? __calls.filter((c) => c.command !== 'get_ui_state') : null;`), expected);
      // A middle click neither navigates nor opens another window.
      await s.press(link, 1);
      assert.deepEqual(await state(), unchanged);
      assert.equal((await s.windowHandles()).length, 1);
    });
  }
});

describe('splash screen', () => {
  async function openSplash(fake) {
    await s.navigate(servers.release.url('splashscreen.html', fake));
    await s.waitFor('return document.readyState === "complete"');
  }

  test('icon, two-coloured name and the bar track', async () => {
    await openSplash();
    const page = await s.exec(`
      const img = document.querySelector('img');
      return {
        title: document.title,
        scripts: document.scripts.length,
        icon: [img.getAttribute('src'), img.width, img.height, img.alt],
        name: Array.from(document.querySelectorAll('.name span')).map((e) => e.textContent + ' ' + getComputedStyle(e).color),
      };`);
    assert.deepEqual(page, {
      title: 'PenRook',
      scripts: 1,
      icon: ['penrook-icon.svg', 110, 110, 'PenRook'],
      name: ['Pen rgb(63, 98, 18)', 'Rook rgb(95, 154, 12)'],
    });
    assert.deepEqual(await styleRows([
      ['body', 'background-color'], ['body', 'border-top-left-radius'], ['body', 'row-gap'], ['body', 'color'],
      ['body', 'margin-top'], ['body', '-webkit-user-select'],
      ['.name', 'font-size'], ['.name', 'font-weight'], ['.name', 'letter-spacing'],
      ['.bar', 'width'], ['.bar', 'height'], ['.bar', 'background-color'], ['.bar', 'border-top-left-radius'], ['.bar', 'overflow-x'],
      ['.bar', 'width', '::after'], ['.bar', 'height', '::after'], ['.bar', 'background-color', '::after'],
    ]), [
      'body background-color: rgb(247, 254, 231)', 'body border-top-left-radius: 14px', 'body row-gap: 14px', 'body color: rgb(63, 98, 18)',
      'body margin-top: 0px', 'body -webkit-user-select: none',
      '.name font-size: 30px', '.name font-weight: 600', '.name letter-spacing: -0.5px',
      '.bar width: 160px', '.bar height: 4px', '.bar background-color: rgb(217, 249, 157)', '.bar border-top-left-radius: 2px', '.bar overflow-x: hidden',
      '.bar::after width: 64px', '.bar::after height: 4px', '.bar::after background-color: rgb(101, 163, 13)',
    ]);
  });

  test('the segment slides left to right, 1.1 s a pass, and starts each pass at the left', async () => {
    await openSplash();
    const timing = await styleRows([
      ['.bar', 'animation-name', '::after'], ['.bar', 'animation-duration', '::after'],
      ['.bar', 'animation-timing-function', '::after'], ['.bar', 'animation-iteration-count', '::after'],
      ['.bar', 'animation-direction', '::after'],
    ]);
    assert.deepEqual(timing.map((r) => r.split(': ')[1]), ['slide', '1.1s', 'ease-in-out', 'infinite', 'normal']);

    // It moves on its own, once the engine has started it. A busy machine paints fewer
    // frames, so the samples are taken until four positions have been seen.
    await s.waitFor('const [a] = document.getAnimations(); return a && a.playState === "running" && a.currentTime > 0;');
    const samples = new Set();
    await until(async () => {
      samples.add(await s.exec(`return getComputedStyle(document.querySelector('.bar'), '::after').transform;`));
      return samples.size >= 4;
    }, { timeout: 20000, interval: 130, what: 'four positions of the segment' }).catch(() => {});
    assert.ok(samples.size >= 4, `transform barely changed: ${[...samples]} ${await s.exec('const [a] = document.getAnimations(); return [a.playState, a.currentTime, performance.now()];')}`);

    // Positions at chosen moments: translateX in px of the 64 px segment.
    const at = await s.exec(`
      const [anim] = document.getAnimations();
      anim.pause();
      const x = (t) => {
        anim.currentTime = t;
        return Math.round(new DOMMatrix(getComputedStyle(document.querySelector('.bar'), '::after').transform).m41 * 10) / 10;
      };
      return [x(0), x(550), x(1099.9), x(1100), x(2200 + 550)];`);
    assert.deepEqual(at, [-70.4, 64, 198.4, -70.4, 64]);
  });

  const presses = [
    ['primary button on the icon', 'img', 0, {}, 1],
    ['primary button on the page body', '.name', 0, {}, 1],
    ['secondary button', 'img', 2, {}, 0],
    ['without the bridge', 'img', 0, undefined, null],
  ];
  for (const [name, css, button, fake, moves] of presses) {
    test(`drag region: ${name}`, async () => {
      await openSplash(fake);
      await s.exec(`window.__errors = [];
        addEventListener('error', (e) => window.__errors.push(String(e.message)));`);
      await s.press(await s.find(css), button);
      await runSettled(s);
      const seen = await s.exec(`return { errors: window.__errors,
        moves: window.__calls ? window.__calls.filter((c) => c.command === '@startDragging').length : null };`);
      assert.deepEqual(seen, { errors: [], moves });
    });
  }
});

describe('the dark look of About and the splash screen', () => {
  // The contrast ratio (WCAG 2) of each element's text on the page's ground, in the look
  // the page shows.
  const contrasts = (selectors) => s.exec(`
    const rgb = (c) => c.match(/[\\d.]+/g).slice(0, 3).map(Number);
    const lum = (c) => {
      const [r, g, b] = rgb(c).map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const ground = lum(getComputedStyle(document.body).backgroundColor);
    return Object.fromEntries(arguments[0].map((sel) => {
      const text = lum(getComputedStyle(document.querySelector(sel)).color);
      const ratio = (Math.max(text, ground) + 0.05) / (Math.min(text, ground) + 0.05);
      return [sel, Math.round(ratio * 100) / 100];
    }));`, selectors);
  const isDarkGround = () => s.exec(`
    const [r, g, b] = getComputedStyle(document.body).backgroundColor.match(/\\d+/g).map(Number);
    return document.documentElement.classList.contains('theme-dark') && Math.max(r, g, b) < 48;`);

  const pages = [
    ['About', 'about.html', ['.name .first', '.name .second', '.meta', '#version', '#date', '.link', '.notice']],
    ['the splash screen', 'splashscreen.html', ['.name .first', '.name .second', 'body']],
  ];
  for (const [name, page, texts] of pages) {
    test(`${name} starts dark when the shell says so, every text at AA contrast`, async () => {
      await s.navigate(servers.release.url(page, { startDark: true }));
      await s.waitFor('return document.readyState === "complete"');
      assert.equal(await isDarkGround(), true);
      const ratios = await contrasts(texts);
      assert.deepEqual(Object.entries(ratios).filter(([, r]) => r < 4.5), [], JSON.stringify(ratios));
    });
  }

  const openAt = async (fake) => {
    await openAbout(servers.release, fake);
    await runSettled(s);
  };
  const dark = () => s.exec(`return document.documentElement.classList.contains('theme-dark');`);

  test('About follows each choice the editor announces, whatever it started with', async () => {
    await openAt({ startDark: false, commands: { get_ui_state: { result: { dark_mode: false } } } });
    assert.equal(await dark(), false);
    await runSettled(s, `__emit('set_dark_mode', true)`);
    assert.equal(await dark(), true);
    assert.equal(await isDarkGround(), true);
    await runSettled(s, `__emit('set_dark_mode', false)`);
    assert.equal(await dark(), false);
  });

  // The page's own start without the shell, and a stored choice that comes late.
  const starts = [
    ['the shell\'s dark start stands', { startDark: true, commands: { get_ui_state: { result: { dark_mode: null } } } }, true],
    ['without the shell, the stored choice', { commands: { get_ui_state: { result: { dark_mode: true } } } }, true],
    ['without the shell or a choice, the desktop (light here)', { commands: { get_ui_state: { error: 'no state' } } }, false],
  ];
  for (const [what, fake, want] of starts) {
    test(`About starts: ${what}`, async () => {
      await openAt(fake);
      assert.equal(await dark(), want);
    });
  }

  test('a stored choice that arrives after an announcement does not undo it', async () => {
    await openAt({ startDark: false, commands: { get_ui_state: { hold: true } } });
    const after = await s.execAsync(`__emit('set_dark_mode', true);
      __release('get_ui_state', { result: { dark_mode: false } });
      await new Promise((r) => setTimeout(r, 0));
      return document.documentElement.classList.contains('theme-dark');`);
    assert.equal(after, true);
  });
});

describe('About and the splash screen against the WCAG 2 A/AA rules', () => {
  for (const page of ['about.html', 'splashscreen.html']) {
    for (const dark of [false, true]) {
      test(`${page}, ${dark ? 'dark' : 'light'}: no violation`, async () => {
        await s.navigate(servers.release.url(page, { startDark: dark }));
        await s.waitFor('return document.readyState === "complete"');
        const violations = await runAxe(s);
        assert.deepEqual(violations.map((v) => v.id), [], describeViolations(violations));
      });
    }
  }
});
