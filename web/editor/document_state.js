// The editor page's document: which file it is bound to, whether it holds unsaved
// changes, the one editor instance, and the body as it was read. Every feature reads
// these bindings and changes them only through the setters; this module imports nothing.

// Absolute path of the file the document is bound to; null while it is bound to none.
export let currentPath = null;
// True while the document holds changes not yet written.
export let dirty = false;
// The page's one Toast UI editor, mounted in #editor.
export let editor = null;

// The editor re-serialises Markdown (it escapes characters, rewrites list markers and
// spacing), so a body that was only opened and saved would come back changed. The body
// exactly as read is kept with the editor's Markdown right after loading it; while the
// editor still yields that Markdown, saving writes the body as read.
export let loadedBody = null;
export let loadedMarkdown = null;

export function setCurrentPath(path) {
  currentPath = path;
}

export function setDirty(value) {
  dirty = value;
}

export function setEditor(instance) {
  editor = instance;
}

export function setLoaded(body, markdown) {
  loadedBody = body;
  loadedMarkdown = markdown;
}
