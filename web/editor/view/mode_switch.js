// The switch between the rich text and the Markdown source, in the status line under
// the editor: a labelled pair of buttons that the keyboard reaches and that say which
// one is on, in place of the editor's own small tabs.
import { editor } from '../state/document_state.js';
import { richTabAllowed } from './large_documents.js';

const MODES = { wysiwyg: 'mode-wysiwyg', markdown: 'mode-markdown' };

// Marks the button of the editor's current mode as pressed.
export function updateModeSwitch() {
  const current = editor.isMarkdownMode() ? 'markdown' : 'wysiwyg';
  for (const [mode, id] of Object.entries(MODES)) {
    document.getElementById(id).setAttribute('aria-pressed', String(mode === current));
  }
}

export function wireModeSwitch() {
  for (const [mode, id] of Object.entries(MODES)) {
    document.getElementById(id).addEventListener('click', () => {
      const isMarkdown = editor.isMarkdownMode();
      if ((mode === 'markdown') === isMarkdown) return;
      if (mode === 'wysiwyg' && !richTabAllowed()) return;
      editor.changeMode(mode);
    });
  }
  editor.on('changeMode', updateModeSwitch);
  updateModeSwitch();
}
