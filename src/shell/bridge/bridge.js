// The page bridge of the packaged pages: window.__VANU__.core.invoke(command,
// args) posts to the native side and resolves with its answer. The native side
// checks the caller's origin and key itself; this script only carries the
// call. The shell calls this function with the address its platform's bridge
// listens on (bridge_base()).
(function (bridgeBase) {
  'use strict';
  if (location.protocol !== 'vanu:' || window.__VANU__) return;

  const post = window.fetch.bind(window);

  // The shell puts this run's key in the <head> of every page it serves
  // itself; it is taken out of the document once read.
  let key = null;
  function bridgeKey() {
    if (key === null) {
      const meta = document.querySelector('meta[name="vanu-bridge-key"]');
      key = meta ? meta.content : '';
      if (meta) meta.remove();
    }
    return key;
  }

  function invoke(command, args) {
    const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    // No bytes at all is said so: an engine hands over an empty body as none.
    const kind = !raw ? '' : args.byteLength > 0 ? '?body=raw' : '?body=empty';
    const url = bridgeBase + encodeURIComponent(String(command)) + kind;
    const body = raw ? args : JSON.stringify(args === undefined ? {} : args);
    const headers = {'Content-Type': 'text/plain', 'X-Vanu-Bridge-Key': bridgeKey()};
    return post(url, {method: 'POST', body: body, headers: headers})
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
