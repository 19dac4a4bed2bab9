// The editor's own parts by keyboard. In its text Tab and Shift+Tab indent and
// outdent, so Escape and then Tab (or Shift+Tab) leaves the text for the next (or the
// previous) control of the page. The heading list of the toolbar is made for the
// mouse: its entries become menu items that the arrow keys move along and Enter or
// Space chooses, and the list takes the focus when the Heading button opened it from
// the keyboard. Escape in any popup closes it and goes back to the button that
// opened it.
import { editor } from '../state/document_state.js';
import { isTabKey } from './tab_key.js';

// The page's controls in Tab order (none of them sets a positive tabindex).
function tabStops() {
  return [...document.querySelectorAll('button, input, textarea, select, a[href], [tabindex]')]
    .filter((el) => el.tabIndex >= 0 && !el.disabled && el.getClientRects().length > 0);
}

// The keyboard of the page's editor: the toolbar button that opened its popup and
// whether the last key in the text was Escape; made once by the page.
export function createEditorKeyboard() {
  let opener = null;  // the toolbar button that last had the focus or a click

  function headingItems(popup) {
    return [...popup.querySelectorAll('.toastui-editor-popup-add-heading li')];
  }

  // The editor draws its popup again for each button; each drawing is given roles here.
  function onPopupDrawn(popup) {
    if (popup.getAttribute('aria-role')) {
      popup.setAttribute('role', 'dialog');
      popup.removeAttribute('aria-role');
    }
    const items = headingItems(popup);
    if (!items.length || popup.style.display === 'none') return;
    const list = items[0].parentElement;
    list.setAttribute('role', 'menu');
    list.removeAttribute('aria-role');
    for (const item of items) {
      item.setAttribute('role', 'menuitem');
      item.removeAttribute('aria-role');
      item.tabIndex = -1;
    }
    if (opener && opener.matches(':focus-visible') && !popup.contains(document.activeElement)) items[0].focus();
  }

  function onPopupKey(event) {
    const popup = event.currentTarget;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      editor.eventEmitter.emit('closePopup');
      if (opener) opener.focus();
      return;
    }
    const items = headingItems(popup);
    const at = items.indexOf(document.activeElement);
    if (at < 0) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : items.length - 1;
      items[(at + step) % items.length].focus();
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      items[at].click();
      editor.eventEmitter.emit('closePopup');
    }
  }

  let escaped = false;  // the last key in the text was Escape
  const MODIFIERS = ['Shift', 'Control', 'Alt', 'Meta'];

  function onTextKey(event) {
    const text = document.querySelector('#editor .toastui-editor-main');
    if (!text || !text.contains(event.target)) return;
    if (isTabKey(event) && escaped && !(event.ctrlKey || event.altKey || event.metaKey)) {
      const side = event.shiftKey ? Node.DOCUMENT_POSITION_PRECEDING : Node.DOCUMENT_POSITION_FOLLOWING;
      const beside = tabStops().filter((el) => !text.contains(el) && text.compareDocumentPosition(el) & side);
      const next = event.shiftKey ? beside.at(-1) : beside[0];
      if (next) {
        event.preventDefault();
        event.stopPropagation();
        next.focus();
      }
    }
    // Shift, pressed on the way to Shift+Tab, keeps the Escape before it.
    if (!MODIFIERS.includes(event.key)) escaped = event.key === 'Escape';
  }

  function wireEditorKeyboard() {
    // Before the editor's own handlers, which take Tab.
    document.getElementById('editor').addEventListener('keydown', onTextKey, true);
    const toolbar = document.querySelector('#editor .toastui-editor-toolbar');
    const popup = toolbar && toolbar.querySelector('.toastui-editor-popup');
    if (!popup) return;
    toolbar.addEventListener('focusin', (e) => {
      if (e.target.matches('.toastui-editor-defaultUI-toolbar button')) opener = e.target;
    });
    toolbar.addEventListener('click', (e) => {
      const button = e.target.closest('.toastui-editor-defaultUI-toolbar button');
      if (button) opener = button;
    });
    popup.addEventListener('keydown', onPopupKey);
    new MutationObserver(() => onPopupDrawn(popup)).observe(popup, {
      attributes: true, attributeFilter: ['style', 'class'], childList: true, subtree: true,
    });
    onPopupDrawn(popup);
  }

  return {
    wireEditorKeyboard,
  };
}
