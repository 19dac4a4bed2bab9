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
};

/// The dark-mode button's tooltip.
export const DARK_MODE_WORDS = t('Dark mode');

// Before the editor is built: it reads the table as it renders the toolbar.
export function useToolbarWords() {
  toastui.Editor.setLanguage(['en', 'en-US'], TOOLBAR_WORDS);
}
