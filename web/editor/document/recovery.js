// Unsaved text survives a crash. About two seconds after the typing pauses, the whole
// document as Save would write it goes to the native recovery store (a private folder,
// one copy per running PenRook); the copy goes when the document is saved, discarded
// or closed cleanly. At start-up the copies that a crashed or killed PenRook left are
// offered, newest first: "Recover unsaved changes to “/whole/path” from <time>?", with a
// remark when the file changed since. Recover opens the text as an edited document bound
// to its file (untitled when the file is gone); a save may replace only the version the
// copy was based on (the native part names no version for a copy without one), so the
// first save over a file that changed, or appeared, asks first. Discard removes the copy. A copy that cannot be written is said once; editing goes on.
import { hasBridge, invoke } from '../../shared/bridge_client.js';
import {
  currentPath, dirty, onDirtyChange, setCurrentPath, setDirty, setLoaded,
} from '../state/document_state.js';
import { watchDocument } from './disk_changes.js';
import { startDocument } from './document.js';
import { updateTitle, updateWordCount } from '../view/editor_view.js';
import { composeContent, fmLoad } from '../frontmatter/frontmatter.js';
import { bodyOnly, readFrontmatter } from '../frontmatter/frontmatter_read.js';
import { errorText, showMessage } from '../view/message_bar.js';
import { askQuestion } from '../view/question.js';
import { t, fill, language } from '../../shared/i18n.js';

const PAUSE_MS = 2000;

function when(seconds) {
  const date = new Date(seconds * 1000);
  return date.toLocaleString(language, { dateStyle: 'medium', timeStyle: 'short' });
}

// The page's recovery copy of its document: whether one is kept, its pending write,
// and whether a failure was told; made once by the page.
export function createRecovery() {
  let timer = null;
  let kept = false;  // this page has a copy in the store
  let failureSaid = false;

  // Writes the copy now; resolves once the store answered.
  async function keepRecoveryCopy() {
    clearTimeout(timer);
    timer = null;
    if (!hasBridge() || !dirty) return;
    try {
      await invoke('recovery_save', { path: currentPath || null, text: await composeContent() });
      kept = true;
    } catch (e) {
      if (failureSaid) return;
      failureSaid = true;
      showMessage(fill(t('Unsaved changes cannot be kept for recovery after a crash: {error}'), { error: errorText(e) }));
    }
  }

  function dropRecoveryCopy() {
    clearTimeout(timer);
    timer = null;
    if (!kept || !hasBridge()) return;
    kept = false;
    invoke('recovery_drop').catch(() => {});
  }

  function onDirty(value) {
    if (!value) {
      dropRecoveryCopy();
      return;
    }
    clearTimeout(timer);
    timer = setTimeout(keepRecoveryCopy, PAUSE_MS);
  }

  function restoreUntitled(copy) {
    return restore({ ...copy, exists: false });
  }

  // Opens a recovered copy as an edited document.
  async function restore(copy) {
    const path = copy.path && copy.exists ? copy.path : null;
    // A save may replace only the version of the file that the text was based on; without
    // that promise the copy cannot be bound to its file.
    if (path) {
      try {
        await invoke('accept_disk_version', { path, stamp: String(copy.stamp ?? 'none') });
      } catch (_) {
        return restoreUntitled(copy);
      }
    }
    // The text and its unsaved state arrive together.
    // A copy the core cannot read is still restored, whole, as the body.
    const fm = await readFrontmatter(copy.text).catch(() => bodyOnly(copy.text));
    fmLoad(fm);
    startDocument(fm.body);
    setLoaded(fm.body);
    setCurrentPath(path);
    setDirty(true);
    updateTitle();
    updateWordCount();
    watchDocument(path);
    // The text is this program's now: its own copy first, then the old one goes.
    await keepRecoveryCopy();
    await invoke('recovery_discard', { id: copy.id }).catch(() => {});
  }

  // Offers what crashed programs left behind; resolves true when a copy was recovered.
  async function offerRecovery() {
    if (!hasBridge()) return false;
    let copies;
    try {
      copies = await invoke('recovery_orphans');
    } catch (_) {
      return false;
    }
    for (const copy of Array.isArray(copies) ? copies : []) {
      // The whole path: the copy names a file the user may never have seen in PenRook.
      const name = copy.path || t('Untitled');
      const changed = copy.path && copy.exists && copy.changed
        ? t(' The file has changed on disk since; saving will ask before overwriting it.') : '';
      const answer = await askQuestion({
        text: fill(t('Recover unsaved changes to \u201C{name}\u201D from {time}?'), { name, time: when(copy.time) }) + changed,
        buttons: [
          { id: 'recovery-discard', label: t('Discard'), answer: 'discard' },
          { id: 'recovery-recover', label: t('Recover'), answer: 'recover', primary: true, focus: true },
        ],
        cancel: 'later',
      });
      if (answer === 'recover') {
        await restore(copy);
        return true;
      }
      if (answer === 'discard') await invoke('recovery_discard', { id: copy.id }).catch(() => {});
    }
    return false;
  }

  function wireRecovery() {
    onDirtyChange(onDirty);
  }

  return {
    keepRecoveryCopy, dropRecoveryCopy, offerRecovery, wireRecovery,
  };
}
