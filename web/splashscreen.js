// The window has no title bar: a press of the primary button anywhere on the page (the
// icon included) asks the shell to move the window. This is the page's only script.
document.body.addEventListener('mousedown', (event) => {
  if (event.button === 0 && window.penrook && window.penrook.window) window.penrook.window.startDragging();
});
