// What a page shows of its texts, read in the page: the elements whose text is cut off
// (scroll width beyond the box, or scroll height where the box does not let it show)
// and the words in plain English among the texts shown or named (text, placeholder,
// title, aria-label). Names in lower case with hyphens and the test's home folder
// (paths) are the user's, not words.
const INSPECT = `
  const skip = (el) => el.closest('[translate="no"], code, script, style, .toastui-editor-contents, .ProseMirror, .toastui-editor-md-container, .toastui-editor-ww-container, select');
  const shown = (el) => { const r = el.getBoundingClientRect(); const cs = getComputedStyle(el);
    return r.width > 0 && r.height > 0 && cs.visibility !== 'hidden' && !el.closest('[hidden]'); };
  const clipped = [];
  const english = [];
  const words = (text) => (text.match(/[A-Za-z]{3,}/g) || []);
  for (const el of document.body.querySelectorAll('*')) {
    if (skip(el) || !shown(el)) continue;
    const own = [...el.childNodes].filter((n) => n.nodeType === 3 && n.nodeValue.trim()).map((n) => n.nodeValue).join(' ');
    const cs = getComputedStyle(el);
    if (own && cs.display !== 'inline' && (el.scrollWidth > el.clientWidth + 1 ||
        (cs.overflowY !== 'visible' && el.scrollHeight > el.clientHeight + 1))) {
      clipped.push({ el: el.id || el.className || el.tagName, text: own.trim(), scroll: el.scrollWidth, box: el.clientWidth });
    }
    for (const text of [own, el.getAttribute('placeholder'), el.getAttribute('title'), el.getAttribute('aria-label')]) {
      if (!text || /^[a-z0-9-]+$/.test(text.trim())) continue;
      for (const w of words(text)) {
        if (!arguments[0].includes(w)) english.push({ el: el.id || el.className || el.tagName, word: w, text });
      }
    }
  }
  return { clipped, english };`;

/// { clipped, english } of the page the session is on; `home` is the test's home folder.
export function inspectPage(session, home) {
  return session.exec(INSPECT, home);
}
