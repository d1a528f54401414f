// Plays the clip that ?media=NAME names in the page's video.js player, with
// sound, and reports how it goes as "playback" probes (site.js): one at each
// change of state and one per timeupdate, each with the media time, the
// frames decoded so far and the page's clock, so that a test can tell that
// frames come and at what speed the media time runs. "player-layout" gives
// the rectangles a test clicks, once playback has started; "codecs" what the
// engine answers about the formats the site may use. With &loop=1 the clip
// plays again and again.
(function () {
  var SOURCES = {
    'mp4': {src: 'media/mp4/h264-aac.mp4', type: 'video/mp4'},
    'hls-ts': {src: 'media/hls-ts/index.m3u8', type: 'application/x-mpegURL'},
    'hls-fmp4': {src: 'media/hls-fmp4/index.m3u8', type: 'application/x-mpegURL'},
    'webm': {src: 'media/webm/vp9-opus.webm', type: 'video/webm'},
    'bench-720p': {src: 'media/bench-720p/h264-720p.mp4', type: 'video/mp4'}
  };
  var name = (/[?&]media=([\w-]+)/.exec(location.search) || [])[1];
  // The control bar stays up (no inactivity timeout), so that a click on a
  // control lands on it whenever it comes.
  var player = videojs('player-container-id',
                       {loop: /[?&]loop=1/.test(location.search), inactivityTimeout: 0});

  var TYPES = {
    'H.264/AAC in MP4': 'video/mp4; codecs="avc1.42E01E, mp4a.40.2"',
    'MP3': 'audio/mpeg',
    'VP9/Opus in WebM': 'video/webm; codecs="vp9, opus"',
    'AV1 in WebM': 'video/webm; codecs="av01.0.05M.08"',
    'AV1 in MP4': 'video/mp4; codecs="av01.0.05M.08"'
  };
  var MSE_TYPES = {
    'H.264 in fMP4': 'video/mp4; codecs="avc1.42E01E"',
    'AAC in fMP4': 'audio/mp4; codecs="mp4a.40.2"',
    'VP9 in WebM': 'video/webm; codecs="vp9"'
  };
  var support = {playable: {}, mse: {}};
  var probe = document.createElement('video');
  Object.keys(TYPES).forEach(function (format) {
    support.playable[format] = probe.canPlayType(TYPES[format]);
  });
  Object.keys(MSE_TYPES).forEach(function (format) {
    support.mse[format] = !!(window.MediaSource && MediaSource.isTypeSupported(MSE_TYPES[format]));
  });
  siteReport('codecs', support);

  function rect(el) {
    var r = el.getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height};
  }

  function state(event) {
    var video = player.tech(true).el();
    var quality = video.getVideoPlaybackQuality ? video.getVideoPlaybackQuality() : null;
    var error = player.error();
    var tech = player.tech(true);
    return {
      event: event,
      media: name,
      wall: performance.now() / 1000,
      currentTime: video.currentTime,
      frames: quality ? quality.totalVideoFrames : null,
      readyState: video.readyState,
      paused: video.paused,
      muted: video.muted,
      error: error ? error.code + ' ' + error.message : null,
      // Whether video.js's own HLS engine feeds the element through MSE.
      mse: !!tech.vhs,
      userAgent: navigator.userAgent
    };
  }

  ['loadedmetadata', 'playing', 'pause', 'waiting', 'ended', 'error', 'timeupdate'].forEach(
      function (event) {
        player.on(event, function () {
          siteReport('playback', state(event));
        });
      });

  // The control bar shows once playback has started.
  player.one('playing', function () {
    requestAnimationFrame(function () {
      var control = player.el().querySelector('.vjs-fullscreen-control');
      siteReport('player-layout', {player: rect(player.el()), control: rect(control)});
    });
  });

  if (!SOURCES[name]) {
    siteReport('playback', {event: 'unknown-media', media: name});
    return;
  }
  player.src(SOURCES[name]);
  var started = player.play();
  if (started && started.then) {
    started.then(null, function (e) {
      siteReport('playback', {event: 'play-refused', media: name, message: String(e)});
    });
  }
})();
