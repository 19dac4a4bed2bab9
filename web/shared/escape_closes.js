// Escape closes a window that holds nothing to lose (Settings, About), as desktop
// dialogs do. A key that a part of the page took for itself (a question answering
// Cancel, a field's own Escape) is left to it.
import { invoke } from './bridge_client.js';

export function closeOnEscape(label) {
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
    if (event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
    event.preventDefault();
    invoke('close_window', { label }).catch(() => {});
  });
}
