// What Find and Replace look through, one scope for both: the details bar's name and
// description while the bar is shown, then the document's body. Find reads the body as
// the page shows it (the text of the visible tab); Replace edits the body's Markdown
// source (replace_steps.js). The fields are plain text in both.
import { t } from '../../shared/i18n.js';

const METACHARACTERS = '.*+?^${}()|[]\\';
// A letter, a combining mark, a digit or an underscore: what a whole word may not touch.
const WORD = '[\\p{L}\\p{M}\\p{N}_]';

// The pattern of a query: each character literal, without regard to case unless
// `matchCase`, and, with `wholeWord`, with no word character right before or after.
// `tolerant` lets every character be preceded by one backslash, as the editor escapes
// characters in the Markdown it writes; a neighbour behind such a backslash still
// counts as touching the word. The query is taken by code points, so a character
// outside the basic plane stays whole. With `regex` the query is a JavaScript regular
// expression, taken as written (the source is searched as it stands); an invalid one
// throws a SyntaxError, which patternError reports.
export function queryPattern(query, { matchCase = false, wholeWord = false, tolerant = false, regex = false } = {}) {
  const slash = tolerant && !regex ? '\\\\?' : '';
  let source = '';
  if (regex) source = query;
  else for (const c of query) source += slash + (METACHARACTERS.includes(c) ? '\\' + c : c);
  if (wholeWord) source = `(?<!${WORD}${slash})(?:${source})(?!${slash}${WORD})`;
  const flags = matchCase ? 'g' : 'gi';
  if (!regex) return new RegExp(source, flags + 'u');
  // Unicode mode first, for \p{…} and whole characters; a pattern that only the older
  // syntax accepts (such as an escaped hyphen) is taken in that.
  try {
    return new RegExp(source, flags + 'u');
  } catch (unicodeError) {
    try {
      return new RegExp(source, flags);
    } catch (_) {
      throw unicodeError;
    }
  }
}

// Why the query cannot be searched for ("Invalid regular expression: …"), or null.
export function patternError(query, options) {
  try {
    queryPattern(query, options);
    return null;
  } catch (e) {
    const reason = String((e && e.message) || e).replace(/^Invalid regular expression:\s*/i, '');
    return t('Invalid regular expression: ') + reason;
  }
}

// The replacement for one match of a regular expression (exec's result), with the
// same substitutions as String.replace: $$, $&, $1 to $99 and $<name>. A group that
// did not take part gives nothing; a reference to no group stays as written.
export function expandReplacement(match, replacement) {
  return replacement.replace(/\$(\$|&|(\d{1,2})|<([^>]*)>)/g, (whole, what, number, name) => {
    if (what === '$') return '$';
    if (what === '&') return match[0];
    if (number !== undefined) {
      let n = Number(number);
      // "$12" with fewer than 12 groups is group 1 followed by "2".
      if (n >= match.length && number.length === 2) {
        n = Number(number[0]);
        if (n > 0 && n < match.length) return (match[n] ?? '') + number[1];
        return whole;
      }
      return n > 0 && n < match.length ? match[n] ?? '' : whole;
    }
    if (!match.groups) return whole;
    return match.groups[name] ?? '';
  });
}

// Every match of `pattern` in `text`, left to right, not overlapping, as offsets.
export function matchesIn(text, pattern) {
  const found = [];
  pattern.lastIndex = 0;
  for (let m = pattern.exec(text); m; m = pattern.exec(text)) {
    if (m[0].length === 0) {
      pattern.lastIndex++;
      continue;
    }
    found.push({ start: m.index, end: m.index + m[0].length });
  }
  return found;
}

const fmBar = document.getElementById('fm-bar');
export const SCOPE_FIELDS = [
  { scope: 'name', field: document.getElementById('fm-name') },
  { scope: 'description', field: document.getElementById('fm-desc') },
];

// The bar's fields that are in scope: both while the bar is shown, none while hidden.
export function scopeFields() {
  return fmBar.style.display === 'none' ? [] : SCOPE_FIELDS;
}

// Where the body's text is on screen: the rich tab, the Markdown tab's source, or its
// preview, whichever is shown.
const BODY_VIEWS = [
  '#editor .toastui-editor-ww-container .ProseMirror',
  '#editor .toastui-editor-md-container .toastui-editor .ProseMirror',
  '#editor .toastui-editor-md-preview .toastui-editor-contents',
];

export function visibleBody() {
  for (const selector of BODY_VIEWS) {
    const el = document.querySelector(selector);
    if (el && el.getClientRects().length > 0) return el;
  }
  return null;
}

const BLOCKS = new Set(['P', 'DIV', 'LI', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'PRE', 'BLOCKQUOTE',
  'TD', 'TH', 'TR', 'TABLE', 'UL', 'OL', 'HR']);

// The body's shown text as one string, with a line break wherever a block starts or a
// line is broken, so that no match runs from one block into the next; and where each
// text node's characters lie in that string.
export function bodyText(root) {
  let text = '';
  const pieces = [];
  if (!root) return { text, pieces };
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.nodeType === Node.TEXT_NODE) {
      if (!node.data) continue;
      pieces.push({ node, start: text.length });
      text += node.data;
    } else if ((BLOCKS.has(node.tagName) || node.tagName === 'BR') && text && !text.endsWith('\n')) {
      text += '\n';
    }
  }
  return { text, pieces };
}

// The DOM range of the characters start..end of bodyText's string.
export function bodyRange({ pieces }, start, end) {
  const at = (offset, isEnd) => {
    let lo = 0;
    let hi = pieces.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (pieces[mid].start < offset || (!isEnd && pieces[mid].start === offset)) lo = mid;
      else hi = mid - 1;
    }
    const piece = pieces[lo];
    return [piece.node, Math.min(offset - piece.start, piece.node.data.length)];
  };
  const range = document.createRange();
  range.setStart(...at(start, false));
  range.setEnd(...at(end, true));
  return range;
}

// Every match in the scope, in the order the user reads them: the name, the
// description, then the body. Each has its scope, its offsets in that scope's text
// and, in the body, its DOM range.
export function findAll(query, options) {
  if (!query) return [];
  const pattern = queryPattern(query, options);
  const all = [];
  for (const { scope, field } of scopeFields()) {
    for (const m of matchesIn(field.value, pattern)) all.push({ scope, field, ...m });
  }
  const body = bodyText(visibleBody());
  for (const m of matchesIn(body.text, pattern)) {
    all.push({ scope: 'body', ...m, range: bodyRange(body, m.start, m.end) });
  }
  return all;
}

const SCOPE_ORDER = ['name', 'description', 'body'];

// Orders two places in the scope (a scope and an offset in it).
export function comparePlaces(a, b) {
  return SCOPE_ORDER.indexOf(a.scope) - SCOPE_ORDER.indexOf(b.scope) || a.start - b.start;
}
