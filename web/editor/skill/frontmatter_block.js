// The whole frontmatter block as YAML text, for the keys that the bar's two fields do
// not show: the note "+ N more keys preserved" opens it under the fields. The text is
// checked as the user types, with the skill checks' own messages, and applied when the
// user leaves it or presses Ctrl+Enter; the name and description fields then follow.
// A block left untouched is written back byte for byte; an edited one keeps the bytes
// and line breaks of every line the user did not change.
import { setDirty } from '../state/document_state.js';
import { updateTitle } from '../view/editor_view.js';
import { wireFieldUndo } from '../view/field_undo.js';
import {
  fmComposedBlock, fmRead, fmSetBlock, onFmBlockChange, setFmPendingBlock, updateFmNote,
} from '../frontmatter/frontmatter.js';
import { readFrontmatter } from '../frontmatter/frontmatter_read.js';
import { frontmatterProblems, problemItem, scheduleSkillChecks } from './skill_checks.js';
import { t } from '../../shared/i18n.js';

// Shown (and not applied) when the typed text would close the block early.
export const BLOCK_MARKER_TEXT = t('A line that begins with \u201C---\u201D would end the frontmatter there; indent it or remove it.');
const MAX_ROWS = 16;

const fmNote = document.getElementById('fm-note');
const view = document.getElementById('fm-block');
const text = document.getElementById('fm-block-text');
const problemList = document.getElementById('fm-block-problems');
const doneButton = document.getElementById('fm-block-done');

export function fmBlockOpen() {
  return !view.hidden;
}

// The lines of `content` with the line break that ends each ('' for the last).
function linesOf(content) {
  const lines = [];
  let at = 0;
  for (const m of content.matchAll(/\r?\n/g)) {
    lines.push({ text: content.slice(at, m.index), end: m[0] });
    at = m.index + m[0].length;
  }
  lines.push({ text: content.slice(at), end: '' });
  return lines;
}

/// The block content for `typed` (the text as the field holds it, LF line breaks)
/// made from `content`: the unchanged lines at the start and at the end keep their own
/// bytes and line breaks; the lines between take `eol`.
export function fmRestoreLineBreaks(content, typed, eol) {
  const before = linesOf(content);
  const after = typed.split('\n');
  let head = 0;
  while (head < before.length && head < after.length && before[head].text === after[head]) head++;
  let tail = 0;
  while (tail < before.length - head && tail < after.length - head
    && before[before.length - 1 - tail].text === after[after.length - 1 - tail]) tail++;
  const lines = [
    ...before.slice(0, head),
    ...after.slice(head, after.length - tail).map((t) => ({ text: t, end: eol })),
    ...before.slice(before.length - tail),
  ];
  // The content's last line ends without a break; one that is no longer last takes
  // the block's own, and the new last line gives up its break.
  const last = lines.length - 1;
  return lines.map((l, i) => l.text + (i === last ? '' : l.end || eol)).join('');
}

function fitRows() {
  text.rows = Math.min(MAX_ROWS, Math.max(3, text.value.split('\n').length));
}

// The frontmatter block's view for the page's document: the block its text was made
// from, the text shown then, the field's undo history and the checks in flight; made
// once by the page.
export function createFrontmatterBlock() {
  // The block that the text was made from (readFrontmatter of it alone) and the text
  // as shown then: typing that returns to it applies nothing.
  let base = null;
  let shown = '';
  // The field's own undo history (field_undo.js).
  let textHistory = null;

  // The promise of the block that `typed` makes, or of null when the text cannot stand
  // between the markers (a line of its own would close the block before its end).
  async function blockFor(typed) {
    const content = fmRestoreLineBreaks(base.content, typed, base.eol);
    const block = base.block.slice(0, base.contentAt) + content + base.block.slice(base.contentAt + base.content.length);
    return (await readFrontmatter(block + fmRead.body)).block === block ? block : null;
  }

  /// The promise of the problems of the typed text as the skill checks name them (only
  /// those of the frontmatter), or of the one that stops it from being applied.
  async function fmBlockProblems(typed = text.value) {
    const block = await blockFor(typed);
    if (block === null) return [{ rule: 'block-marker', severity: 'error', field: 'block', text: BLOCK_MARKER_TEXT }];
    return frontmatterProblems(block);
  }

  // The checks of the typed text are numbered: only the answer to the newest is shown.
  let checking = 0;

  async function showProblems() {
    const asked = ++checking;
    // Busy until the answer to the newest text is shown.
    problemList.setAttribute('aria-busy', 'true');
    let problems;
    try {
      problems = await fmBlockProblems();
    } catch (_) {
      problems = null;
    }
    if (asked !== checking) return;
    problemList.removeAttribute('aria-busy');
    if (!problems) return;
    text.toggleAttribute('aria-invalid', problems.length > 0);
    // The bar's own warning line already names a block as read that is not valid YAML.
    const untouched = text.value === shown;
    problemList.replaceChildren(...problems.filter((p) => !(untouched && p.rule === 'invalid-yaml')).map(problemItem));
  }

  // The view is busy (aria-busy) while the core composes, reads or checks its block.
  let working = 0;

  async function busy(work) {
    working += 1;
    view.setAttribute('aria-busy', 'true');
    try {
      return await work();
    } finally {
      working -= 1;
      if (!working) view.removeAttribute('aria-busy');
    }
  }

  // Takes the block as a save would write it now as what the text is compared with: the
  // block as read while the fields hold what was read, else the core's composition.
  async function rebase() {
    const composed = await fmComposedBlock();
    base = composed === fmRead.block ? fmRead : await readFrontmatter(composed);
    shown = base.content.replace(/\r\n/g, '\n');
  }

  // Shows the block as a save would write it now; text typed while the core answered
  // stays.
  function fill() {
    return busy(async () => {
      const typed = text.value;
      await rebase();
      if (text.value === typed) {
        text.value = shown;
        textHistory.reset();
      }
      fitRows();
      showProblems();
    });
  }

  /// Applies the typed text when it differs from what was shown and can stand as the
  /// block; resolves true when the block now holds it.
  function fmApplyBlockText() {
    if (!fmBlockOpen() || text.value === shown) return Promise.resolve(true);
    return busy(applyBlockText);
  }

  async function applyBlockText() {
    const typed = text.value;
    const block = await blockFor(typed);
    if (block === null) return false;
    await fmSetBlock(block);
    scheduleSkillChecks();
    // The text now is the block (unless typing went on meanwhile); the field's undo
    // history stays.
    await rebase();
    if (text.value === typed && text.value !== shown) text.value = shown;
    return true;
  }

  /// Opens or closes the view; closing applies the typed text first, and the view stays
  /// open (false) while the text cannot be applied, so that no typing is lost.
  async function fmShowBlock(show) {
    if (!show && fmBlockOpen() && !(await fmApplyBlockText())) return false;
    view.hidden = !show;
    fmNote.setAttribute('aria-expanded', String(!!show));
    if (show) await fill();
    updateFmNote();
    return true;
  }

  // Closes the view and gives the keyboard back to the note that opened it (or, when the
  // note is gone with the last other key, to the description).
  async function closeToNote() {
    if (!(await fmShowBlock(false))) {
      text.focus();
      return;
    }
    (fmNote.hidden ? document.getElementById('fm-desc') : fmNote).focus();
  }

  function wireFrontmatterBlock() {
    textHistory = wireFieldUndo(text);
    fmNote.addEventListener('click', () => {
      if (fmBlockOpen()) closeToNote();
      else {
        // Shown at once; its text follows when the core has composed the block.
        fmShowBlock(true);
        text.focus();
      }
    });
    doneButton.addEventListener('click', closeToNote);
    text.addEventListener('input', () => {
      // Typed text is an unsaved change even before it is applied.
      setDirty(true);
      updateTitle();
      fitRows();
      showProblems();
    });
    text.addEventListener('blur', () => fmApplyBlockText());
    text.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && (e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey) {
        e.preventDefault();
        fmApplyBlockText();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        closeToNote();
      }
    });
    // Anything that writes the document takes the typed text along.
    setFmPendingBlock(() => (fmBlockOpen() ? fmApplyBlockText() : true));
    onFmBlockChange((loaded) => {
      if (loaded) {
        view.hidden = true;
        fmNote.setAttribute('aria-expanded', 'false');
      } else if (fmBlockOpen() && text.value === shown) {
        fill();
      }
    });
    // The fields' edits show in the text while it has nothing of its own typed.
    for (const id of ['fm-name', 'fm-desc']) {
      document.getElementById(id).addEventListener('input', () => {
        if (fmBlockOpen() && text.value === shown && document.activeElement !== text) fill();
      });
    }
  }

  return {
    fmBlockProblems, fmApplyBlockText, fmShowBlock, wireFrontmatterBlock,
  };
}
