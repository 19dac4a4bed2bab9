// The dark or light look of a page, as the editor shows it. The shell puts the class
// `theme-dark` on the page's root before its first frame and says what it decided in
// `__penrookStartDark`; from then on the native side announces each choice the user
// makes in the editor with the event `set_dark_mode`. Pages under their own styles key
// their dark colours on `html.theme-dark`.
import { invoke, listen } from './bridge_client.js';

export const PAGE_CLASS = 'theme-dark';

/// The look the shell started the page in: true (dark), false (light), or null when the
/// page was loaded without it (a plain browser, a page test).
export function shellStartDark() {
  const start = window.__penrookStartDark;
  return typeof start === 'boolean' ? start : null;
}

/// The desktop's dark preference as the engine reports it; null without one.
export const desktopDark = window.matchMedia ? window.matchMedia('(prefers-color-scheme: dark)') : null;

export function applyPageTheme(on) {
  document.documentElement.classList.toggle(PAGE_CLASS, !!on);
}

/// Keeps a page in the editor's look: the start the shell gave (else the desktop's
/// preference), then the stored choice. Until the user has chosen (`choice.made`), the
/// look follows the desktop; a stored choice that arrives after a choice was made never
/// undoes it. Pages other than the editor also take each choice the editor announces.
/// `apply` puts a look on the page; resolves once the stored choice is applied or known
/// to be missing.
export function followTheme({ apply = applyPageTheme, announced = true, choice = { made: false } } = {}) {
  const start = shellStartDark();
  apply(start !== null ? start : !!(desktopDark && desktopDark.matches));
  if (desktopDark && desktopDark.addEventListener) {
    desktopDark.addEventListener('change', (e) => { if (!choice.made) apply(e.matches); });
  }
  if (announced) {
    listen('set_dark_mode', ({ payload }) => {
      if (typeof payload !== 'boolean') return;
      choice.made = true;
      apply(payload);
    });
  }
  return invoke('get_ui_state').then((stored) => {
    if (choice.made || !stored || typeof stored.dark_mode !== 'boolean') return;
    choice.made = true;
    apply(stored.dark_mode);
  }, () => {
    // No bridge or no answer: the start (or the desktop's preference) stands.
  });
}
