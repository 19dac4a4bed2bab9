// The Markdown tab's Preview renders every change the editor parses, even while it
// sits hidden behind Write, where it is almost always: on a 180 KB skill that was a
// fifth of a second of every open there. Hidden, it now only notes that it is out of
// date, and it renders the whole document when it is shown; shown, it follows each
// change as before.
export function renderPreviewWhenShown(editor) {
  const { preview, eventEmitter } = editor;
  if (!preview || typeof preview.replaceRangeNodes !== 'function') return;
  const replace = preview.replaceRangeNodes.bind(preview);
  let shown = false;
  let stale = false;
  preview.replaceRangeNodes = (editResult) => {
    if (shown) replace(editResult);
    else stale = true;
  };
  eventEmitter.listen('changePreviewTabPreview', () => {
    shown = true;
    if (!stale) return;
    stale = false;
    const nodes = [];
    for (let node = editor.mdEditor.toastMark.getRootNode().firstChild; node; node = node.next) nodes.push(node);
    preview.previewContent.innerHTML = '';
    replace({ nodes, removedNodeRange: null });
    eventEmitter.emit('afterPreviewRender', preview);
  });
  eventEmitter.listen('changePreviewTabWrite', () => {
    shown = false;
  });
}
