// The caret keeps its line and character when the tabs are switched, through markup,
// Chinese text, tables and lists, and comes back to the same place.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, startBrowser, stopBrowser } from './lib/page.mjs';

let server;
let s;
before(async () => {
  ({ server, session: s } = await startBrowser());
  await openEditor(s, server, {});
});
after(() => stopBrowser({ server, session: s }));

const MARKDOWN = '# Title\n\nFirst line here.\n\n使用 **PDF** 工具读取文件，然后 extract the text 并保存到 `out.txt` 文件中。\n\n'
  + '| a | bb |\n| --- | --- |\n| 中 | x y |\n\n- item one\n- 二\n';

test('the caret keeps its line and character from the rich tab to the Markdown tab and back', async () => {
  const cases = [
    // the rich tab's block, characters before the caret, the Markdown tab's place
    ['Title', 0, 'Ln 1, Col 3'],
    ['Title', 5, 'Ln 1, Col 8'],
    ['First line here.', 8, 'Ln 3, Col 9'],
    ['使用 PDF 工具读取文件，然后 extract the text 并保存到 out.txt 文件中。', 2, 'Ln 5, Col 3'],
    ['使用 PDF 工具读取文件，然后 extract the text 并保存到 out.txt 文件中。', 20, 'Ln 5, Col 25'],
    ['使用 PDF 工具读取文件，然后 extract the text 并保存到 out.txt 文件中。', 50, 'Ln 5, Col 57'],
    ['bb', 1, 'Ln 7, Col 8'],
    ['x y', 3, 'Ln 9, Col 10'],
    ['二', 1, 'Ln 12, Col 4'],
  ];
  await s.exec('editor.setMarkdown(arguments[0]); editor.changeMode("wysiwyg");', MARKDOWN);
  for (const [block, before, place] of cases) {
    const seen = await s.exec(`const [block, before] = arguments;
      const view = editor.wwEditor.view;
      let at = null;
      view.state.doc.descendants((node, pos) => {
        if (at === null && node.isTextblock && node.textContent === block) at = pos + 1 + before;
        return at === null;
      });
      view.dispatch(view.state.tr.setSelection(view.state.selection.constructor.create(view.state.doc, at)));
      editor.changeMode('markdown');
      const place = cursorPosition();
      editor.changeMode('wysiwyg');
      const { $head } = editor.wwEditor.view.state.selection;
      return [place, $head.parent.textContent, $head.parentOffset];`, block, before);
    assert.deepEqual(seen, [place, block, before], `${block} at ${before}`);
  }
});
