// A video-js style player's own behaviour, as the real site's player has it.
// The full-screen control's own handler asks the engine for full screen on
// the player. In a sub-frame of a frameset that request does nothing the user
// can see (the real site's failure); the handler is a real one, so a test can
// tell whether it ran: window.playerHandlerRuns, the attribute
// data-player-handler-runs on the player, and a "player-handler" probe.
// Each change of the player's classes is reported with its geometry
// ("player-state" probes), for tests that cannot look into the frame.
(function () {
  var player = document.getElementById('player-container-id');
  if (!player) {
    return;
  }
  var control = player.querySelector('.vjs-fullscreen-control');
  window.playerHandlerRuns = 0;

  control.addEventListener('click', function () {
    window.playerHandlerRuns += 1;
    player.setAttribute('data-player-handler-runs', String(window.playerHandlerRuns));
    siteReport('player-handler', {runs: window.playerHandlerRuns});
    var request = player.requestFullscreen || player.webkitRequestFullscreen;
    if (!request) {
      return;
    }
    try {
      var result = request.call(player);
      if (result && typeof result.then === 'function') {
        result.then(null, function () {});  // video.js swallows the failure too
      }
    } catch (e) {}
  });

  function state() {
    var r = player.getBoundingClientRect();
    var c = control.getBoundingClientRect();
    return {
      theater: player.classList.contains('vanu-theater'),
      className: player.className,
      rect: {x: r.left, y: r.top, width: r.width, height: r.height},
      control: {x: c.left, y: c.top, width: c.width, height: c.height},
      viewport: {width: window.innerWidth, height: window.innerHeight},
      fullscreen: !!(document.fullscreenElement || document.webkitFullscreenElement),
      handlerRuns: window.playerHandlerRuns
    };
  }
  window.playerState = state;

  var Observer = (window.siteNatives && window.siteNatives.MutationObserver) || window.MutationObserver;
  new Observer(function () {
    requestAnimationFrame(function () {
      siteReport('player-state', state());
    });
  }).observe(player, {attributes: true, attributeFilter: ['class']});
  window.addEventListener('load', function () {
    siteReport('player-ready', state());
  });
})();
