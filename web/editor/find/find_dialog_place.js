// Where the find and replace dialog sits, and moving it by its tab row.

// Where the dialog sits: below the editor's toolbar at the right, so that it covers
// none of the toolbar's controls, until the user drags it by its tab row; a moved
// dialog keeps its place for the rest of the run. Either way it stays in the window.
const FR_GAP = 8;
const FR_RIGHT = 16;
const FR_DRAG_THRESHOLD = 3;

function clamp(value, low, high) {
  return Math.min(Math.max(value, low), Math.max(low, high));
}

// The place of one dialog: `frPlaceDialog` puts it there, `wireDialogDrag` lets the
// user move it. The place it was moved to lasts as long as the dialog.
export function createDialogPlace() {
  let frMovedTo = null;

  function frPlaceDialog() {
    const dialog = document.getElementById('fr-dialog');
    if (dialog.hidden) return;
    let left;
    let top;
    if (frMovedTo) {
      ({ left, top } = frMovedTo);
    } else {
      const toolbar = document.querySelector('#editor .toastui-editor-toolbar');
      top = (toolbar ? toolbar.getBoundingClientRect().bottom : 0) + FR_GAP;
      left = innerWidth - dialog.offsetWidth - FR_RIGHT;
    }
    dialog.style.left = clamp(left, 0, innerWidth - dialog.offsetWidth) + 'px';
    dialog.style.top = clamp(top, 0, innerHeight - dialog.offsetHeight) + 'px';
  }

  // Dragging by the tab row: a press that moves more than a few pixels moves the dialog
  // and is not a click on the tab under it.
  function wireDialogDrag(dialog) {
    const handle = dialog.querySelector('.fr-tabs');
    let drag = null;
    handle.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || e.target.closest('#fr-close')) return;
      const box = dialog.getBoundingClientRect();
      drag = { id: e.pointerId, x: e.clientX, y: e.clientY, left: box.left, top: box.top, moved: false };
      handle.setPointerCapture(e.pointerId);
    });
    handle.addEventListener('pointermove', (e) => {
      if (!drag || e.pointerId !== drag.id) return;
      const dx = e.clientX - drag.x;
      const dy = e.clientY - drag.y;
      if (!drag.moved && Math.hypot(dx, dy) < FR_DRAG_THRESHOLD) return;
      drag.moved = true;
      frMovedTo = { left: drag.left + dx, top: drag.top + dy };
      frPlaceDialog();
    });
    const end = (e) => {
      if (!drag || e.pointerId !== drag.id) return;
      if (drag.moved) {
        // The click that follows the release belongs to the drag, not to a tab.
        const swallow = (c) => { c.stopPropagation(); c.preventDefault(); };
        handle.addEventListener('click', swallow, true);
        setTimeout(() => handle.removeEventListener('click', swallow, true), 0);
      }
      drag = null;
    };
    handle.addEventListener('pointerup', end);
    handle.addEventListener('pointercancel', end);
    // The window or the bars above the editor changed size.
    new ResizeObserver(() => frPlaceDialog()).observe(document.getElementById('editor'));
    window.addEventListener('resize', () => frPlaceDialog());
  }

  return { frPlaceDialog, wireDialogDrag };
}
