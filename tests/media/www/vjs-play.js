// Plays the clip that ?media=NAME names in the page's video.js player, with
// sound, and reports how it goes as "playback" probes (site.js): one at each
// change of state and one per timeupdate, each with the media time, the
// frames decoded and dropped so far and the page's clock, so that a test can
// tell that frames come and at what speed the media time runs.
// "player-layout" gives the rectangles a test clicks, once playback has
// started; "codecs" what the engine answers about the formats the site may
// use; "start" how soon the first frame came, and which (reportStart). With
// &loop=1 the clip plays again and again; with &then=list the frame goes back
// to the list (videos.html) once "start" is reported.
(function () {
  var scriptRan = performance.now();
  // The first append to a source buffer and its end, for where the time to
  // the first frame goes.
  var firstAppend = {};
  if (window.SourceBuffer) {
    var append = SourceBuffer.prototype.appendBuffer;
    SourceBuffer.prototype.appendBuffer = function () {
      if (firstAppend.called === undefined) {
        firstAppend.called = performance.now();
        this.addEventListener('updateend', function () {
          firstAppend.ended = performance.now();
        }, {once: true});
      }
      return append.apply(this, arguments);
    };
  }
  var SOURCES = {
    'mp4': {src: 'media/mp4/h264-aac.mp4', type: 'video/mp4'},
    'hls-ts': {src: 'media/hls-ts/index.m3u8', type: 'application/x-mpegURL'},
    'hls-fmp4': {src: 'media/hls-fmp4/index.m3u8', type: 'application/x-mpegURL'},
    'webm': {src: 'media/webm/vp9-opus.webm', type: 'video/webm'},
    'hls-marked': {src: 'media/hls-marked/index.m3u8', type: 'application/x-mpegURL'},
    'hls-720p': {src: 'media/hls-720p/index.m3u8', type: 'application/x-mpegURL'},
    'hls-1080p': {src: 'media/hls-1080p/index.m3u8', type: 'application/x-mpegURL'},
    'hls-720p-marked': {src: 'media/hls-720p-marked/index.m3u8', type: 'application/x-mpegURL'}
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
      dropped: quality ? quality.droppedVideoFrames : null,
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

  // "start": how soon this page got to each step of showing the clip, in ms
  // after its navigation started, and what the first frame shown was: its
  // media time and the colour at its centre. "firstFrame" is what
  // requestVideoFrameCallback tells, where the engine calls it back;
  // "firstPresented" the first animation frame by which the playback quality
  // counts a frame shown, in every engine.
  function reportStart(video) {
    var start = {firstFrame: null};
    video.addEventListener('playing', function playing() {
      video.removeEventListener('playing', playing);
      start.playing = performance.now();
      start.playingAt = video.currentTime;
    });
    if (video.requestVideoFrameCallback) {
      video.requestVideoFrameCallback(function (now, frame) {
        start.firstFrame = now;
        start.firstFrameMediaTime = frame.mediaTime;
      });
    }
    requestAnimationFrame(function look(now) {
      var quality = video.getVideoPlaybackQuality();
      if (start.playing === undefined || video.paused ||
          quality.totalVideoFrames - quality.droppedVideoFrames < 1) {
        requestAnimationFrame(look);
        return;
      }
      start.firstPresented = now;
      start.presentedMediaTime = video.currentTime;
      start.presentedColour = centreColour(video);
      start.droppedBeforeFirst = quality.droppedVideoFrames;
      var nav = performance.getEntriesByType('navigation')[0] || {};
      start.domContentLoaded = nav.domContentLoadedEventStart || null;
      start.responseEnd = nav.responseEnd || null;
      var media = performance.getEntriesByType('resource').filter(function (entry) {
        return entry.name.indexOf('/media/') >= 0;
      });
      start.firstMediaRequest = media.length ? media[0].startTime : null;
      start.timeOrigin = performance.timeOrigin;
      start.scriptRan = scriptRan;
      start.firstAppend = firstAppend.called;
      start.firstAppendEnded = firstAppend.ended;
      // Request start and response end of the player script, the manifest
      // and the first segment.
      start.requests = {};
      performance.getEntriesByType('resource').forEach(function (entry) {
        var file = entry.name.replace(/[?#].*$/, '').replace(/^.*\//, '');
        if (/^(video\.min\.js|index\.m3u8|segment000\.ts)$/.test(file) &&
            !start.requests[file]) {
          start.requests[file] = [entry.startTime, entry.responseEnd];
        }
      });
      // One more frame's time for requestVideoFrameCallback's answer, and the
      // load event, which the media element may hold back.
      setTimeout(function () {
        whenLoaded(function () {
          var loaded = performance.getEntriesByType('navigation')[0] || {};
          start.loadEvent = loaded.loadEventStart || null;
          siteReport('start', start);
          if (/[?&]then=list/.test(location.search)) {
            setTimeout(function () {
              location.replace('videos.html?media=' + name);
            }, 500);
          }
        });
      }, 100);
    });
  }

  function whenLoaded(then) {
    if (document.readyState === 'complete') {
      setTimeout(then, 0);  // after the load event's own handlers
    } else {
      window.addEventListener('load', function () {
        setTimeout(then, 0);
      });
    }
  }

  function centreColour(video) {
    try {
      var canvas = document.createElement('canvas');
      canvas.width = canvas.height = 1;
      var context = canvas.getContext('2d');
      context.drawImage(video, video.videoWidth / 2, video.videoHeight / 2, 1, 1, 0, 0, 1, 1);
      return Array.prototype.slice.call(context.getImageData(0, 0, 1, 1).data, 0, 3);
    } catch (e) {
      return String(e);
    }
  }

  if (!SOURCES[name]) {
    siteReport('playback', {event: 'unknown-media', media: name});
    return;
  }
  player.src(SOURCES[name]);
  reportStart(player.tech(true).el());
  var started = player.play();
  if (started && started.then) {
    started.then(null, function (e) {
      siteReport('playback', {event: 'play-refused', media: name, message: String(e)});
    });
  }
})();
