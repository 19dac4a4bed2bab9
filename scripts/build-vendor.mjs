#!/usr/bin/env node
// Builds the page libraries into web/vendor/ from the packages pinned in package-lock.json.
//
// The npm build of the editor leaves ProseMirror external and the editor plugins are
// CommonJS modules, so the browser builds that the pages load are bundled here as
// IIFEs that expose the same globals as the libraries' own browser builds:
// toastui.Editor (with toastui.Editor.plugin), toastui.Editor.plugin.<name>,
// toastui.Chart, tui.colorPicker, and Prism from the all-languages
// highlighter. The YAML library, which reads and rewrites a skill's frontmatter, is
// bundled the same way as the global YAML. The plugins that need the chart library or the colour picker get the
// page's global instead of a second copy, since the page loads those libraries first.
//
// Usage: node scripts/build-vendor.mjs   (after `npm ci --ignore-scripts`)
import { build } from 'esbuild';
import { copyFile, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const OUT = join(ROOT, 'web', 'vendor');

// Absolute path of a file inside an installed package (some packages export no
// package.json, so the folder is taken from node_modules directly).
function pkgFile(pkg, file) {
  return join(ROOT, 'node_modules', pkg, file);
}

// Files taken from the packages exactly as they are.
const COPIES = [
  ['@toast-ui/editor', 'dist/toastui-editor.css', 'toastui-editor.css'],
  ['@toast-ui/editor', 'dist/theme/toastui-editor-dark.css', 'toastui-editor-dark.css'],
  ['@toast-ui/editor-plugin-code-syntax-highlight', 'dist/toastui-editor-plugin-code-syntax-highlight.css',
    'toastui-editor-plugin-code-syntax-highlight.css'],
  ['@toast-ui/editor-plugin-color-syntax', 'dist/toastui-editor-plugin-color-syntax.css',
    'toastui-editor-plugin-color-syntax.css'],
  ['@toast-ui/editor-plugin-table-merged-cell', 'dist/toastui-editor-plugin-table-merged-cell.css',
    'toastui-editor-plugin-table-merged-cell.css'],
  ['@toast-ui/chart', 'dist/toastui-chart.css', 'toastui-chart.css'],
  ['tui-color-picker', 'dist/tui-color-picker.css', 'tui-color-picker.css'],
  ['github-markdown-css', 'github-markdown-light.css', 'github-markdown-light.css'],
  ['prismjs', 'themes/prism.css', 'prism.css'],
];

// Sets window.toastui.Editor.plugin[name] without disturbing what is already there.
const pluginGlobal = (name) => `
  var root = window.toastui = window.toastui || {};
  var Editor = root.Editor = root.Editor || {};
  Editor.plugin = Editor.plugin || {};
  Editor.plugin[${JSON.stringify(name)}] = mod.default || mod;`;

// Bundles: output file name and the entry script that publishes the globals.
const BUNDLES = [
  ['toastui-editor-all.js', `
    var mod = require('@toast-ui/editor');
    var E = mod.default || mod;
    var root = window.toastui = window.toastui || {};
    E.plugin = (root.Editor && root.Editor.plugin) || E.plugin || {};
    root.Editor = E;`],
  ['toastui-chart.js', `
    var mod = require('@toast-ui/chart');
    var root = window.toastui = window.toastui || {};
    root.Chart = mod.default || mod;`],
  ['tui-color-picker.js', `
    var mod = require('tui-color-picker');
    var root = window.tui = window.tui || {};
    root.colorPicker = mod.default || mod;`],
  ['toastui-editor-plugin-chart.js', `
    var mod = require('@toast-ui/editor-plugin-chart');${pluginGlobal('chart')}`],
  // This build carries Prism with every language and leaves it on window.Prism.
  ['toastui-editor-plugin-code-syntax-highlight-all.js', `
    var mod = require('@toast-ui/editor-plugin-code-syntax-highlight/dist/toastui-editor-plugin-code-syntax-highlight-all.js');${pluginGlobal('codeSyntaxHighlight')}`],
  ['toastui-editor-plugin-color-syntax.js', `
    var mod = require('@toast-ui/editor-plugin-color-syntax');${pluginGlobal('colorSyntax')}`],
  ['toastui-editor-plugin-table-merged-cell.js', `
    var mod = require('@toast-ui/editor-plugin-table-merged-cell');${pluginGlobal('tableMergedCell')}`],
  ['toastui-editor-plugin-uml.js', `
    var mod = require('@toast-ui/editor-plugin-uml');${pluginGlobal('uml')}`],
];

// Inside plugin bundles, the chart library and the colour picker are the page's
// globals, loaded by their own scripts before the plugins.
const PAGE_GLOBALS = {
  '@toast-ui/chart': 'window.toastui && window.toastui.Chart',
  'tui-color-picker': 'window.tui && window.tui.colorPicker',
};

function pageGlobals(names) {
  const filter = new RegExp(`^(${names.map((n) => n.replace(/[/.\\-]/g, '\\$&')).join('|')})$`);
  return {
    name: 'page-globals',
    setup(b) {
      b.onResolve({ filter }, (args) => ({ path: args.path, namespace: 'page-global' }));
      b.onLoad({ filter: /.*/, namespace: 'page-global' }, (args) => ({
        contents: `module.exports = ${PAGE_GLOBALS[args.path]};`,
        loader: 'js',
      }));
    },
  };
}

// Changes to the editor library's own code, each an exact piece of its text and what
// takes its place; the build fails when a piece is not found (a new release of the
// library changed it). The Markdown tab's syntax highlighting collected its marks by
// copying the growing list once per node of the parse, and added each mark as a step
// on the whole document (see vendor/markdown_marks_by_line.js), both quadratic in the
// marks: a 180 KB skill of 4,000 lines took seconds to open there, and each key spent
// its time re-marking a paragraph step by step on the whole document.
const MARKS_BY_LINE = await readFile(join(ROOT, 'scripts', 'vendor', 'markdown_marks_by_line.js'), 'utf8');
const LIBRARY_CHANGES = {
  '@toast-ui/editor/dist/toastui-editor.js': [
    ['markInfo_1 = markInfo_1.concat(getMarkForRemoving(newTr, nodes));',
      'markInfo_1.push.apply(markInfo_1, getMarkForRemoving(newTr, nodes));'],
    ['markInfo_1 = markInfo_1.concat(getMarkForAdding(node, toastMark));',
      'Array.prototype.push.apply(markInfo_1, getMarkForAdding(node, toastMark));'],
    ['function appendMarkTr(tr, schema, marks) {', `${MARKS_BY_LINE}\nfunction appendMarkTrOneByOne(tr, schema, marks) {`],
  ],
};

const libraryChanges = {
  name: 'library-changes',
  setup(b) {
    b.onLoad({ filter: /node_modules[\\/]@toast-ui[\\/]editor[\\/]dist[\\/]toastui-editor\.js$/ }, async (args) => {
      let text = await readFile(args.path, 'utf8');
      for (const [from, to] of LIBRARY_CHANGES['@toast-ui/editor/dist/toastui-editor.js']) {
        if (!text.includes(from)) throw new Error(`${args.path}: the library's text changed: ${from}`);
        text = text.split(from).join(to);
      }
      return { contents: text, loader: 'js' };
    });
  },
};

async function bundle(outName, entry) {
  // The library bundles themselves must not map their own package to the global.
  const external = Object.keys(PAGE_GLOBALS).filter((n) => !entry.includes(`require('${n}')`));
  const result = await build({
    stdin: { contents: entry, resolveDir: ROOT, sourcefile: `${outName}.entry.js`, loader: 'js' },
    bundle: true,
    format: 'iife',
    platform: 'browser',
    target: 'es2018',
    charset: 'utf8',
    minify: true,
    legalComments: 'inline',
    logLevel: 'warning',
    write: false,
    plugins: [libraryChanges, ...(external.length ? [pageGlobals(external)] : [])],
  });
  await writeFile(join(OUT, outName), result.outputFiles[0].contents);
}

async function main() {
  await rm(OUT, { recursive: true, force: true });
  await mkdir(OUT, { recursive: true });
  for (const [pkg, file, outName] of COPIES) {
    await copyFile(pkgFile(pkg, file), join(OUT, outName));
  }
  for (const [outName, entry] of BUNDLES) {
    await bundle(outName, entry);
  }
  // A guard against an output that esbuild wrote but that exposes nothing.
  for (const [outName] of BUNDLES) {
    const text = await readFile(join(OUT, outName), 'utf8');
    if (text.length < 1000) throw new Error(`${outName}: bundle is unexpectedly small`);
  }
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
