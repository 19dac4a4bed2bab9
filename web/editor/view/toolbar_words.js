// The toolbar's tooltips and accessible names in words a newcomer reads at a glance,
// instead of the editor's own ("Insert codeBlock", "Strike"). The editor takes them
// from its English text table, which also names its popups, so they are set there.
import { t } from '../../shared/i18n.js';

/// The editor's text keys whose English text the page replaces.
export const TOOLBAR_WORDS = {
  Headings: t('Heading'),
  Strike: t('Strikethrough'),
  Line: t('Horizontal line'),
  Blockquote: t('Quote'),
  'Unordered list': t('Bulleted list'),
  'Ordered list': t('Numbered list'),
  Task: t('Task list'),
  'Insert table': t('Table'),
  'Insert image': t('Image'),
  'Insert link': t('Link'),
  Code: t('Inline code'),
  'Insert CodeBlock': t('Code block'),
  More: t('More tools'),
  // The rest of the editor's table, said in the user's language.
  Markdown: t('Markdown'),
  WYSIWYG: t('WYSIWYG'),
  Write: t('Write'),
  Preview: t('Preview'),
  Paragraph: t('Paragraph'),
  Bold: t('Bold'),
  Italic: t('Italic'),
  Indent: t('Indent'),
  Outdent: t('Outdent'),
  Heading: t('Heading'),
  'Image URL': t('Image URL'),
  'Select image file': t('Select image file'),
  'Choose a file': t('Choose a file'),
  'No file': t('No file'),
  Description: t('Description'),
  OK: t('OK'),
  Cancel: t('Cancel'),
  File: t('File'),
  URL: t('URL'),
  'Link text': t('Link text'),
  'Add row to up': t('Add row to up'),
  'Add row to down': t('Add row to down'),
  'Add column to left': t('Add column to left'),
  'Add column to right': t('Add column to right'),
  'Remove row': t('Remove row'),
  'Remove column': t('Remove column'),
  'Align column to left': t('Align column to left'),
  'Align column to center': t('Align column to center'),
  'Align column to right': t('Align column to right'),
  'Remove table': t('Remove table'),
  'Would you like to paste as table?': t('Would you like to paste as table?'),
  'Text color': t('Text color'),
  'Auto scroll enabled': t('Auto scroll enabled'),
  'Auto scroll disabled': t('Auto scroll disabled'),
  'Choose language': t('Choose language'),
};

/// The dark-mode button's tooltip.
export const DARK_MODE_WORDS = t('Dark mode');

// Before the editor is built: it reads the table as it renders the toolbar.
export function useToolbarWords() {
  toastui.Editor.setLanguage(['en', 'en-US'], TOOLBAR_WORDS);
}
