/*
 * Runs in every frame before the page's scripts (WebKitGTK only).
 *
 * The engine's media back end keeps a sample's time in whole nanoseconds,
 * truncated, and adds a media source buffer's timestampOffset to it as given.
 * Players of MPEG-TS streams set the offset to minus the stream's first
 * presentation time (1.4666... s for ffmpeg's 1.4 s start and two B-frames
 * at 30 frames/s): the first key frame then lands a fraction of a nanosecond
 * before 0, outside the append window, and the engine drops it with every
 * frame up to the next key frame, the first segment of every video. Rounding
 * the offset up to a whole microsecond (Chromium's own resolution) keeps that
 * frame at 0 or after; nothing moves by more than a microsecond.
 */
(function () {
  try {
    var prototype = window.SourceBuffer && window.SourceBuffer.prototype;
    var offset = prototype && Object.getOwnPropertyDescriptor(prototype, 'timestampOffset');
    if (!offset || !offset.set || !offset.configurable) {
      return;
    }
    var set = offset.set;
    var ceil = Math.ceil;
    var apply = Reflect.apply;
    Object.defineProperty(prototype, 'timestampOffset', {
      configurable: true,
      enumerable: offset.enumerable,
      get: offset.get,
      set: function timestampOffset(value) {
        var seconds = +value;
        // Within a nanosecond of a whole microsecond counts as on it.
        if (seconds === seconds && seconds !== Infinity && seconds !== -Infinity) {
          value = ceil(seconds * 1e6 - 1e-3) / 1e6;
        }
        return apply(set, this, [value]);
      }
    });
  } catch (e) {}
})();
