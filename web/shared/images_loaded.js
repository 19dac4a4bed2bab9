// Waits for the images of a block to load (or fail), so that it is measured or painted
// at its real size: an image element made from HTML may still be loading, zero high,
// when the block is laid out, even for a data address seen before.

// Images that never finish loading hold the wait no longer than this.
const IMAGE_WAIT_MS = 15000;

function loaded(img) {
  if (img.complete) return Promise.resolve();
  return new Promise((resolve) => {
    img.addEventListener('load', resolve, { once: true });
    img.addEventListener('error', resolve, { once: true });
    setTimeout(resolve, IMAGE_WAIT_MS);
  });
}

export function imagesLoaded(root) {
  return Promise.all(Array.from(root.querySelectorAll('img'), loaded));
}
