// The start screen in index.html is drawn before the program's script is evaluated: the web view
// only paints once the document's own script has run, so the program follows one frame later. A
// hidden page draws no frames and starts at once.
const start = () => void import("./startApp");
if (document.visibilityState === "visible") requestAnimationFrame(start);
else setTimeout(start, 0);
