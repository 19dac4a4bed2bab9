// The pages' texts in the user's language. The native side injects, before any script
// runs, the translations of every page text for the language of the program
// (window.__penrookStrings: the language, the catalogue's plural rule, the texts and the
// plural texts); the English source texts are the keys, so a page without the table
// (plain English, or a page loaded without the bridge) shows its own texts unchanged.
// `t`, `tc` and `tn` mark the texts for xgettext as `_`, `C_` and `ngettext` do in C++.

const table = (typeof window !== 'undefined' && window.__penrookStrings) || null;
const strings = (table && table.strings) || {};
const plurals = (table && table.plurals) || {};
const formsOf = new Map();

/// The language of the texts shown, as a BCP 47 tag ("zh-CN"); "en" without a table.
export const language = (table && table.lang) || 'en';

/// The text in the user's language.
export function t(text) {
  return Object.prototype.hasOwnProperty.call(strings, text) ? strings[text] : text;
}

/// The text said in `context` (a word that needs it to be translated right).
export function tc(context, text) {
  const key = `${context}\u0004${text}`;
  return Object.prototype.hasOwnProperty.call(strings, key) ? strings[key] : text;
}

/// The form of a text about `n` things: `one` or `many` in English, the catalogue's
/// form for `n` otherwise. The caller puts the number in.
export function tn(one, many, n) {
  const key = `${one}\u0000${many}`;
  if (!plurals[key]) return n === 1 ? one : many;
  if (!formsOf.has(key)) {
    // [count, form] samples from the native side: each count shows where its form goes.
    const forms = [];
    for (const [count, form] of plurals[key]) forms[pluralIndex(count)] = form;
    formsOf.set(key, forms);
  }
  const forms = formsOf.get(key);
  return forms[pluralIndex(n)] ?? forms.find((f) => f !== undefined) ?? many;
}

/// Marks a text for the catalogue where it is defined; it is translated where shown.
export const N_ = (text) => text;

/// `text` with each {name} replaced by values[name].
export function fill(text, values) {
  return text.replace(/\{([a-z_]+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole));
}

/// A count with the digit grouping of the user's language.
export function formatCount(n) {
  return Number(n).toLocaleString(language);
}

/// A count where the English page writes its digits plainly ("1475 words"): grouped as
/// the user's language groups them when the page is translated.
export function countText(n) {
  return table ? formatCount(n) : String(n);
}

/// A time of day in the user's language.
export function formatTime(date, options = { hour: '2-digit', minute: '2-digit' }) {
  return date.toLocaleTimeString(language, options);
}

// ---- The catalogue's plural rule, a C expression in n -----------------------------

let rule = null;
function pluralIndex(n) {
  if (!rule) rule = parsePlural((table && table.plural) || 'n != 1');
  return Number(rule(Math.abs(Math.trunc(n))));
}

// A small parser for the expressions gettext allows: ?:, ||, &&, comparisons,
// + - * / %, !, parentheses, n and numbers (no eval: the pages' policy forbids it).
function parsePlural(source) {
  const tokens = source.match(/\d+|n|[()?:!]|&&|\|\||[=!<>]=|[<>+\-*/%]/g) || ['0'];
  let at = 0;
  const peek = () => tokens[at];
  const next = () => tokens[at++];
  const binary = [
    ['||'], ['&&'], ['==', '!='], ['<', '>', '<=', '>='], ['+', '-'], ['*', '/', '%'],
  ];
  const apply = (op, a, b) => ({
    '||': a || b, '&&': a && b, '==': a === b, '!=': a !== b, '<': a < b, '>': a > b,
    '<=': a <= b, '>=': a >= b, '+': a + b, '-': a - b, '*': a * b,
    '/': b ? Math.trunc(a / b) : 0, '%': b ? a % b : 0,
  })[op];
  const num = (v) => (typeof v === 'boolean' ? Number(v) : v);
  function unary() {
    const token = next();
    if (token === '!') { const v = unary(); return (n) => Number(!v(n)); }
    if (token === '(') { const v = ternary(); next(); return v; }
    if (token === 'n') return (n) => n;
    const value = Number(token) || 0;
    return () => value;
  }
  function level(depth) {
    if (depth === binary.length) return unary();
    let left = level(depth + 1);
    while (binary[depth].includes(peek())) {
      const op = next();
      const l = left;
      const r = level(depth + 1);
      left = (n) => num(apply(op, num(l(n)), num(r(n))));
    }
    return left;
  }
  function ternary() {
    const test = level(0);
    if (peek() !== '?') return test;
    next();
    const yes = ternary();
    next();
    const no = ternary();
    return (n) => (test(n) ? yes(n) : no(n));
  }
  return ternary();
}

// ---- The static texts of a page ------------------------------------------------------

const ATTRIBUTES = ['title', 'placeholder', 'aria-label', 'alt'];
const SKIPPED = new Set(['SCRIPT', 'STYLE', 'CODE']);
const words = (text) => text.replace(/\s+/g, ' ').trim();

/// Translates the texts and the titled attributes written in the page's HTML below
/// `root` (what scripts put in later they translate themselves). Elements marked
/// translate="no" keep theirs.
export function translatePage(root = document) {
  if (!table) return;
  if (root === document) {
    document.documentElement.lang = language;
    document.title = t(words(document.title));
  }
  const start = root === document ? document.body : root;
  if (!start) return;
  const walk = (element) => {
    if (SKIPPED.has(element.tagName) || element.getAttribute('translate') === 'no') return;
    for (const name of ATTRIBUTES) {
      const value = element.getAttribute(name);
      if (value) {
        const key = words(value);
        const shown = t(key);
        if (shown !== key) element.setAttribute(name, shown);
      }
    }
    for (const child of element.childNodes) {
      if (child.nodeType === Node.ELEMENT_NODE) walk(child);
      else if (child.nodeType === Node.TEXT_NODE) {
        const key = words(child.nodeValue);
        if (!key) continue;
        const shown = t(key);
        if (shown !== key) {
          const [lead] = child.nodeValue.match(/^\s*/);
          const [trail] = child.nodeValue.match(/\s*$/);
          child.nodeValue = lead + shown + trail;
        }
      }
    }
  };
  walk(start);
}

// Every page's scripts import this module before any of them runs (module scripts run
// once the HTML is parsed), so the page's own texts are translated before scripts add
// theirs.
if (typeof document !== 'undefined') translatePage(document);
