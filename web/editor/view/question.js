// A question in the page's own modal box, for what must be decided before going on
// (overwrite a file changed on disk, recover unsaved text). One question at a time: a
// second waits for the first. Escape, from anywhere in the box, gives the question's
// cancel answer.
import { holdFocus } from '../keys/modal_focus.js';

let queue = Promise.resolve();

function el(id) {
  return document.getElementById(id);
}

function show({ text, buttons, cancel }) {
  return new Promise((resolve) => {
    const box = el('question');
    el('question-text').textContent = text;
    const actions = el('question-actions');
    actions.replaceChildren();
    let release = () => {};
    const finish = (answer) => {
      box.hidden = true;
      release();
      actions.replaceChildren();
      resolve(answer);
    };
    for (const b of buttons) {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = b.id;
      button.textContent = b.label;
      if (!b.primary) button.className = 'ghost';
      button.addEventListener('click', () => finish(b.answer));
      actions.append(button);
    }
    box.hidden = false;
    const index = Math.max(0, buttons.findIndex((b) => b.focus));
    const focused = actions.querySelectorAll('button')[index];
    if (focused) focused.focus();
    // The box is modal: the keyboard stays in it while it asks.
    release = holdFocus(box, () => finish(cancel), focused);
  });
}

// Asks `text` with `buttons` ([{ id, label, answer, primary, focus }]); resolves with
// the answer of the button chosen, or `cancel` for Escape. The button marked `focus`
// (else the first) takes the keyboard focus.
export function askQuestion(question) {
  const asked = queue.then(() => show(question));
  queue = asked.catch(() => {});
  return asked;
}
