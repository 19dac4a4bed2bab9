// The hidden page on which the engine paints Save as PDF's pages (src/shell/page_painter.cpp
// drives it). It lays out the editor page's paginated block with the editor page's
// style sheets, at the same width, inside a box scaled by the export's scale: the
// layout stays that of the editor page, while text and rules are painted at the
// image's resolution rather than enlarged from a smaller picture. The page is one PDF
// page in size; the block is moved up under it a page at a time and the whole page
// snapped.
'use strict';

// As web/shared/images_loaded.js, which a classic script cannot import: the block is
// measured once its images are in, as the editor page measured it.
const IMAGE_WAIT_MS = 15000;

function imagesLoaded(root) {
  return Promise.all(Array.from(root.querySelectorAll('img'), (img) => (img.complete ? null
    : new Promise((resolve) => {
      img.addEventListener('load', resolve, { once: true });
      img.addEventListener('error', resolve, { once: true });
      setTimeout(resolve, IMAGE_WAIT_MS);
    }))));
}

let pageScale = 1;

window.pdfPages = Object.freeze({
  // Shows the block (its outer HTML) under the asking page's root class, scaled by
  // `scale`, in a page `width` x `height` px; resolves with the block's height in
  // layout px once its images and fonts are in.
  async show(html, htmlClass, scale, width, height) {
    document.documentElement.className = htmlClass;
    const page = document.getElementById('pdf-page');
    page.style.width = `${width}px`;
    page.style.height = `${height}px`;
    pageScale = scale;
    const root = document.getElementById('pdf-pages');
    root.style.transform = `scale(${scale})`;
    root.innerHTML = html;
    const block = root.firstElementChild;
    if (!block) return 0;
    // As on the editor page while it is measured: placed at the top left corner.
    block.style.position = 'absolute';
    block.style.left = '0';
    block.style.top = '0';
    await imagesLoaded(root);
    await document.fonts.ready;
    return block.getBoundingClientRect().height / scale;
  },

  // Moves the block up so that its row `top` (page px) is the page's first; resolves
  // with where it now starts.
  showPage(top) {
    const root = document.getElementById('pdf-pages');
    root.style.transform = `translateY(${-top}px) scale(${pageScale})`;
    return -root.getBoundingClientRect().top;
  },
});
