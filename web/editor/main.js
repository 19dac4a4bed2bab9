// The editor page: creates the editor, wires the features together and hands each
// choice of the native menu to the feature that serves it. The features live beside
// this file, one to a module; the shared document state is in document_state.js.
import { invoke, listen } from '../shared/bridge_client.js';
import {
  doNew, doOpen, doSave, doSaveAs, loadPendingFile, openPath, reloadPath, replaceDocument, writeTo,
} from './document/document.js';
import {
  askOverwrite, diskKeepMine, diskReload, onFileChanged, wireDiskChanges,
} from './document/disk_changes.js';
import { askQuestion } from './view/question.js';
import { createRecovery } from './document/recovery.js';
import { currentPath, dirty, editor, setEditor } from './state/document_state.js';
import {
  baseName, countWords, createEditor, cursorPosition, makeBtn, onEditorChange, updateCursorPosition,
  updateTitle, updateWordCount, wireEditor,
} from './view/editor_view.js';
import { applyDarkMode, isDarkMode, loadDarkMode, toggleDarkMode } from './view/dark_mode.js';
import { createEditorKeyboard } from './keys/editor_keyboard.js';
import {
  buildPdfContainer, docHeaderHtml, doExportPdf, doPrint, escapeHtml, fillPrintArea,
  paginatePdfContainer, pdfDefaultName, pdfLinks, pdfTitle, renderDocHtml,
} from './export/export.js';
import { createFindReplace } from './find/find_replace.js';
import {
  applyFmVisibility, applyInitialFmVisibility, composeContent, fmClear, fmFitDescription, fmLoad,
  fmRepairBlock, fmUndoRepair, onFmBlockChange, onFmInput, updateFmNote, wireFrontmatter,
} from './frontmatter/frontmatter.js';
import { wireFieldUndo } from './view/field_undo.js';
import { wireCleanAgain } from './document/clean_again.js';
import { wireFolderWatch } from './skill/folder_watch.js';
import { wireTooltipHiding } from './view/tooltip_hiding.js';
import { wireDiskCompare } from './document/disk_compare.js';
import { checkScriptOf, followFieldScripts } from './view/spelling_scripts.js';
import {
  acceptedWords, acceptWord, refreshSpelling, wireSpellingWords, wordAtCaret,
} from './view/spelling_words.js';
import { createFrontmatterBlock, fmBlockOpen, fmRestoreLineBreaks } from './skill/frontmatter_block.js';
import { createPlaceKeeping, documentPlace, openLastDocument } from './document/last_document.js';
import { createOutline, outlineHeadings } from './view/outline.js';
import { readFrontmatter } from './frontmatter/frontmatter_read.js';
import { createNewSkillDialog } from './skill/new_skill.js';
import { updateModeSwitch, wireModeSwitch } from './view/mode_switch.js';
import { runSkillChecks, wireSkillChecks } from './skill/skill_checks.js';
import { doExportSkillZip } from './skill/skill_export.js';
import { linkAction, linkedMarkdownPath, onLinkClick, wireLinks } from './document/links.js';
import { dismissMessage, showMessage, wireMessageBar } from './view/message_bar.js';
import {
  loadRemoteContent, namesRemoteContent, refreshRemoteBar, wireRemoteContent,
} from './view/remote_content.js';
import {
  askToSave, confirmDiscard, onCloseRequested, wireUnsavedQuestion,
} from './document/unsaved_question.js';

// The parts of the page that keep state of their own, each made once for the page's one
// editor: find and replace, the outline, the recovery copy, the place kept across runs,
// the editor's keyboard, the frontmatter block's view and the New Skill dialog.
const {
  closeFindReplace, frCurrentMatch, frEl, frFindNext, frFindPrevious, frOptions, frPlaceDialog,
  frReplaceAll, frReplaceFrom, frReplaceOne, frSetStatus, frTolerantRegex, markChangedByReplace, openFindReplace,
  windowFindDoc, wireFindReplace,
} = createFindReplace();
const {
  applyOutlineVisibility, goToHeading, loadOutline, outlineShown, refreshOutline, wireOutline,
} = createOutline();
const { keepRecoveryCopy, offerRecovery, wireRecovery } = createRecovery();
const { rememberPlace, startRemembering } = createPlaceKeeping();
const { wireEditorKeyboard } = createEditorKeyboard();
const {
  fmApplyBlockText, fmBlockProblems, fmShowBlock, wireFrontmatterBlock,
} = createFrontmatterBlock();
const { closeNewSkill, createNewSkill, doNewSkill } = createNewSkillDialog();

// The menu ids that the native menu sends to this page; any other payload is ignored.
export function onMenu(event) {
  switch (event && event.payload) {
    case 'new': doNew(); break;
    case 'new_skill': doNewSkill(); break;
    case 'open': doOpen(); break;
    case 'save': doSave(); break;
    case 'save_as': doSaveAs(); break;
    case 'save_pdf': doExportPdf(); break;
    case 'export_zip': doExportSkillZip(); break;
    case 'print': doPrint(); break;
    case 'find': openFindReplace(false); break;
    case 'replace': openFindReplace(true); break;
    default: break;
  }
}

export function listenToNative() {
  listen('menu', onMenu);
  listen('open-file', (event) => openPath(event && event.payload));
  listen('set_frontmatter', (event) => applyFmVisibility(event && event.payload));
  // Shown from the menu (or its shortcut): the keyboard goes to the outline.
  listen('set_outline', (event) => applyOutlineVisibility(!!(event && event.payload), { focus: true }));
  listen('close-requested', (event) => onCloseRequested(event && event.payload));
  listen('file-changed', (event) => onFileChanged(event && event.payload));
}

// Which document the page starts with. Unsaved text that a crash left behind is
// offered first; when none was recovered, a file handed over (command line, desktop)
// opens; when none was, the document of the last run comes back with its place. The
// place is kept from then on.
export async function startLastDocument() {
  try {
    const state = await uiState;
    const recovered = await offerRecovery();
    const handedOver = await loadPendingFile();
    if (!recovered && !handedOver) await openLastDocument(state);
  } catch (_) {
    // The initial document stays.
  } finally {
    startRemembering();
  }
}

// The page's functions, the editor and the document state on `window`, for scripts
// that drive the page from outside (automation, tests), as a desktop editor offers
// its application object. The state can be read there, never assigned.
Object.assign(window, {
  makeBtn, countWords, updateWordCount, baseName, updateTitle, toggleDarkMode, createEditor,
  onEditorChange, replaceDocument, applyDarkMode, isDarkMode, loadDarkMode, cursorPosition,
  updateCursorPosition, frPlaceDialog, updateModeSwitch,
  readFrontmatter, fmRepairBlock, fmUndoRepair, fmShowBlock, fmBlockOpen, fmApplyBlockText, fmBlockProblems, fmRestoreLineBreaks,
  composeContent, updateFmNote, fmFitDescription, fmLoad, fmClear, applyFmVisibility,
  applyInitialFmVisibility, onFmInput, wireFrontmatter, wireFieldUndo,
  doNew, openPath, doOpen, writeTo, doSave, doSaveAs, loadPendingFile, onMenu, listenToNative,
  frEl, frSetStatus, wireFindReplace, openFindReplace, closeFindReplace, windowFindDoc,
  frFindNext, frFindPrevious, frOptions, frCurrentMatch, frTolerantRegex, markChangedByReplace,
  frReplaceOne, frReplaceAll, frReplaceFrom,
  escapeHtml, docHeaderHtml, renderDocHtml, doPrint, buildPdfContainer, paginatePdfContainer,
  fillPrintArea, pdfDefaultName, pdfLinks, pdfTitle, doExportPdf,
  runSkillChecks, doNewSkill, createNewSkill, closeNewSkill, doExportSkillZip,
  showMessage, dismissMessage, askToSave, confirmDiscard, onCloseRequested,
  linkAction, linkedMarkdownPath, onLinkClick, namesRemoteContent, refreshRemoteBar,
  loadRemoteContent, reloadPath, onFileChanged, diskReload, diskKeepMine, askOverwrite,
  askQuestion, keepRecoveryCopy, offerRecovery, wireEditorKeyboard,
  outlineHeadings, outlineShown, refreshOutline, goToHeading, applyOutlineVisibility, loadOutline,
  documentPlace, rememberPlace, openLastDocument, startLastDocument,
  acceptWord, acceptedWords, wordAtCaret,
  // Resolves once start-up has settled which document the page shows.
  whenStarted: () => started,
});
Object.defineProperties(window, {
  editor: { get: () => editor, enumerable: true },
  currentPath: { get: () => currentPath, enumerable: true },
  dirty: { get: () => dirty, enumerable: true },
});

// Start-up. The initial value is set while the editor is built, before the change
// handler exists, so the page starts clean.
setEditor(createEditor());
wireEditor();
wireEditorKeyboard();
wireModeSwitch();
loadDarkMode();

wireFindReplace();
listenToNative();
wireFrontmatter();
wireFrontmatterBlock();
wireSkillChecks();
wireMessageBar();
wireLinks();
wireRemoteContent();
wireUnsavedQuestion(doSave);
wireDiskChanges(reloadPath);
wireRecovery();
wireCleanAgain();
wireFolderWatch();
wireTooltipHiding();
wireDiskCompare();
wireSpellingWords();
// The description field follows its text's script, as typed and as each document's
// block is put in.
onFmBlockChange(followFieldScripts(document.getElementById('fm-desc')));

applyInitialFmVisibility();
wireOutline();
const uiState = invoke('get_ui_state').catch(() => null);
uiState.then(loadOutline);
// The script that spelling checks follows the language it is checked in, at start and
// when the Spelling menu changes it.
const followSpellingLanguage = (language) => {
  checkScriptOf(language);
  refreshSpelling();
};
invoke('get_spelling_language').then(followSpellingLanguage).catch(() => {});
listen('spelling-language', (event) => followSpellingLanguage(event && event.payload));
const started = startLastDocument();
updateTitle();
updateWordCount();
