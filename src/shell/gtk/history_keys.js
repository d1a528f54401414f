// Alt+Left and Alt+Right step back and forward through the history when the
// page leaves them unhandled. The engine keeps these two keys from the view's
// parents even when the page did not prevent them, so only the page's side
// can tell; this script runs there, in a world of its own that the page
// neither sees nor reaches.
(function () {
  'use strict';
  // The capture phase on the window comes before every listener of the page.
  window.addEventListener('keydown', function (event) {
    try {
      // One step per press: a held key does not run through the history.
      if (event.repeat || event.isComposing || !event.altKey || event.ctrlKey ||
          event.shiftKey || event.metaKey) {
        return;
      }
      const step = event.key === 'ArrowLeft' ? -1 : event.key === 'ArrowRight' ? 1 : 0;
      if (step === 0) return;
      // A task, not a microtask: it runs once every listener of the page has
      // had the key and could prevent its default.
      setTimeout(function () {
        try {
          if (event.defaultPrevented) return;
          // The whole tab's history, as a browser's own buttons walk it;
          // at either end nothing happens.
          if (step < 0) {
            history.back();
          } else {
            history.forward();
          }
        } catch (ignored) {
          // Nothing of this may reach the page.
        }
      }, 0);
    } catch (ignored) {
      // Nothing of this may reach the page.
    }
  }, true);
})();
