// Dark mode for the whole editor page: the editor's own dark theme on its root element,
// and the class `theme-dark` on the page, under which the bars, dialogs and messages
// take their dark colours. The user's choice is kept by the native side in a state
// file of its own; until there is one, the page follows the desktop's preference.
import { invoke } from '../../shared/bridge_client.js';
import { PAGE_CLASS, followTheme } from '../../shared/theme.js';

export const MOON = '\u{1F319}';
export const SUN = '\u2600\uFE0F';

let toggleButton = null;
// Made once the user has chosen, in this run or an earlier one: the desktop's
// preference no longer applies, and a stored choice that arrives late never undoes
// a click made meanwhile.
const choice = { made: false };

export function isDarkMode() {
  return document.documentElement.classList.contains(PAGE_CLASS);
}

// The button that shows the mode: a moon while light, a sun while dark.
export function useDarkModeButton(button) {
  toggleButton = button;
  button.textContent = isDarkMode() ? SUN : MOON;
  button.setAttribute('aria-pressed', String(isDarkMode()));
}

export function applyDarkMode(on) {
  document.documentElement.classList.toggle(PAGE_CLASS, !!on);
  const root = document.querySelector('#editor .toastui-editor-defaultUI');
  if (root) root.classList.toggle('toastui-editor-dark', !!on);
  if (toggleButton) {
    toggleButton.textContent = on ? SUN : MOON;
    toggleButton.setAttribute('aria-pressed', String(!!on));
  }
}

export function toggleDarkMode() {
  const on = !isDarkMode();
  choice.made = true;
  applyDarkMode(on);
  // Remembered for the next start; a choice that cannot be stored still holds now.
  invoke('set_dark_mode', { dark_mode: on }).catch(() => {});
}

// Start-up: the stored choice, else the desktop's preference, which the page then
// keeps following until the user chooses. Where the shell has already settled the look
// from the same two before the first frame, the page starts from that: working it out
// again could differ for a moment and flash.
export function loadDarkMode() {
  // The editor is where choices are made, so it does not take them back as announced.
  return followTheme({ apply: applyDarkMode, announced: false, choice });
}
