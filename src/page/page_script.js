/*
 * PageScript of 瓦努 (vanu).
 *
 * The window registers this text for every frame, to run when a document is
 * created, before the page's own scripts. It repairs the video player's
 * full-screen button, hides scroll bars, swallows F11, F12 and the context
 * menu, and posts one-line diagnostic messages to an optional log service on
 * the loopback address.
 *
 * Rules that hold everywhere below: the script never writes to the console,
 * never lets an exception reach the page, and runs in sloppy mode on purpose
 * (a refused assignment in the navigation hooks must be ignored silently,
 * not throw).
 */
(function () {
  // Guard: the body runs at most once per window object.
  try {
    if (window.__vanuInit) {
      return;
    }
    window.__vanuInit = true;
  } catch (e) {
    return;
  }

  // The page's scripts run after this one and may replace what it uses later
  // (fetch, Blob, querySelector, timers, ...), or make them throw. The
  // engine's own functions are taken now, while they are still the engine's,
  // and are called through Reflect.apply, so a later change to a global or to
  // Function.prototype does not reach them. Whatever is missing here stays
  // undefined; calling it then throws, and the caller swallows that.
  var apply, toText, makeBare, nativeFetch, NativeBlob, nav, nativeSendBeacon;
  var nativeQuery, nativeCreateElement, nativeAppendChild, nativeSetAttribute;
  var nativeSetTimeout, nativeSetInterval, nativeClearInterval, NativeObserver, nativeAddListener;
  try {
    apply = Reflect.apply;
    toText = String;
    makeBare = Object.create;
    nativeFetch = window.fetch;
    NativeBlob = window.Blob;
    nav = window.navigator;
    nativeSendBeacon = nav ? nav.sendBeacon : undefined;
    nativeQuery = Document.prototype.querySelector;
    nativeCreateElement = Document.prototype.createElement;
    nativeAppendChild = Node.prototype.appendChild;
    nativeSetAttribute = Element.prototype.setAttribute;
    nativeSetTimeout = window.setTimeout;
    nativeSetInterval = window.setInterval;
    nativeClearInterval = window.clearInterval;
    NativeObserver = window.MutationObserver;
    nativeAddListener = EventTarget.prototype.addEventListener;
  } catch (e) {}

  // A dictionary without a prototype, so that properties a page adds to
  // Object.prototype cannot leak into the options passed to the engine.
  function bare() {
    return makeBare(null);
  }

  function query(selector) {
    return apply(nativeQuery, document, [selector]);
  }

  // The diagnostic channel: messages to the loopback log service.
  var BEACON_URL = 'http://127.0.0.1:8769/log';

  // One message, on both channels: a beacon, then a fetch.
  function post(text) {
    try {
      if (typeof nativeSendBeacon === 'function') {
        var blobOptions = bare();
        blobOptions.type = 'text/plain';
        apply(nativeSendBeacon, nav, [BEACON_URL, new NativeBlob([text], blobOptions)]);
      }
    } catch (e) {}
    try {
      // The promise is neither awaited nor given a rejection handler.
      var init = bare();
      init.method = 'POST';
      init.body = text;
      init.mode = 'no-cors';
      init.keepalive = true;
      apply(nativeFetch, window, [BEACON_URL, init]);
    } catch (e) {}
  }

  // A request started while the document loads holds back the load of this
  // frame and of every frame above it. So messages wait in the outbox until
  // the load is over and then leave in order; when the page goes away first,
  // they leave at once (both channels are built to outlive the page). From
  // then on a message leaves when it is made. No page function is involved:
  // the outbox is filled and emptied by index.
  var outbox = [];
  var holding = true;

  function flushOutbox() {
    holding = false;
    var waiting = outbox;
    outbox = [];
    for (var i = 0; i < waiting.length; i++) {
      post(waiting[i]);
    }
  }

  function flushAfterLoad() {
    try {
      // After the load event's own task, so that nothing joins that load.
      apply(nativeSetTimeout, window, [flushOutbox, 0]);
    } catch (e) {
      flushOutbox();
    }
  }

  function beacon(m) {
    var text;
    try {
      text = toText(m);
    } catch (e) {
      return;
    }
    if (holding) {
      outbox[outbox.length] = text;
    } else {
      post(text);
    }
  }

  // Calls `then` once the load of `win` is over, or at once if it is.
  function afterLoadOf(win, then) {
    if (win.document.readyState === 'complete') {
      then();
    } else {
      apply(nativeAddListener, win, ['load', then, false]);
    }
  }

  // A frame's load is over before that of the frames around it, so a frame
  // that can see its top window also waits for the top's load. One it cannot
  // see (another origin) goes after its own.
  function afterTopLoad() {
    var top = null;
    try {
      top = window.top;
      if (top === window || top.document.readyState === 'complete') {
        top = null;
      }
    } catch (e) {
      top = null;
    }
    try {
      if (top) {
        afterLoadOf(top, flushAfterLoad);
        return;
      }
    } catch (e) {}
    flushAfterLoad();
  }

  try {
    afterLoadOf(window, afterTopLoad);
    // WebKit gives a document that never finished loading no "pagehide",
    // only "beforeunload"; a loaded one gets both.
    window.addEventListener('beforeunload', flushOutbox, true);
    window.addEventListener('pagehide', flushOutbox, true);
  } catch (e) {
    holding = false;
  }

  function currentPath() {
    var p = location.pathname;
    return p ? p : '?';
  }

  function emit(m) {
    try {
      var tag = window.top === window ? 'TOP' : 'FRAME';
      beacon('[' + tag + ':' + currentPath() + '] ' + m);
    } catch (e) {}
  }

  // Says the script runs in this document.
  emit('INJECTED');

  // Frame enumeration, top window only. At document creation the
  // document is usually still empty, so this normally sends nothing.
  try {
    if (window.top === window) {
      var frameElements = document.querySelectorAll('iframe,frame');
      for (var i = 0; i < frameElements.length; i++) {
        try {
          var f = frameElements[i];
          emit('FRAME-EL #' + i + ' src=' + (f.src || '(empty)') + ' id=' + (f.id || '') +
               ' name=' + (f.name || ''));
        } catch (e) {}
      }
    }
  } catch (e) {}

  // Cap: the counter is compared, then incremented, so counter values
  // 0 to 120 are sent (121 messages) and every later one is dropped.
  var capCount = 0;

  function capped(m) {
    if (capCount++ > 120) {
      return;
    }
    emit(m);
  }

  // Logs each window.open call, then opens as the page asked.
  try {
    var savedOpen = window.open;
    window.open = function (url, name, features) {
      try {
        capped('window.open url=' + toText(url) + ' name=' + toText(name));
      } catch (e) {}
      if (typeof savedOpen === 'function') {
        try {
          return apply(savedOpen, window, arguments);
        } catch (e) {
          return null;
        }
      }
      return null;
    };
  } catch (e) {}

  // Logs each click with the element it landed on.
  function describe(el) {
    var tag = toText(el.tagName).toLowerCase();
    var entry = '<' + tag;
    if (el.id) {
      entry += '#' + el.id;
    }
    var classes = el.className;
    if (typeof classes === 'string' && classes) {
      entry += '.' + classes.trim().split(/\s+/).join('.');
    }
    var label = el.getAttribute('title') || el.getAttribute('aria-label') || el.innerText ||
                el.textContent || '';
    entry += '> =' + toText(label).trim().slice(0, 60);
    if (tag === 'a' && typeof el.href === 'string' && el.href) {
      entry += ' href=' + el.href;
    }
    return entry;
  }

  try {
    document.addEventListener('click', function (ev) {
      try {
        var entries = [];
        var node = ev.target;
        while (node && node.nodeType === 1 && entries.length < 6) {
          entries.push(describe(node));
          node = node.parentNode;
        }
        if (entries.length > 0) {
          capped('CLICK ' + entries.join(' / '));
        }
      } catch (e) {}
    }, true);
  } catch (e) {}

  // Navigation hooks, attempted. Engines that follow the HTML
  // standard keep these members unforgeable: the assignments are refused
  // silently (sloppy mode) and no location message is ever produced.
  try {
    var loc = window.location;
    var savedAssign = loc.assign;
    var savedReplace = loc.replace;
    if (savedAssign) {
      try {
        loc.assign = function (url) {
          try {
            capped('location.assign ' + url);
          } catch (e) {}
          return apply(savedAssign, loc, arguments);
        };
      } catch (e) {}
    }
    if (savedReplace) {
      try {
        loc.replace = function (url) {
          try {
            capped('location.replace ' + url);
          } catch (e) {}
          return apply(savedReplace, loc, arguments);
        };
      } catch (e) {}
    }
    try {
      var hrefAccessor = Object.getOwnPropertyDescriptor(Location.prototype, 'href');
      if (hrefAccessor && hrefAccessor.set) {
        var savedHrefSet = hrefAccessor.set;
        Object.defineProperty(window.location, 'href', {
          configurable: true,
          get: hrefAccessor.get,
          set: function (value) {
            try {
              capped('location.href = ' + value);
            } catch (e) {}
            apply(savedHrefSet, window.location, [value]);
          }
        });
      }
    } catch (e) {}
  } catch (e) {}

  // The theater style, shared by the full-screen repair (its one attempt at start)
  // and by the scroll-bar hiding's retry. A document that had no root when the script
  // ran gets it through that retry: when the pending "sb" style lands, the
  // theater style lands with it.
  var THEATER_CSS =
      '.video-js.vanu-theater,#player-container-id.vanu-theater{' +
      'position:fixed !important;top:0 !important;left:0 !important;' +
      'width:100vw !important;height:100vh !important;max-width:none !important;' +
      'z-index:2147483647 !important;background:#000 !important;margin:0 !important;}';

  function appendStyle(root, mark, css) {
    var style = apply(nativeCreateElement, document, ['style']);
    apply(nativeSetAttribute, style, ['data-vanu', mark]);
    style.textContent = css;
    apply(nativeAppendChild, root, [style]);
  }

  function addTheaterStyle() {
    var root = document.head || document.documentElement;
    if (root && !query('style[data-vanu=theater]')) {
      appendStyle(root, 'theater', THEATER_CSS);
    }
  }

  // Full-screen repair.
  try {
    (function () {
      function getPlayer() {
        return query('#player-container-id') || query('.tcplayer.video-js') ||
               query('.video-js') || query('video') || null;
      }

      function addTheater(player) {
        try {
          player.classList.add('vanu-theater');
        } catch (e) {}
      }

      function exitAll(player) {
        try {
          if (document.fullscreenElement) {
            var leave = document.exitFullscreen || document.webkitExitFullscreen;
            if (leave) {
              apply(leave, document, []);
            }
          }
        } catch (e) {}
        if (player) {
          try {
            player.classList.remove('vanu-theater');
          } catch (e) {}
        }
      }

      function enterAll(player) {
        var request = player.requestFullscreen || player.webkitRequestFullscreen ||
                      player.msRequestFullscreen;
        if (!request) {
          addTheater(player);
          return;
        }
        try {
          var result = apply(request, player, []);
          if (result && typeof result.catch === 'function') {
            result.catch(function () {
              addTheater(player);
            });
          }
        } catch (e) {
          addTheater(player);
        }
        try {
          apply(nativeSetTimeout, window, [function () {
            try {
              if (!document.fullscreenElement && !document.webkitFullscreenElement) {
                addTheater(player);
              }
            } catch (e) {}
          }, 250]);
        } catch (e) {}
      }

      function toggleFs() {
        var player = getPlayer();
        if (!player) {
          capped('FULLSCREEN no-player');
          return;
        }
        if (document.fullscreenElement || document.webkitFullscreenElement ||
            player.classList.contains('vanu-theater')) {
          exitAll(player);
          capped('FULLSCREEN exit');
        } else {
          enterAll(player);
          capped('FULLSCREEN enter attempt');
        }
      }

      // Listener 2: the control's click never reaches the player's handler.
      try {
        document.addEventListener('click', function (ev) {
          try {
            var node = ev.target;
            while (node && node.nodeType === 1) {
              if (node.classList && node.classList.contains('vjs-fullscreen-control')) {
                ev.preventDefault();
                ev.stopImmediatePropagation();
                ev.stopPropagation();
                toggleFs();
                break;
              }
              node = node.parentNode;
            }
          } catch (e) {}
        }, true);
      } catch (e) {}

      // Listener 3: Escape leaves full screen and theater; its default stays.
      try {
        document.addEventListener('keydown', function (ev) {
          try {
            if (ev.key === 'Escape') {
              var player = getPlayer();
              if (player) {
                exitAll(player);
              }
            }
          } catch (e) {}
        }, true);
      } catch (e) {}

      try {
        addTheaterStyle();
      } catch (e) {}

      capped('FULLSCREEN-FIX installed @' + currentPath());
    })();
  } catch (e) {}

  // Full-screen change observers: they only look.
  try {
    var changeEvents =
        ['fullscreenchange', 'webkitfullscreenchange', 'mozfullscreenchange', 'MSFullscreenChange'];
    for (var c = 0; c < changeEvents.length; c++) {
      document.addEventListener(changeEvents[c], function () {
        try {
          var el = document.fullscreenElement || document.webkitFullscreenElement ||
                   document.mozFullScreenElement || document.msFullscreenElement;
          var active = el ? '<' + el.tagName + '>' + (el.id || '') + ' ' + (el.className || '')
                          : 'NONE';
          capped('FULLSCREEN-CHANGE active=' + active + ' @' + currentPath());
        } catch (e) {}
      }, true);
    }
  } catch (e) {}

  // Scroll-bar hiding.
  var SB_CSS = '*{scrollbar-width:none !important;-ms-overflow-style:none !important;}' +
               '::-webkit-scrollbar{width:0 !important;height:0 !important;display:none !important;}' +
               '::-webkit-scrollbar-thumb,::-webkit-scrollbar-track{display:none !important;}';

  function addStyle(mark) {
    try {
      var root = document.head || document.documentElement;
      if (!root) {
        return false;
      }
      if (query('style[data-vanu=' + mark + ']')) {
        return true;
      }
      appendStyle(root, mark, SB_CSS);
      return true;
    } catch (e) {
      return false;
    }
  }

  // The retry's attempt: the theater style that could not be inserted at
  // start either, then the pending "sb" style, in the order this script adds
  // them at start (the full-screen repair before the scroll-bar hiding).
  function addPendingStyles() {
    try {
      addTheaterStyle();
    } catch (e) {}
    return addStyle('sb');
  }

  try {
    if (!addStyle('sb')) {
      var observer = null;
      try {
        observer = new NativeObserver(function () {
          try {
            if (observer && addPendingStyles()) {
              observer.disconnect();
              observer = null;
            }
          } catch (e) {}
        });
        observer.observe(document, {childList: true, subtree: true});
      } catch (e) {
        observer = null;
      }
      var tries = 0;
      var timer = apply(nativeSetInterval, window, [function () {
        try {
          if (addPendingStyles() || ++tries > 200) {
            apply(nativeClearInterval, window, [timer]);
          }
        } catch (e) {}
      }, 10]);
    }
  } catch (e) {}

  // Adds the scroll-bar style again when the document is parsed and loaded.
  try {
    var reinforce = function () {
      addStyle('sb2');
    };
    document.addEventListener('DOMContentLoaded', reinforce, false);
    window.addEventListener('load', reinforce, false);
  } catch (e) {}

  // Key blocking: the default only; propagation goes on.
  try {
    document.addEventListener('keydown', function (ev) {
      try {
        if (ev.key === 'F11' || ev.key === 'F12') {
          ev.preventDefault();
        }
      } catch (e) {}
    }, true);
  } catch (e) {}

  // No context menu: its default is prevented.
  try {
    var noMenu = function (ev) {
      try {
        ev.preventDefault();
      } catch (e) {}
    };
    document.addEventListener('contextmenu', noMenu, true);
    window.addEventListener('contextmenu', noMenu, true);
  } catch (e) {}
})();
