// The editor page: creates the editor, wires the features together and hands each
// choice of the native menu to the feature that serves it. The features live beside
// this file, one to a module; the shared document state is in document_state.js.
import { listen } from '../shared/bridge_client.js';
import {
  doNew, doOpen, doSave, doSaveAs, loadPendingFile, openPath, reloadPath, replaceDocument, writeTo,
} from './document.js';
import {
  askOverwrite, diskKeepMine, diskReload, onFileChanged, wireDiskChanges,
} from './disk_changes.js';
import { askQuestion } from './question.js';
import { keepRecoveryCopy, offerRecovery, wireRecovery } from './recovery.js';
import { currentPath, dirty, editor, setEditor } from './document_state.js';
import {
  baseName, countWords, createEditor, cursorPosition, makeBtn, onEditorChange, updateCursorPosition,
  updateTitle, updateWordCount, wireEditor,
} from './editor_view.js';
import { applyDarkMode, isDarkMode, loadDarkMode, toggleDarkMode } from './dark_mode.js';
import {
  buildPdfContainer, docHeaderHtml, doExportPdf, doPrint, escapeHtml, paginatePdfContainer,
  pdfDefaultName, renderDocHtml,
} from './export.js';
import {
  closeFindReplace, frCurrentMatch, frEl, frFindNext, frFindPrevious, frOptions, frPlaceDialog,
  frReplaceAll, frReplaceOne, frSetStatus, frTolerantRegex, markChangedByReplace, openFindReplace,
  windowFindDoc, wireFindReplace,
} from './find_replace.js';
import {
  applyFmVisibility, applyInitialFmVisibility, composeContent, fmClear, fmFitDescription, fmLoad,
  fmRepairBlock, fmUndoRepair, onFmInput, updateFmNote, wireFrontmatter,
} from './frontmatter.js';
import { wireFieldUndo } from './field_undo.js';
import {
  fmApplyBlockText, fmBlockOpen, fmBlockProblems, fmRestoreLineBreaks, fmShowBlock, wireFrontmatterBlock,
} from './frontmatter_block.js';
import { indentQuotedLines, readLineRule } from './frontmatter_lines.js';
import { fmUnquote, parseFrontmatter } from './frontmatter_text.js';
import { closeNewSkill, createNewSkill, doNewSkill } from './new_skill.js';
import { updateModeSwitch, wireModeSwitch } from './mode_switch.js';
import { runSkillChecks, wireSkillChecks } from './skill_checks.js';
import { doExportSkillZip } from './skill_export.js';
import { skillLinks } from './skill_links.js';
import { lintSkillText } from './skill_lint.js';
import { linkAction, linkedMarkdownPath, onLinkClick, wireLinks } from './links.js';
import { dismissMessage, showMessage, wireMessageBar } from './message_bar.js';
import {
  loadRemoteContent, namesRemoteContent, refreshRemoteBar, wireRemoteContent,
} from './remote_content.js';
import {
  askToSave, confirmDiscard, onCloseRequested, wireUnsavedQuestion,
} from './unsaved_question.js';
import {
  fmDoubleQuoted, fmIsPlainSafe, fmNewBlock, fmRepairContent, fmRewriteBlock, fmSetLineValue,
  fmSetYamlValue,
} from './frontmatter_write.js';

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
  listen('close-requested', (event) => onCloseRequested(event && event.payload));
  listen('file-changed', (event) => onFileChanged(event && event.payload));
}

// The page's functions, the editor and the document state on `window`, for scripts
// that drive the page from outside (automation, tests), as a desktop editor offers
// its application object. The state can be read there, never assigned.
Object.assign(window, {
  makeBtn, countWords, updateWordCount, baseName, updateTitle, toggleDarkMode, createEditor,
  onEditorChange, replaceDocument, applyDarkMode, isDarkMode, loadDarkMode, cursorPosition,
  updateCursorPosition, frPlaceDialog, updateModeSwitch,
  fmUnquote, parseFrontmatter, fmIsPlainSafe, fmDoubleQuoted, fmSetYamlValue, fmSetLineValue,
  fmRewriteBlock, fmNewBlock, readLineRule, indentQuotedLines, fmRepairContent, fmRepairBlock,
  fmUndoRepair, fmShowBlock, fmBlockOpen, fmApplyBlockText, fmBlockProblems, fmRestoreLineBreaks,
  composeContent, updateFmNote, fmFitDescription, fmLoad, fmClear, applyFmVisibility,
  applyInitialFmVisibility, onFmInput, wireFrontmatter, wireFieldUndo,
  doNew, openPath, doOpen, writeTo, doSave, doSaveAs, loadPendingFile, onMenu, listenToNative,
  frEl, frSetStatus, wireFindReplace, openFindReplace, closeFindReplace, windowFindDoc,
  frFindNext, frFindPrevious, frOptions, frCurrentMatch, frTolerantRegex, markChangedByReplace,
  frReplaceOne, frReplaceAll,
  escapeHtml, docHeaderHtml, renderDocHtml, doPrint, buildPdfContainer, paginatePdfContainer,
  pdfDefaultName, doExportPdf,
  lintSkillText, skillLinks, runSkillChecks, doNewSkill, createNewSkill, closeNewSkill, doExportSkillZip,
  showMessage, dismissMessage, askToSave, confirmDiscard, onCloseRequested,
  linkAction, linkedMarkdownPath, onLinkClick, namesRemoteContent, refreshRemoteBar,
  loadRemoteContent, reloadPath, onFileChanged, diskReload, diskKeepMine, askOverwrite,
  askQuestion, keepRecoveryCopy, offerRecovery,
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

applyInitialFmVisibility();
// Unsaved text that a crash left behind is offered before any file handed over opens.
offerRecovery().finally(loadPendingFile);
updateTitle();
updateWordCount();
