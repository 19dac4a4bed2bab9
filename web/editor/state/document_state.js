// The editor page's document: which file it is bound to, whether it holds unsaved
// changes, the one editor instance, and the body as it was read. Every feature reads
// these bindings and changes them only through the setters; this module imports nothing.

// Absolute path of the file the document is bound to; null while it is bound to none.
export let currentPath = null;
// True while the document holds changes not yet written.
export let dirty = false;
// Counts every change that made the document unsaved, so that a save can tell
// whether the user went on editing while it was being written.
export let changeCount = 0;
// The page's one Toast UI editor, mounted in #editor.
export let editor = null;

// The body exactly as read, and the number of body edits at that moment: while no
// edit has reached the body since, saving writes it back byte for byte without
// asking the editor for its Markdown.
export let loadedBody = null;
// The blank lines between the frontmatter block and the body as read, which the editor
// does not keep: a save puts them back.
export let bodyGap = '';
export let bodyEdits = 0;
export let bodyEditsAtLoad = 0;

// Told whenever the document is bound to another file (or to none).
const pathListeners = [];

export function onPathChange(listener) {
  pathListeners.push(listener);
}

export function setCurrentPath(path) {
  const changed = path !== currentPath;
  currentPath = path;
  if (changed) for (const listener of pathListeners) listener(path);
}

// Told of every change of `dirty`, and of every edit (value true each time).
const dirtyListeners = [];

export function onDirtyChange(listener) {
  dirtyListeners.push(listener);
}

export function setDirty(value) {
  if (value) changeCount++;
  dirty = value;
  for (const listener of dirtyListeners) listener(value);
}

export function setBodyGap(gap) {
  bodyGap = gap;
}

export function setEditor(instance) {
  editor = instance;
}

export function noteBodyEdit() {
  bodyEdits++;
}

export function setLoaded(body) {
  loadedBody = body;
  bodyEditsAtLoad = bodyEdits;
}

export function bodyUntouched() {
  return loadedBody !== null && bodyEdits === bodyEditsAtLoad;
}
