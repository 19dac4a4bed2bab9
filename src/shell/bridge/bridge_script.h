// The page bridge injected at document start into every page of the app scheme.
// Calls travel as messages with reply through one script message handler, each an
// object whose `name` says what it asks (bridge_messages.h answers them); events
// arrive through __penrookDeliver, which the shell calls on every page.
#pragma once

namespace penrook::shell {

// A second injection returns at the first guard, and so does a page of another scheme or host. The
// shell's reply is JSON text holding `ok` or `err`; an `err` rejects the promise with that value.
// Arguments cross as JSON text: undefined becomes 'null', and a value JSON.stringify cannot take,
// such as a cyclic object, gives a rejected promise instead of an exception at the call. Delivery
// walks a copy of the listener list, so a handler may unsubscribe while it runs, and one that
// throws is logged without stopping the rest. The script must not contain the closing delimiter of
// the raw string.
inline constexpr const char* kBridgeScript = R"JS(
(() => {
  if (window.penrook || location.protocol !== 'penrook:' || location.host !== 'app') return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.penrook;
  if (!handler) return;
  const post = (message) =>
    handler.postMessage(message).then((text) => {
      const reply = JSON.parse(text);
      if ('err' in reply) throw reply.err;
      return reply.ok;
    }, (e) => { throw String(e && e.message || e); });
  const listeners = new Map();
  Object.defineProperty(window, '__penrookDeliver', {
    value: (event, payload) => {
      for (const h of [...(listeners.get(event) || [])]) {
        try { h({ event, payload }); } catch (e) { console.error(e); }
      }
    },
  });
  const json = (value) => {
    try { return Promise.resolve(value === undefined ? 'null' : JSON.stringify(value)); }
    catch (e) { return Promise.reject(String(e && e.message || e)); }
  };
  // The document the page shows (the editor page keeps its path as window.currentPath):
  // a file dialog that is given no folder opens next to it.
  const shownDocument = () => (typeof window.currentPath === 'string' ? window.currentPath : '');
  const penrook = {
    invoke: (command, args) => json(args).then((text) =>
      post({ name: 'invoke', command: String(command), args: text })),
    listen(event, handler) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, []);
      listeners.get(name).push(handler);
      return Promise.resolve(() => {
        const list = listeners.get(name) || [];
        const at = list.indexOf(handler);
        if (at >= 0) list.splice(at, 1);
      });
    },
    dialog: Object.freeze({
      open: (options) => json(options || {}).then((o) =>
        post({ name: 'open_dialog', options: o, document: shownDocument() })),
      save: (options) => json(options || {}).then((o) =>
        post({ name: 'save_dialog', options: o, document: shownDocument() })),
    }),
    // Prints the page (its print area, through its print style sheet) to a PDF file;
    // `links` ({ page, x, y, width, height, url }, in px on the page) become live.
    printPdf: (path, title, links) => json(links || []).then((l) =>
      post({ name: 'print_pdf', path: String(path), title: String(title), links: l })),
    // The same print begun before the path is known, while the user picks the file:
    // the promise of { draft }, which is then saved at a path or dropped.
    printPdfDraft: (title, links) => json(links || []).then((l) =>
      post({ name: 'print_pdf_draft', title: String(title), links: l })),
    savePdfDraft: (draft, path) =>
      post({ name: 'save_pdf_draft', draft: String(draft), path: String(path) }),
    dropPdfDraft: (draft) => post({ name: 'drop_pdf_draft', draft: String(draft) }),
    window: Object.freeze({
      setTitle: (title) => post({ name: 'set_title', title: String(title) }),
      startDragging: () => post({ name: 'start_dragging' }),
      setEdited: (edited) => post({ name: 'set_edited', edited: !!edited }),
      closeConfirmed: (quit) => post({ name: 'close_confirmed', quit: !!quit }),
      allowRemoteContent: (allow) => post({ name: 'allow_remote_content', allow: !!allow }),
    }),
  };
  Object.defineProperty(window, 'penrook', { value: Object.freeze(penrook) });
})();
)JS";

}  // namespace penrook::shell
