// Keeps the first frames of a media source stream. The engine keeps a
// sample's time in whole nanoseconds, truncated, and rounds a source buffer's
// timestampOffset to whole microseconds. Players of MPEG-TS streams set the
// offset to minus the stream's first presentation time (1.4666... s for
// ffmpeg's 1.4 s start and two B-frames at 30 frames/s): the first key frame
// then lands a fraction of a microsecond before 0, outside the append window,
// and the engine drops it with every frame up to the next key frame, the
// first segment of every video. Rounding the offset up to a whole microsecond
// keeps that frame at 0 or after; nothing moves by a microsecond or more.
// (The frames that then decode before 0 are the media plugin's part:
// gstreamer/h264_parse_bin.cpp.) Runs in the page's world, since the page's
// player sets the offset there.
(function () {
  'use strict';
  try {
    const prototype = window.SourceBuffer && window.SourceBuffer.prototype;
    const offset = prototype && Object.getOwnPropertyDescriptor(prototype, 'timestampOffset');
    if (!offset || !offset.set || !offset.configurable) {
      return;
    }
    const set = offset.set;
    const ceil = Math.ceil;
    const isFinite = Number.isFinite;
    const apply = Reflect.apply;
    Object.defineProperty(prototype, 'timestampOffset', {
      configurable: true,
      enumerable: offset.enumerable,
      get: offset.get,
      set: function timestampOffset(value) {
        const seconds = +value;
        // Within a nanosecond of a whole microsecond counts as on it.
        return apply(set, this, [isFinite(seconds) ? ceil(seconds * 1e6 - 1e-3) / 1e6 : value]);
      }
    });
  } catch (e) {
    // A page that froze the prototype keeps the engine's own behaviour.
  }
})();
