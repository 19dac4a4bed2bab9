// Replace and Replace All: they edit the fields' values and the body's Markdown
// source, from a place of their own in `find` (find_replace.js): a scope ('name',
// 'description' or 'body') and an offset into its text (the body's Markdown source).
import { setDirty } from '../state/document_state.js';
import { updateTitle, updateWordCount } from '../view/editor_view.js';
import {
  expandReplacement, findAll, matchesIn, queryPattern,
} from './find_scope.js';
import { beginGroupedEdit } from '../view/document_undo.js';
import { clearShownMatch, showMatch } from './find_marks.js';
import {
  nextReplaceMatch, putText, replaceArguments, replaceScopes,
} from './replace_targets.js';
import {
  frEl, frOptions, frSetStatus, queryUsable,
} from './find_fields.js';
import { t, tn, fill, countText } from '../../shared/i18n.js';

// The editor escapes characters in the Markdown it writes (an underscore comes out as
// "\_"), so in the body's source every character of the query may be preceded by a
// backslash. The fields hold plain text and are searched with the plain pattern.
export function frTolerantRegex(query, options = {}) {
  return queryPattern(query, { ...options, tolerant: true });
}

export function markChangedByReplace() {
  setDirty(true);
  updateTitle();
  updateWordCount();
}

export function restartReplace(find) {
  find.scope = 'name';
  find.index = 0;
}

export function replaceOne(find) {
  // The replacement's own status stands; the marks of the query as typed would be stale.
  find.live.cancel();
  const query = frEl('fr-find').value;
  if (!query || !queryUsable(query)) return;
  const { regex } = frOptions();
  const found = nextReplaceMatch(replaceScopes(query, frOptions()), find.scope, find.index);
  if (!found) {
    frSetStatus(t('No matches'));
    return;
  }
  const { target, match } = found;
  // Plain concatenation: the replacement is literal text, "$&" and all, unless the
  // query is a regular expression, whose groups it may then name.
  const replacement = regex ? expandReplacement(match, frEl('fr-replace').value) : frEl('fr-replace').value;
  const text = target.text.slice(0, match.index) + replacement + target.text.slice(match.index + match[0].length);
  putText(target, text);
  find.scope = target.scope;
  find.index = match.index + replacement.length;
  markChangedByReplace();
  frSetStatus('');
  try {
    if (!regex) showReplaced(find, target, text, match.index, replacement || query);
    else clearShownMatch();
  } catch (_) {
    // Showing the occurrence is a courtesy; the replacement is done.
  }
}

// Shows what now stands where the match was: in a field at the same offset; in the
// body the same occurrence, counted, of the text as the page shows it. Find goes on
// from there.
function showReplaced(find, target, text, index, shown) {
  const options = { matchCase: false, wholeWord: false };
  const all = findAll(shown, options).filter((m) => m.scope === target.scope);
  let match;
  if (target.field) {
    match = all.find((m) => m.start >= index);
  } else {
    const before = matchesIn(text.slice(0, index), frTolerantRegex(shown, options)).length;
    match = all[Math.min(before, all.length - 1)];
  }
  find.current = match || null;
  if (match) showMatch([match], match);
  else clearShownMatch();
}

export function replaceAll(find) {
  find.live.cancel();
  const query = frEl('fr-find').value;
  if (!query || !queryUsable(query)) return;
  const replacement = frEl('fr-replace').value;
  const { regex } = frOptions();
  const edits = [];
  let count = 0;
  for (const target of replaceScopes(query, frOptions())) {
    const n = matchesIn(target.text, target.pattern).length;
    if (!n) continue;
    count += n;
    edits.push([target, target.text.replace(target.pattern, (...args) => {
      // Empty matches are not counted, so they are left as they are.
      if (args[0] === '') return '';
      return regex ? expandReplacement(replaceArguments(args), replacement) : replacement;
    })]);
  }
  if (count === 0) {
    frSetStatus(t('No matches'));
    return;
  }
  // One step of undo for all of it, in the body and the fields alike.
  const group = beginGroupedEdit();
  for (const [target, text] of edits) putText(target, text);
  group.finish({
    fields: edits.filter(([target]) => target.field).map(([target]) => target.field),
    body: edits.some(([target]) => !target.field),
  });
  restartReplace(find);
  find.current = null;
  clearShownMatch();
  markChangedByReplace();
  frSetStatus(fill(tn('Replaced {count} match', 'Replaced {count} matches', count), { count: countText(count) }));
}
