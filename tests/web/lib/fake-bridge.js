// A stand-in for the page bridge that records every call. Configure it before the
// page's scripts run through window.__fakeConfig:
//   { commands: { name: {result: v} | {error: "text"} | {results: [..]} }, // per command
//     dialog: { open: [answers...], save: [answers...] },                  // null = cancel
//     noWindow: true }                                                     // no window ops
// Tests read window.__calls / window.__dialogs / window.__titles and fire events with
// window.__emit(name, payload).
(function () {
  const config = window.__fakeConfig || {};
  const commands = config.commands || {};
  const dialogs = config.dialog || {};
  const listeners = {};
  window.__calls = [];
  window.__dialogs = [];
  window.__titles = [];
  window.__setCommand = (name, reply) => { commands[name] = reply; };
  window.__setDialog = (kind, answers) => { dialogs[kind] = answers; };
  window.__emit = (event, payload) => {
    for (const h of listeners[event] || []) h({ event, payload });
  };
  function reply(name) {
    const r = commands[name];
    if (!r) return Promise.resolve(null);
    if (r.results) {
      const next = r.results.length > 1 ? r.results.shift() : r.results[0];
      return 'error' in next ? Promise.reject(next.error) : Promise.resolve(next.result);
    }
    if ('error' in r) return Promise.reject(r.error);
    return Promise.resolve(r.result === undefined ? null : r.result);
  }
  function ask(kind, options) {
    window.__dialogs.push({ kind, options });
    const answers = dialogs[kind] || [];
    return Promise.resolve(answers.length ? answers.shift() : null);
  }
  const bridge = {
    invoke(command, args) {
      window.__calls.push({ command, args: args === undefined ? null : JSON.parse(JSON.stringify(args)) });
      return reply(command);
    },
    listen(event, handler) {
      (listeners[event] = listeners[event] || []).push(handler);
      return Promise.resolve(() => {
        listeners[event] = (listeners[event] || []).filter((h) => h !== handler);
      });
    },
    dialog: { open: (o) => ask('open', o), save: (o) => ask('save', o) },
  };
  if (!config.noWindow) {
    bridge.window = {
      setTitle(t) { window.__titles.push(t); return Promise.resolve(); },
      startDragging() { window.__calls.push({ command: '@startDragging' }); return Promise.resolve(); },
    };
  }
  window.penrook = bridge;
})();
