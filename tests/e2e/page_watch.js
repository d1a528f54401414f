// The end-to-end tests' eyes inside each page of the test site. The test's
// server puts this script first into every page it serves (page_site.py), so
// it runs after the program's page script and before the page's own scripts.
// It reports, as probes of the site (GET /probes):
//   "page-error"   every error and unhandled rejection that reaches the page
//   "key"          each key-down as the page finally sees it: key, defaultPrevented
//   "contextmenu"  each context menu event: defaultPrevented
//   "fullscreen"   each full-screen change: whether on, the player's and its
//                  control's rectangles, the viewport
//   "layout"       after load: the viewport, the rectangles of the elements the
//                  tests click, and the page script's style elements
//   "rerun"        with ?e2e-rerun=guarded|fresh in the page's address: what a
//                  second copy of the page script did in this window
//   "fallback-due" after a click on the full-screen control, once the page
//                  script's fallback timer has fired
// and on F9 it adds a hidden frame of /e2e/settle (a later known message).
// The engine's own functions are taken first, before a hostile page replaces them.
(function () {
  var natives = {
    fetch: window.fetch,
    stringify: JSON.stringify,
    query: Document.prototype.querySelector,
    queryAll: Document.prototype.querySelectorAll,
    rect: Element.prototype.getBoundingClientRect,
    createElement: Document.prototype.createElement,
    appendChild: Node.prototype.appendChild,
    setTimeout: window.setTimeout,
    apply: Reflect.apply
  };
  var call = function (fn, self, args) {
    return natives.apply(fn, self, args || []);
  };
  // The page's folder keeps the test's /u/<token>/ prefix, so its probes do too.
  var probeUrl = location.pathname.replace(/[^/]*$/, '') + 'probe';

  function report(kind, data) {
    try {
      var body = natives.stringify({kind: kind, page: location.pathname, data: data});
      call(natives.fetch, window, [probeUrl, {method: 'POST', body: body, keepalive: true}])
          .then(null, function () {});
    } catch (e) {}
  }

  window.addEventListener('error', function (e) {
    report('page-error', {message: String(e.message), source: String(e.filename), line: e.lineno});
  });
  window.addEventListener('unhandledrejection', function (e) {
    var reason = e.reason;
    report('page-error',
           {message: 'unhandled rejection: ' + String(reason && reason.message || reason)});
  });
  // Window, bubbling: the last listener of all, after the page script's.
  window.addEventListener('keydown', function (e) {
    report('key', {key: e.key, defaultPrevented: e.defaultPrevented});
  });
  window.addEventListener('contextmenu', function (e) {
    report('contextmenu', {defaultPrevented: e.defaultPrevented});
  });

  function rectOf(selector) {
    var el = call(natives.query, document, [selector]);
    if (!el) {
      return null;
    }
    var r = call(natives.rect, el);
    return {x: r.left, y: r.top, width: r.width, height: r.height};
  }

  function viewport() {
    return {width: window.innerWidth, height: window.innerHeight};
  }

  ['fullscreenchange', 'webkitfullscreenchange'].forEach(function (name) {
    document.addEventListener(name, function () {
      requestAnimationFrame(function () {
        var on = !!(document.fullscreenElement || document.webkitFullscreenElement);
        report('fullscreen', {event: name, on: on, player: rectOf('#player-container-id'),
                              control: rectOf('.vjs-fullscreen-control'), viewport: viewport()});
      });
    });
  });

  // Window, capture: ahead of the page script's click listeners. A click on
  // the full-screen control arms a timer that fires after the script's 250 ms
  // fallback timer, armed just after it in the same click; its probe tells the
  // test that the fallback has had its turn.
  window.addEventListener('click', function (e) {
    var node = e.target;
    while (node && node.nodeType === 1) {
      if (node.classList.contains('vjs-fullscreen-control')) {
        call(natives.setTimeout, window, [function () {
          report('fallback-due', {});
        }, 500]);
        return;
      }
      node = node.parentNode;
    }
  }, true);

  // F9 adds a hidden frame of the test's /e2e/settle page to this document:
  // its page script's INJECTED is a later known message (Run.settle). Window,
  // capture: ahead of a player that keeps keys to itself.
  window.addEventListener('keydown', function (e) {
    if (e.key !== 'F9') {
      return;
    }
    var frame = call(natives.createElement, document, ['iframe']);
    frame.src = (/^\/u\/[^/]+\//.exec(location.pathname) || ['/'])[0] + 'e2e/settle';
    frame.style.display = 'none';
    call(natives.appendChild, document.documentElement, [frame]);
  }, true);

  // What the tests click, wherever a page has it.
  var TARGETS = ['button[title="x"] span', '#link', '#blank-class', '#svg text', '#aria', '#long',
                 '#deep', '#fs', '#fs-label', '#intro', '#nohead', '#open-none', '#away',
                 '#player-container-id', '.vjs-fullscreen-control'];

  function layout() {
    var rects = {};
    for (var i = 0; i < TARGETS.length; i++) {
      var rect = rectOf(TARGETS[i]);
      if (rect) {
        rects[TARGETS[i]] = rect;
      }
    }
    var styles = [];
    var found = call(natives.queryAll, document, ['style[data-vanu]']);
    for (var j = 0; j < found.length; j++) {
      styles.push({mark: found[j].getAttribute('data-vanu'), parent: found[j].parentNode.nodeName,
                   text: found[j].textContent});
    }
    return {viewport: viewport(),
            head: document.head ? document.head.nodeName : null, rects: rects, styles: styles};
  }

  function styleCount() {
    return call(natives.queryAll, document, ['style[data-vanu]']).length;
  }

  // Runs a second copy of the page script in this window, then reports.
  function rerun(mode) {
    var before = {open: window.open, styles: styleCount()};
    var sent = [];
    var done = function () {
      report('rerun', {mode: mode, sent: sent, sameOpen: window.open === before.open,
                       stylesBefore: before.styles, stylesAfter: styleCount()});
    };
    var script = call(natives.createElement, document, ['script']);
    if (mode === 'fresh') {
      // A fresh instance, whose sending is recorded channel by channel: the
      // copy takes the window's fetch, Blob and sendBeacon when it starts, so
      // it takes these recording ones. It reports once its last start-up
      // message has left on its last channel.
      var engineFetch = window.fetch;
      var EngineBlob = window.Blob;
      var engineBeacon = navigator.sendBeacon;
      window.Blob = function (parts, options) {
        var blob = new EngineBlob(parts, options);
        blob.vanuText = String(parts[0]);
        return blob;
      };
      navigator.sendBeacon = function (url, blob) {
        sent.push(['beacon', blob.vanuText]);
        return call(engineBeacon, navigator, [url, blob]);
      };
      window.fetch = function (url, init) {
        sent.push(['fetch', init.body]);
        if (init.body.indexOf('FULLSCREEN-FIX installed') >= 0) {
          done();
        }
        return call(engineFetch, window, [url, init]);
      };
      delete window.__vanuInit;
    } else {
      script.onload = done;
    }
    script.src = '/e2e/page_script.js';
    call(natives.appendChild, document.head || document.documentElement, [script]);
  }

  window.addEventListener('load', function () {
    // After the first frame is laid out, so the rectangles are final.
    requestAnimationFrame(function () {
      report('layout', layout());
      var mode = /[?&]e2e-rerun=(guarded|fresh)/.exec(location.search);
      if (mode) {
        rerun(mode[1]);
      }
    });
  });
})();
