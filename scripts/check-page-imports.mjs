#!/usr/bin/env node
// Checks that the pages' modules import only from the rooms they may use, as drawn
// in docs/ARCHITECTURE.md, and that each page loads only its own scripts.
// Usage: node scripts/check-page-imports.mjs [web folder]; prints each fault, exits 1
// if there is any.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// The editor page's rooms, each above those after it; find/ and export/ stand beside
// the chain and use its lower rooms.
const editorChain = ['editor/skill', 'editor/document', 'editor/frontmatter', 'editor/view',
  'editor/keys', 'editor/state'];
const below = (room) => editorChain.slice(editorChain.indexOf(room) + 1);

// The rooms each room may import from besides itself. shared/ is under every page.
export const roomUses = {
  'about.js': ['shared'],
  'splashscreen.js': ['shared'],
  'settings.js': ['settings', 'shared'],
  settings: ['shared'],
  'editor/main.js': [...editorChain, 'editor/find', 'editor/export', 'shared'],
  ...Object.fromEntries(editorChain.map((room) => [room, [...below(room), 'shared']])),
  'editor/find': [...below('editor/frontmatter'), 'shared'],
  'editor/export': [...below('editor/frontmatter'), 'shared'],
  shared: [],
};

// The scripts each page may load: its own page script and rooms, and the libraries.
export const pageLoads = {
  'index.html': ['editor/main.js', 'editor/view', 'vendor'],
  'settings.html': ['settings.js'],
  'about.html': ['about.js', 'build-info.js'],
  'splashscreen.html': ['splashscreen.js'],
};

// The room of a file given by its path below web/: a page script at the top, the
// editor's wiring module, a folder of the editor, or a top folder.
export function roomOf(file) {
  const parts = file.split('/');
  if (parts.length === 1) return parts[0];
  if (parts[0] === 'editor') return parts.length === 2 ? file : `editor/${parts[1]}`;
  return parts[0];
}

const staticImport = /^[ \t]*(?:import|export)\s[^'"`;()]*?\bfrom\s*(['"])([^'"\n]+)\1/gm;
const bareImport = /^[ \t]*import\s*(['"])([^'"\n]+)\1/gm;
const dynamicImport = /\bimport\s*\(\s*(?:(['"])([^'"\n]+)\1)?/g;

// The specifiers a module imports; null for an import of a computed name.
export function importsOf(text) {
  const found = [];
  for (const re of [staticImport, bareImport, dynamicImport]) {
    for (const m of text.matchAll(re)) found.push(m[2] ?? null);
  }
  return found;
}

// The faults of the modules `files` ({ path below web/: text }); `exists` says whether
// a path below web/ is there.
export function importProblems(files, exists = (p) => p in files) {
  const problems = [];
  for (const [file, text] of Object.entries(files)) {
    const room = roomOf(file);
    const uses = roomUses[room];
    const fault = (spec, why) => problems.push(`${file}: import ${spec === null ? '(computed)' : `'${spec}'`}: ${why}`);
    if (!uses) {
      problems.push(`${file}: the room ${room} is not in the table of page rooms`);
      continue;
    }
    for (const spec of importsOf(text)) {
      if (spec === null) {
        fault(spec, 'a computed name cannot be checked');
        continue;
      }
      if (!spec.startsWith('./') && !spec.startsWith('../')) {
        fault(spec, 'pages import only their own files, by a relative path');
        continue;
      }
      const target = path.posix.normalize(path.posix.join(path.posix.dirname(file), spec));
      if (target.startsWith('../')) {
        fault(spec, 'runs outside web/');
        continue;
      }
      if (!exists(target)) {
        fault(spec, `${target} does not exist`);
        continue;
      }
      const targetRoom = roomOf(target);
      if (targetRoom !== room && !uses.includes(targetRoom)) {
        fault(spec, `${room} may not use ${targetRoom}`);
      }
    }
  }
  return problems;
}

// The faults of the pages' script elements ({ page name: HTML }).
export function pageProblems(pages, exists) {
  const problems = [];
  for (const [page, html] of Object.entries(pages)) {
    const allowed = pageLoads[page];
    if (!allowed) {
      problems.push(`${page}: the page is not in the table of pages`);
      continue;
    }
    for (const m of html.matchAll(/<script\b[^>]*?\bsrc\s*=\s*(['"])([^'"]+)\1/g)) {
      const src = path.posix.normalize(m[2]);
      const top = src.startsWith('vendor/') ? 'vendor' : roomOf(src);
      if (src.startsWith('../') || src.includes(':') || !allowed.includes(top)) {
        problems.push(`${page}: script '${m[2]}': the page may not load it`);
      } else if (top !== 'vendor' && src !== 'build-info.js' && !exists(src)) {
        problems.push(`${page}: script '${m[2]}': ${src} does not exist`);
      }
    }
  }
  return problems;
}

function walk(dir, base = '') {
  const out = [];
  for (const e of readdirSync(dir, { withFileTypes: true })) {
    const rel = base ? `${base}/${e.name}` : e.name;
    if (e.isDirectory()) {
      if (rel !== 'vendor' && rel !== 'node_modules') out.push(...walk(path.join(dir, e.name), rel));
    } else {
      out.push(rel);
    }
  }
  return out;
}

// Every fault of the web folder `web`.
export function checkWebFolder(web) {
  const names = walk(web);
  const read = (ext) => Object.fromEntries(names.filter((n) => n.endsWith(ext))
    .map((n) => [n, readFileSync(path.join(web, n), 'utf8')]));
  const exists = (p) => existsSync(path.join(web, p));
  const pages = Object.fromEntries(Object.entries(read('.html')).filter(([n]) => !n.includes('/')));
  return [...importProblems(read('.js'), exists), ...pageProblems(pages, exists)];
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const web = process.argv[2] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'web');
  const problems = checkWebFolder(web);
  for (const p of problems) console.error(p);
  process.exit(problems.length ? 1 : 0);
}
