// The web view's own tooltips (an element's title) go when the element is clicked: a
// click usually changes or redraws what was under the pointer, and the tooltip of the
// element that was there would otherwise stay on screen. The title comes back when the
// pointer leaves the element.
export function hideTitlesOnClick() {
  document.addEventListener('pointerdown', (e) => {
    const holder = e.target instanceof Element ? e.target.closest('[title]') : null;
    if (!holder || !holder.title) return;
    const title = holder.title;
    holder.removeAttribute('title');
    holder.addEventListener('pointerleave', () => {
      if (!holder.hasAttribute('title')) holder.title = title;
    }, { once: true });
  }, true);
}
