// A stand-in for the page bridge that records every call. Configure it before the
// page's scripts run through window.__fakeConfig:
//   { commands: { name: {result: v} | {error: "text"} | {results: [..]} | {hold: true}
//                       | {byArg: "key", cases: {value: reply, "": reply for the rest}} },
//     dialog: { open: [answers...], save: [answers...] },                  // null = cancel
//     noWindow: true,                                                      // no window ops
//     startDark: true | false }   // the shell's start look: the class and __penrookStartDark
// (the command "@printPdf" answers the bridge's printPdf)
// The skill rules' commands that a test does not set are answered by the core itself,
// through the test server (POST /core), so the page's rules are the core's; the
// count of those not answered yet is window.__corePending.
// Tests read window.__calls / window.__dialogs / window.__titles, the unhandled promise
// rejections of the page in window.__rejections, and fire events with
// window.__emit(name, payload). A command set to {hold: true} (also as an entry of
// `results`) stays pending until window.__release(name, {result: v} | {error: "text"})
// settles its oldest pending call; window.__held(name) counts the pending calls.
(function () {
  const config = window.__fakeConfig || {};
  const commands = config.commands || {};
  const dialogs = config.dialog || {};
  const listeners = {};
  const held = {};
  window.__calls = [];
  window.__dialogs = [];
  window.__titles = [];
  // A rejection nobody handled is a failure the page did not take care of.
  window.__rejections = [];
  window.addEventListener('unhandledrejection', (e) => window.__rejections.push(String(e.reason)));
  window.__setCommand = (name, reply) => { commands[name] = reply; };
  window.__setDialog = (kind, answers) => { dialogs[kind] = answers; };
  window.__release = (name, outcome = {}) => {
    const waiting = held[name] || [];
    if (!waiting.length) return false;
    waiting.shift()(outcome);
    return true;
  };
  window.__held = (name) => (held[name] || []).length;
  function settle(name, r) {
    if (r.hold) {
      return new Promise((resolve) => (held[name] = held[name] || []).push(resolve))
        .then((outcome) => settle(name, outcome));
    }
    if ('error' in r) return Promise.reject(r.error);
    return Promise.resolve(r.result === undefined ? null : r.result);
  }
  window.__emit = (event, payload) => {
    for (const h of listeners[event] || []) h({ event, payload });
  };
  const CORE = ['frontmatter_read', 'frontmatter_edit', 'frontmatter_repair', 'lint_skill_text'];
  // window.__corePending counts the questions to the core not answered yet.
  window.__corePending = 0;
  function askCore(name, args) {
    window.__corePending += 1;
    return fetch('/core', { method: 'POST', body: JSON.stringify({ command: name, args: args ?? null }) })
      .then((response) => response.json())
      .finally(() => { window.__corePending -= 1; })
      .then((answer) => ('error' in answer ? Promise.reject(answer.error) : answer.result));
  }
  function reply(name, args) {
    let r = commands[name];
    if (!r && CORE.includes(name)) return askCore(name, args);
    if (r && r.byArg) {
      const key = args && args[r.byArg] !== undefined ? String(args[r.byArg]) : '';
      r = r.cases[key] || r.cases[''];
    }
    if (!r) return Promise.resolve(null);
    if (r.results) {
      const next = r.results.length > 1 ? r.results.shift() : r.results[0];
      return settle(name, next);
    }
    return settle(name, r);
  }
  function ask(kind, options) {
    window.__dialogs.push({ kind, options });
    const answers = dialogs[kind] || [];
    return Promise.resolve(answers.length ? answers.shift() : null);
  }
  const bridge = {
    invoke(command, args) {
      window.__calls.push({ command, args: args === undefined ? null : JSON.parse(JSON.stringify(args)) });
      return reply(command, args);
    },
    listen(event, handler) {
      (listeners[event] = listeners[event] || []).push(handler);
      return Promise.resolve(() => {
        listeners[event] = (listeners[event] || []).filter((h) => h !== handler);
      });
    },
    dialog: { open: (o) => ask('open', o), save: (o) => ask('save', o) },
    // Save as PDF's print, recorded as the call "@printPdf"; answers { pages: 1 } unless
    // set otherwise.
    printPdf(path, title, links) {
      window.__calls.push({ command: '@printPdf', args: { path, title, links } });
      return commands['@printPdf'] ? reply('@printPdf') : Promise.resolve({ pages: 1 });
    },
  };
  if (!config.noWindow) {
    bridge.window = {
      setTitle(t) { window.__titles.push(t); return Promise.resolve(); },
      startDragging() { window.__calls.push({ command: '@startDragging' }); return Promise.resolve(); },
    };
  }
  window.penrook = bridge;
  if (typeof config.startDark === 'boolean') {
    document.documentElement.classList.toggle('theme-dark', config.startDark);
    Object.defineProperty(window, '__penrookStartDark', { value: config.startDark });
  }
})();
