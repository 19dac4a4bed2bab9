// What Replace edits: the bar's fields in scope and the body's Markdown source, each
// with the pattern it is searched with, and how a new text is put back.
import { editor } from '../state/document_state.js';
import { setDocumentMarkdown } from '../state/source_keeping.js';
import { queryPattern, scopeFields } from './find_scope.js';

// A replacement in a field is an edit of its value, as if typed: the bar, the checks
// and the document's state hear of it through the field's input event.
function setFieldValue(field, value) {
  field.value = value;
  field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertReplacementText' }));
}

// The texts that Replace edits, in reading order, each with its pattern. The editor
// escapes characters in the Markdown it writes, so the body's pattern is tolerant of
// a backslash before every character (a regular expression is taken as written).
export function replaceScopes(query, options) {
  const fieldPattern = queryPattern(query, options);
  const scopes = scopeFields().map(({ scope, field }) => ({
    scope, field, text: field.value, pattern: fieldPattern,
  }));
  scopes.push({ scope: 'body', text: editor.getMarkdown(), pattern: queryPattern(query, { ...options, tolerant: true }) });
  return scopes;
}

export function putText(target, text) {
  if (target.field) setFieldValue(target.field, text);
  else setDocumentMarkdown(text);
}

// The first match of `pattern` in `text` from `offset` that is not empty.
function matchFrom(pattern, text, offset) {
  pattern.lastIndex = offset;
  for (let m = pattern.exec(text); m; m = pattern.exec(text)) {
    if (m[0]) return m;
    pattern.lastIndex++;
  }
  return null;
}

// The next match from the cursor (a scope and an offset in it): on in its scope, then
// through the later scopes, then from the top of the scope down to the cursor's scope
// again.
export function nextReplaceMatch(scopes, scope, index) {
  let from = scopes.findIndex((t) => t.scope === scope);
  let offset = index;
  if (from < 0) {
    from = 0;
    offset = 0;
  }
  for (let k = 0; k <= scopes.length; k++) {
    const target = scopes[(from + k) % scopes.length];
    const match = matchFrom(target.pattern, target.text, k === 0 ? Math.min(offset, target.text.length) : 0);
    if (match) return { target, match };
  }
  return null;
}

// The captures of a match as String.replace hands them to its function, as exec's
// result: the whole match, the groups, and the named groups.
export function replaceArguments(args) {
  const named = typeof args[args.length - 1] === 'object' ? args[args.length - 1] : undefined;
  const captures = args.slice(0, args.length - (named ? 3 : 2));
  captures.groups = named;
  return captures;
}
