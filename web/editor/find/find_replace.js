// The find and replace dialog (#fr-dialog). Both halves look through one scope
// (find_scope.js): the details bar's fields and the body. Find Next and Find Previous
// search the text as the page shows it and mark the match where it is while the
// keyboard focus stays in the dialog, so that no key meant for the dialog ever edits
// the document or the bar (find_steps.js); Escape takes the focus to the match.
// Replace and Replace All edit the fields' values and the body's Markdown source, from
// a place of their own (replace_steps.js).
//
// The page makes one find and replace for its editor (createFindReplace) and wires it
// once; its functions are the dialog's whole interface.
import { editor } from '../state/document_state.js';
import { wireFieldUndo } from '../view/field_undo.js';
import { createDialogPlace } from './find_dialog_place.js';
import { clearShownMatch } from './find_marks.js';
import { createLiveFind } from './find_live.js';
import { wireFindKeys } from './find_dialog_keys.js';
import {
  frEl, frOptions, frSetStatus,
} from './find_fields.js';
import {
  currentMatch, findInDocument, findStep, focusMatch, showTypedQuery,
} from './find_steps.js';
import {
  frTolerantRegex, markChangedByReplace, replaceAll, replaceOne, restartReplace,
} from './replace_steps.js';

export function createFindReplace() {
  // Where the next Replace starts looking (`scope`, `index`), and the match that the
  // last Find Next or Find Previous showed, so that the next one moves on from it: its
  // scope, its offsets in the scope's shown text, and its field or, in the body, its
  // DOM range. Null before the first search of a query. `live` is the search that runs
  // as the query is typed.
  const state = { scope: 'name', index: 0, current: null };
  state.live = createLiveFind(() => showTypedQuery(state));
  const { frPlaceDialog, wireDialogDrag } = createDialogPlace();

  // A new query or options, or the dialog opened: every search starts afresh.
  const restart = () => {
    restartReplace(state);
    state.current = null;
    clearShownMatch();
  };

  const find = {
    state,
    frEl,
    frSetStatus,
    frOptions,
    frPlaceDialog,
    frTolerantRegex,
    markChangedByReplace,
    findStep: (backwards) => findStep(state, backwards),
    frFindNext: () => { findStep(state, false); },
    frFindPrevious: () => { findStep(state, true); },
    frReplaceOne: () => replaceOne(state),
    frReplaceAll: () => replaceAll(state),
    frCurrentMatch: () => currentMatch(state),
    // Where the next Replace starts looking.
    frReplaceFrom: () => ({ scope: state.scope, index: state.index }),
    windowFindDoc: (query) => findInDocument(state, query),

    openFindReplace(replaceMode) {
      const dialog = frEl('fr-dialog');
      dialog.hidden = false;
      dialog.classList.toggle('replace-mode', !!replaceMode);
      frPlaceDialog();
      for (const [id, on] of [['fr-tab-find', !replaceMode], ['fr-tab-replace', !!replaceMode]]) {
        frEl(id).classList.toggle('active', on);
        frEl(id).setAttribute('aria-pressed', String(on));
      }
      frSetStatus('');
      restart();

      const findField = frEl('fr-find');
      const selection = window.getSelection ? String(window.getSelection() || '') : '';
      if (selection && selection.length < 100 && !findField.value.trim()) {
        findField.value = selection;
      }
      findField.focus();
      findField.select();
    },

    // Closing takes the focus to where the shown match is, selected there; without one,
    // back to the editor.
    closeFindReplace() {
      const dialog = frEl('fr-dialog');
      const wasOpen = !dialog.hidden;
      dialog.hidden = true;
      const match = state.current;
      clearShownMatch();
      if (wasOpen && match) focusMatch(match);
      else editor.focus();
    },

    wireFindReplace() {
      wireDialogDrag(frEl('fr-dialog'));
      frEl('fr-tab-find').addEventListener('click', () => find.openFindReplace(false));
      frEl('fr-tab-replace').addEventListener('click', () => find.openFindReplace(true));
      frEl('fr-close').addEventListener('click', find.closeFindReplace);
      frEl('fr-next').addEventListener('click', find.frFindNext);
      frEl('fr-previous').addEventListener('click', find.frFindPrevious);
      frEl('fr-replace-one').addEventListener('click', find.frReplaceOne);
      frEl('fr-replace-all').addEventListener('click', find.frReplaceAll);

      // A new query or new options start every search afresh, and the matches show
      // once the typing pauses.
      const onQueryChange = () => {
        restart();
        frSetStatus('');
        state.live.findAsTyped();
      };
      frEl('fr-find').addEventListener('input', onQueryChange);
      for (const id of ['fr-match-case', 'fr-whole-word', 'fr-regex']) frEl(id).addEventListener('change', onQueryChange);

      // The dialog's fields undo their typing as the bar's do.
      wireFieldUndo(frEl('fr-find'));
      wireFieldUndo(frEl('fr-replace'));
      wireFindKeys(find);
    },
  };
  return find;
}
