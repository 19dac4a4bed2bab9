// The toolbar's tooltip goes as soon as the pointer is no longer on a toolbar button,
// and on a click, a key, a change of focus or the window losing the focus. The editor
// hides it only on the button's own mouseout, which never comes when the button is
// drawn anew under the pointer (as the dark-mode button is when it is clicked), and
// the tooltip would stay on screen through whatever the user does next.
const TOOLTIPS = '.toastui-editor-tooltip';

function hideTooltips() {
  for (const tip of document.querySelectorAll(TOOLTIPS)) {
    if (tip.style.display !== 'none') tip.style.display = 'none';
  }
}

function onPointerOver(e) {
  const on = e.target instanceof Element && e.target.closest('.toastui-editor-toolbar button');
  if (!on || !on.isConnected) hideTooltips();
}

export function wireTooltipHiding() {
  document.addEventListener('mouseover', onPointerOver, true);
  for (const type of ['pointerdown', 'keydown', 'focusout', 'wheel']) document.addEventListener(type, hideTooltips, true);
  document.documentElement.addEventListener('mouseleave', hideTooltips);
  window.addEventListener('blur', hideTooltips);
}
