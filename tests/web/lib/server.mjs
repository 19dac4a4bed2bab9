// Serves web/ (and the generated build record) on loopback for page tests. A page
// requested with ?fake=<url-encoded JSON> gets the fake bridge injected before its
// first script, configured by that JSON. The fake bridge hands the commands of the
// skill rules to POST /core, answered by the core itself (rules_core.mjs).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startRulesCore } from './rules_core.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
export const ROOT = process.env.PENROOK_ROOT || join(here, '..', '..', '..');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
};

// buildInfo: true serves the build record of this release, false serves none, and an
// object is served as the record itself.
export async function startServer({ buildInfo = true } = {}) {
  const record = buildInfo === true ? { version: '0.0.1', date: '2026-07-09', commit: '0123456789ab' } : buildInfo;
  const fakeBridge = await readFile(join(here, 'fake-bridge.js'), 'utf8');
  const core = startRulesCore();
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://localhost');
    if (req.method === 'POST' && url.pathname === '/core') {
      const chunks = [];
      for await (const chunk of req) chunks.push(chunk);
      const { command, args } = JSON.parse(Buffer.concat(chunks).toString('utf8'));
      const answer = await core.run(command, args);
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify(answer));
      return;
    }
    let path = decodeURIComponent(url.pathname);
    if (path === '/') path = '/index.html';
    try {
      let body;
      if (path === '/build-info.js') {
        if (!buildInfo) throw new Error('absent');
        body = `window.__BUILD__ = ${JSON.stringify(record)};\n`;
      } else if (path.startsWith('/fixtures/')) {
        body = await readFile(join(here, '..', normalize(path)));
      } else {
        body = await readFile(join(ROOT, 'web', normalize(path)));
      }
      if (extname(path) === '.html' && url.searchParams.has('fake')) {
        const config = url.searchParams.get('fake');
        const inject = `<script>window.__fakeConfig = ${config};</script><script>${fakeBridge}</script>`;
        const html = body.toString('utf8');
        const at = html.search(/<script/i);
        body = at < 0 ? html + inject : html.slice(0, at) + inject + html.slice(at);
      }
      res.writeHead(200, { 'content-type': TYPES[extname(path)] || 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  return {
    url: (page, fake) =>
      `http://127.0.0.1:${port}/${page}` +
      (fake === undefined ? '' : `?fake=${encodeURIComponent(JSON.stringify(fake))}`),
    close: () => new Promise((r) => server.close(r)).then(() => core.stop()),
  };
}
