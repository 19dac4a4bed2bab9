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

// Whether the native part can print the page to a PDF file.
export function hasPdfPrinter() {
  return !!(bridge && typeof bridge.printPdf === 'function');
}

// Has the engine print the page (through its print style sheet) to a PDF at `path`,
// titled `title`, with `links` ({ page, x, y, width, height, url }: px on the printed
// page's content box) live: the promise of { pages }, or of the error text.
export function printPdf(path, title, links = []) {
  if (!hasPdfPrinter()) return Promise.reject(UNAVAILABLE);
  return ask(() => bridge.printPdf(path, title, links));
}

// Whether the native part can print the page before the PDF's path is known.
export function hasPdfDrafts() {
  return hasPdfPrinter() && typeof bridge.printPdfDraft === 'function';
}

// printPdf() begun before its path is known: the promise of { draft }, a number to
// give savePdfDraft() (then the promise of { pages }) or dropPdfDraft().
export function printPdfDraft(title, links = []) {
  if (!hasPdfDrafts()) return Promise.reject(UNAVAILABLE);
  return ask(() => bridge.printPdfDraft(title, links));
}

export function savePdfDraft(draft, path) {
  if (!hasPdfDrafts()) return Promise.reject(UNAVAILABLE);
  return ask(() => bridge.savePdfDraft(draft, path));
}

export function dropPdfDraft(draft) {
  if (!hasPdfDrafts()) return Promise.resolve(null);
  return ask(() => bridge.dropPdfDraft(draft)).catch(() => null);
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
