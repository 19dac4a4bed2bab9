// The toolbar's tooltips and accessible names in words a newcomer reads at a glance,
// instead of the editor's own ("Insert codeBlock", "Strike"). The editor takes them
// from its English text table, which also names its popups, so they are set there.

/// The editor's text keys whose English text the page replaces.
export const TOOLBAR_WORDS = {
  Headings: 'Heading',
  Strike: 'Strikethrough',
  Line: 'Horizontal line',
  Blockquote: 'Quote',
  'Unordered list': 'Bulleted list',
  'Ordered list': 'Numbered list',
  Task: 'Task list',
  'Insert table': 'Table',
  'Insert image': 'Image',
  'Insert link': 'Link',
  Code: 'Inline code',
  'Insert CodeBlock': 'Code block',
  More: 'More tools',
};

/// The dark-mode button's tooltip.
export const DARK_MODE_WORDS = 'Dark mode';

// Before the editor is built: it reads the table as it renders the toolbar.
export function useToolbarWords() {
  toastui.Editor.setLanguage(['en', 'en-US'], TOOLBAR_WORDS);
}
