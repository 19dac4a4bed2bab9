// A question in the page's own modal box, for what must be decided before going on
// (overwrite a file changed on disk, recover unsaved text). One question at a time: a
// second waits for the first. Escape, from anywhere
// in the box, gives the question's cancel answer.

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
    let focused = null;
    // The box is modal: the focus stays in it while it asks.
    const keepFocus = (event) => {
      if (!box.contains(event.target) && focused) focused.focus();
    };
    const finish = (answer) => {
      box.hidden = true;
      box.onkeydown = null;
      document.removeEventListener('focusin', keepFocus);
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
    box.onkeydown = (event) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      finish(cancel);
    };
    box.hidden = false;
    const index = Math.max(0, buttons.findIndex((b) => b.focus));
    focused = actions.querySelectorAll('button')[index] || null;
    document.addEventListener('focusin', keepFocus);
    if (focused) focused.focus();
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
