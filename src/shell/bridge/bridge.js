// The page bridge of the packaged pages: window.__VANU__.core.invoke(command,
// args) posts to the native side and resolves with its answer. The native side
// checks the caller's origin itself; this script only carries the call. The
// shell calls this function with the address its platform's bridge listens
// on (bridge_base()).
(function (bridgeBase) {
  'use strict';
  if (location.protocol !== 'vanu:' || window.__VANU__) return;

  const post = window.fetch.bind(window);

  function invoke(command, args) {
    const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const url = bridgeBase + encodeURIComponent(String(command)) +
        (raw ? '?body=raw' : '');
    // A plain-text body keeps the request simple, with no preflight.
    const body = raw ? args : JSON.stringify(args === undefined ? {} : args);
    return post(url, {method: 'POST', body: body, headers: {'Content-Type': 'text/plain'}})
        .then(function (response) {
          return response.json().then(function (payload) {
            if (response.ok) return payload;
            throw payload;
          });
        });
  }

  function message(text, buttons) {
    return invoke('shell.dialog.message',
                  {message: String(text), title: document.title, kind: 'info', buttons: buttons});
  }

  const bridge = Object.freeze({
    core: Object.freeze({invoke: invoke}),
    dialog: Object.freeze({message: message}),
  });
  Object.defineProperty(window, '__VANU__', {value: bridge, enumerable: false});

  // Native message boxes in place of the page's own; they answer with a
  // promise because the native dialog never blocks the page.
  window.alert = function (text) { return message(text === undefined ? '' : text, 'Ok'); };
  window.confirm = function (text) { return message(text === undefined ? '' : text, 'OkCancel'); };
})
