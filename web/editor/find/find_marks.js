// How the matches of Find are shown: every match in the body marked by a highlight,
// the current one more strongly, and a match in a field by a ring round its field.

const canHighlight = () => typeof CSS !== 'undefined' && !!CSS.highlights && typeof Highlight === 'function';

export function clearShownMatch() {
  if (canHighlight()) {
    CSS.highlights.delete('fr-match');
    CSS.highlights.delete('fr-current');
  }
  document.querySelectorAll('.fr-hit').forEach((el) => el.classList.remove('fr-hit'));
}

// Marks every match in the body and the current one more strongly; a match in a field
// rings its field and is its (unfocused) selection, ready for when the focus goes there.
export function showMatch(all, match) {
  clearShownMatch();
  if (canHighlight()) {
    const ranges = all.filter((m) => m.range).map((m) => m.range);
    if (ranges.length) CSS.highlights.set('fr-match', new Highlight(...ranges));
    if (match.range) CSS.highlights.set('fr-current', new Highlight(match.range));
  }
  if (match.field) {
    match.field.classList.add('fr-hit');
    match.field.setSelectionRange(match.start, match.end);
  } else if (match.range) {
    scrollIntoView(match.range);
  }
}

// Scrolls the pane that holds the range so that the range is in its middle, when it
// is out of sight. Only the editor's panes scroll; the page itself never does.
function scrollIntoView(range) {
  const rect = range.getBoundingClientRect();
  for (let el = range.startContainer.parentElement; el && el !== document.body; el = el.parentElement) {
    if (!/(auto|scroll)/.test(getComputedStyle(el).overflowY) || el.scrollHeight <= el.clientHeight) continue;
    const box = el.getBoundingClientRect();
    if (rect.top < box.top || rect.bottom > box.bottom) {
      el.scrollTop += rect.top - box.top - (box.height - rect.height) / 2;
    }
    return;
  }
}

// Marks every match in the body, none of them current: what the query finds as the
// user types it, before Find Next picks one.
export function showAllMatches(all) {
  clearShownMatch();
  const ranges = all.filter((m) => m.range).map((m) => m.range);
  if (canHighlight() && ranges.length) CSS.highlights.set('fr-match', new Highlight(...ranges));
}
