// The pages' one door to the native part. The shell injects the page bridge
// (window.penrook) before any script runs; a page loaded as a plain web page has none,
// and then commands and dialogs fail with UNAVAILABLE, events never arrive and the
// window keeps its title. Everything that says "no bridge: do nothing" lives here.

const bridge = window.penrook || null;

export const UNAVAILABLE = 'The page bridge is unavailable.';

export function hasBridge() {
  return !!bridge;
}

// Calls a function of the bridge and gives its answer as a promise: the bridge's own
// rejection, or a rejection with the thrown error when the call throws.
function ask(call) {
  try {
    return Promise.resolve(call());
  } catch (e) {
    return Promise.reject(e);
  }
}

// Runs a native command: the promise of its result, or of its error text.
export function invoke(command, args) {
  if (!bridge || typeof bridge.invoke !== 'function') return Promise.reject(UNAVAILABLE);
  return ask(() => bridge.invoke(command, args));
}

// Runs a native command one of whose arguments, `key`, is a byte list (bytes given as
// a Uint8Array, or as a string of characters 0 to 255). The bytes travel as base64 text
// under "<key>_base64", which the native side decodes into the same list: 1.33
// characters a byte, against about 3.6 as a JSON array, and far quicker to make.
export function invokeWithBytes(command, args, key, bytes) {
  let text;
  try {
    text = btoa(typeof bytes === 'string' ? bytes : binaryString(bytes));
  } catch (e) {
    return Promise.reject(e);
  }
  return invoke(command, { ...args, [`${key}_base64`]: text });
}

// Writes bytes (a Uint8Array) as the whole content of the file at `path`. The program's
// bridge sends them as they are; any other gets them through write_binary.
export function writeFile(path, bytes) {
  if (!bridge || typeof bridge.writeFile !== 'function') return invokeWithBytes('write_binary', { path }, 'data', bytes);
  return ask(() => bridge.writeFile(path, bytes));
}

function binaryString(bytes) {
  const parts = [];
  for (let i = 0; i < bytes.length; i += 0x8000) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
  }
  return parts.join('');
}

// Whether the native part can paint the PDF export's pages with the engine.
export function hasPagePainter() {
  return !!(bridge && typeof bridge.paintPages === 'function');
}

// Has the native part make ready to paint (it loads a hidden page), or (ready false)
// drop what it made ready; nothing when it cannot.
export function preparePagePainter(ready = true) {
  if (hasPagePainter() && typeof bridge.preparePaint === 'function') ask(() => bridge.preparePaint(ready)).catch(() => {});
}

// Has the engine paint the pages of a laid-out block (src/shell/page_painter.h): the
// promise of { width, pages } (the picture's width and the number of pages); each page
// comes before it as the event "pdf-page-painted".
export function paintPages(options) {
  if (!hasPagePainter()) return Promise.reject(UNAVAILABLE);
  return ask(() => bridge.paintPages(options));
}

// Listens to a native event; resolves with the unlisten function, or with null when
// the event cannot be listened to (it then never arrives).
export function listen(name, handler) {
  if (!bridge || typeof bridge.listen !== 'function') return Promise.resolve(null);
  return ask(() => bridge.listen(name, handler)).catch(() => null);
}

function dialog(kind, options) {
  const dialogs = bridge && bridge.dialog;
  if (!dialogs || typeof dialogs[kind] !== 'function') return Promise.reject(UNAVAILABLE);
  return ask(() => dialogs[kind](options));
}

// The open dialog: a path as text, a record whose `path` holds it, a list, or null.
export function dialogOpen(options) {
  return dialog('open', options);
}

// The save dialog: the chosen path, or null.
export function dialogSave(options) {
  return dialog('save', options);
}

export function hasWindowOps() {
  return !!(bridge && bridge.window && typeof bridge.window.setTitle === 'function');
}

// Sets the title of the page's window.
export function setWindowTitle(text) {
  if (!hasWindowOps()) return Promise.reject(UNAVAILABLE);
  return ask(() => bridge.window.setTitle(text));
}
