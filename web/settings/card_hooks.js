// What the skill list lends the modules that act on its cards: redrawing cards, the
// card that has the keyboard, the notes cards show, the records of one name.
export const list = {
  redraw: () => {},
  holdsFocus: () => false,
  setNote: () => {},
  sameName: () => [],
  installChanged: () => [],
};

export function bindList(hooks) {
  Object.assign(list, hooks);
}
