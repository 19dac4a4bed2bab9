// The About window: the build record and the site link, which opens in the browser.
import './shared/i18n.js';
import { invoke } from './shared/bridge_client.js';
import { followTheme } from './shared/theme.js';
import { closeOnEscape } from './shared/escape_closes.js';

followTheme();
closeOnEscape('about');

const SITE = 'https://penrook.app';
const FALLBACK = { version: '0.0.1', date: 'unknown', commit: 'unknown' };

const record = window.__BUILD__;
const build = record !== null && typeof record === 'object' ? record : FALLBACK;
const field = (key) => (typeof build[key] === 'string' && build[key] !== '' ? build[key] : FALLBACK[key]);
document.getElementById('version').textContent = field('version');
document.getElementById('date').textContent = field('date');
document.getElementById('commit').textContent = field('commit');

// The page never leaves itself: the site opens in the default browser instead. The
// opener's failure, or a missing bridge, is not shown.
const site = document.getElementById('site');
site.addEventListener('click', (event) => {
  event.preventDefault();
  invoke('open_external', { url: SITE }).catch(() => {});
});
// A middle click would otherwise open the target in a new window.
site.addEventListener('auxclick', (event) => event.preventDefault());
