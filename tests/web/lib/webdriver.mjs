// A small W3C WebDriver client for WebKitWebDriver: enough to start a browser (the
// engine's MiniBrowser or PenRook itself), run scripts, find elements, type and click.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { sleep } from './wait.mjs';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

// Element reference key of the W3C protocol.
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class Session {
  constructor(base, id, driver) {
    this.base = base;
    this.id = id;
    this.driver = driver;
  }

  async cmd(method, path, body) {
    const res = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (json.value && json.value.error) {
      const e = new Error(`${json.value.error}: ${json.value.message}`);
      e.webdriver = json.value.error;
      throw e;
    }
    return json.value;
  }

  navigate(url) { return this.cmd('POST', '/url', { url }); }
  title() { return this.cmd('GET', '/title'); }
  // Runs a function body in the page; `arguments` carries args.
  exec(script, ...args) { return this.cmd('POST', '/execute/sync', { script, args }); }
  // Runs an async function body; it resolves with its return value (or rejects).
  execAsync(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...a) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ err: String(e && e.stack || e) }));`;
    return this.cmd('POST', '/execute/async', { script, args }).then((r) => {
      if (r && 'err' in r) throw new Error(r.err);
      return r ? r.ok : r;
    });
  }
  async find(css) {
    const v = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return v[ELEMENT];
  }
  click(el) { return this.cmd('POST', `/element/${el}/click`, {}); }
  type(el, text) { return this.cmd('POST', `/element/${el}/value`, { text }); }
  // Key presses to the focused element through the actions API; keys are W3C key values.
  async keys(sequence) {
    const actions = [];
    for (const k of sequence) actions.push({ type: 'keyDown', value: k }, { type: 'keyUp', value: k });
    await this.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd', actions }] });
  }
  // The current viewport as PNG bytes.
  async screenshot() { return Buffer.from(await this.cmd('GET', '/screenshot'), 'base64'); }
  // Presses and releases a mouse button (0 primary, 2 secondary) over an element's centre.
  async press(el, button = 0) {
    const origin = { [ELEMENT]: el };
    await this.cmd('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin, x: 0, y: 0 }, { type: 'pointerDown', button }, { type: 'pointerUp', button }] }] });
    await this.cmd('DELETE', '/actions');
  }
  // Presses the primary button over an element's centre, moves the mouse by (dx, dy)
  // in a few steps, and releases it there.
  async drag(el, dx, dy, steps = 4) {
    const moves = [];
    for (let i = 1; i <= steps; i++) {
      moves.push({ type: 'pointerMove', origin: 'pointer', duration: 10,
        x: Math.round((dx * i) / steps) - Math.round((dx * (i - 1)) / steps),
        y: Math.round((dy * i) / steps) - Math.round((dy * (i - 1)) / steps) });
    }
    await this.cmd('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: { [ELEMENT]: el }, x: 0, y: 0 }, { type: 'pointerDown', button: 0 },
        ...moves, { type: 'pointerUp', button: 0 }] }] });
    await this.cmd('DELETE', '/actions');
  }
  // Moves the mouse over an element's centre.
  async hover(el) {
    await this.cmd('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: { [ELEMENT]: el }, x: 0, y: 0 }] }] });
  }
  windowHandles() { return this.cmd('GET', '/window/handles'); }
  switchTo(handle) { return this.cmd('POST', '/window', { handle }); }
  windowHandle() { return this.cmd('GET', '/window'); }
  async waitFor(fnBody, { timeout = 10000, interval = 100 } = {}, ...args) {
    const end = Date.now() + timeout;
    let last;
    for (;;) {
      try {
        last = await this.exec(fnBody, ...args);
        if (last) return last;
      } catch (e) {
        last = e;
      }
      if (Date.now() > end) throw new Error(`timed out waiting for: ${fnBody} (last: ${last})`);
      await sleep(interval);
    }
  }
  async close() {
    try {
      // A driver whose browser already ended may never answer.
      await fetch(`${this.base}/session/${this.id}`, { method: 'DELETE', signal: AbortSignal.timeout(10000) });
    } catch {}
    await this.driver.stop();
  }
}

class Driver {
  constructor(proc, port) {
    this.proc = proc;
    this.port = port;
  }
  // The browser the driver started, and anything it started in turn.
  browserProcesses() {
    const all = [this.proc.pid];
    for (let i = 0; i < all.length; i++) {
      for (const entry of readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
          const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
          if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === all[i]) all.push(Number(entry));
        } catch {}
      }
    }
    return all.slice(1);
  }
  async stop() {
    // A browser left running after its session would linger on the shared display.
    const leftovers = this.browserProcesses();
    const end = Date.now() + 5000;
    while (Date.now() < end && leftovers.some((p) => { try { process.kill(p, 0); return true; } catch { return false; } }))
      await sleep(100);
    for (const p of leftovers) try { process.kill(p, 'SIGKILL'); } catch {}
    if (this.proc.exitCode !== null) return;
    this.proc.kill('SIGTERM');
    await new Promise((r) => {
      const t = setTimeout(() => { this.proc.kill('SIGKILL'); r(); }, 3000);
      this.proc.once('exit', () => { clearTimeout(t); r(); });
    });
  }
}

// Starts WebKitWebDriver and a session on `binary` (default: MiniBrowser).
// How long the driver may take to answer a new-session request: a few seconds as a
// rule. A browser that never completes the handshake (one that ran its main loop before
// it allowed automation dropped the request, and the driver waited for good) fails the
// test with the driver's last output, instead of holding it until the time limit.
const SESSION_ANSWER_MS = 60000;

export async function startSession({ binary = MINIBROWSER, args = ['--automation'], env, cwd } = {}) {
  const port = await freePort();
  const proc = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', 'ignore', process.env.PENROOK_DRIVER_LOG ? 'inherit' : 'pipe'],
    env: { ...process.env, ...env },
    cwd,
  });
  // The driver's last words, for the report of a session it never answered.
  let driverLog = '';
  if (proc.stderr) proc.stderr.on('data', (chunk) => { driverLog = (driverLog + chunk).slice(-4000); });
  const driver = new Driver(proc, port);
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; i++) {
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) break;
    } catch {}
    if (i > 100) { await driver.stop(); throw new Error('WebKitWebDriver did not start'); }
    await sleep(100);
  }
  const caps = {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } },
    },
  };
  let json;
  try {
    const res = await fetch(`${base}/session`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(caps),
      signal: AbortSignal.timeout(SESSION_ANSWER_MS),
    });
    json = await res.json();
  } catch (e) {
    await driver.stop();
    if (e.name !== 'TimeoutError') throw e;
    throw new Error(`WebKitWebDriver gave no answer to a new session in ${SESSION_ANSWER_MS / 1000} s `
      + `(the browser never completed the automation handshake). Driver's last output:\n${driverLog || '(none)'}`);
  }
  if (!json.value || !json.value.sessionId) {
    await driver.stop();
    throw new Error(`session not created: ${JSON.stringify(json)}`);
  }
  return new Session(base, json.value.sessionId, driver);
}
