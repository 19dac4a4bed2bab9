// Whether a key event is Tab or Shift+Tab. The desktop sends Shift+Tab as its own key
// (ISO_Left_Tab), which reaches the page as the key "Unidentified" on the Tab key's
// code, so the code decides.
export function isTabKey(event) {
  return event.key === 'Tab' || event.code === 'Tab';
}
