// The reference for tests/e2e/test_video.py: the same player page, in the
// frameset's content frame, plays each format in Debian's Chromium (the
// product's engine family), driven by the Chromium tests' playwright-core
// set-up. The page script runs in every frame, as in the product.
//
// Needs VANU_MEDIA_DIR: the clips of make_media.py (CTest's media_prepare).

import { after, before, test } from 'node:test';
import { spawn } from 'node:child_process';
import assert from 'node:assert/strict';
import {
  ROOT, closeCleanly, frameOf, newToken, openContext, useHarness, waitUntil,
} from '../chromium/harness.mjs';

const h = useHarness();
const MEDIA_DIR = process.env.VANU_MEDIA_DIR;
// clip: whether video.js feeds it through MSE, with its own HLS engine
const FORMATS = { 'mp4': false, 'hls-ts': true, 'hls-fmp4': true, 'webm': false };
const PLAYED = 1.5;  // seconds of media that count as playing
const media = {};

// tests/media/media_site.py on a free port; resolves to its origin.
function startMediaSite() {
  return new Promise((resolveStart, rejectStart) => {
    const child = spawn('/usr/bin/python3', [`${ROOT}/tests/media/media_site.py`, '--media', MEDIA_DIR],
      { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      err += chunk;
      const serving = /media site: serving (\S+)/.exec(err);
      if (serving) resolveStart({ child, origin: serving[1] });
    });
    child.on('exit', (code) => rejectStart(new Error(`media site exited (${code}): ${err}`)));
  });
}

before(async () => {
  assert.ok(MEDIA_DIR, 'VANU_MEDIA_DIR must name the clips of make_media.py');
  Object.assign(media, await startMediaSite());
});

after(() => {
  media.child?.kill('SIGTERM');
});

async function playback(token) {
  const res = await fetch(`${media.origin}/probes?token=${token}`);
  return (await res.json()).probes.filter((p) => p.kind === 'playback').map((p) => p.data);
}

async function openPlayer(clip) {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await ctx.context.newPage();
  await page.goto(`${media.origin}/u/${token}/frameset?src=vjs.html%3Fmedia%3D${clip}`);
  // Chromium's own policy refuses sound without a gesture (vanu allows it):
  // the user's click on the player's play button starts it here.
  await waitUntil(async () => (await playback(token)).some((d) => d.event === 'play-refused'));
  await frameOf(page, 'vjs.html').click('.vjs-big-play-button');
  return { token, ctx };
}

test('the first frame shown is the first of the video (red for its first segment)', async () => {
  const { token, ctx } = await openPlayer('hls-marked');
  const start = await waitUntil(async () => {
    const res = await fetch(`${media.origin}/probes?token=${token}`);
    return (await res.json()).probes.find((p) => p.kind === 'start')?.data;
  }, { timeout: 60000 });
  assert.ok(start.presentedMediaTime < 0.1, JSON.stringify(start));
  const [red, green, blue] = start.presentedColour;
  assert.ok(red > 200 && Math.max(green, blue) < 60, JSON.stringify(start));
  await closeCleanly(ctx);
});

for (const [clip, throughMse] of Object.entries(FORMATS)) {
  test(`${clip} plays in the player in the frameset's content frame`, async () => {
    const { token, ctx } = await openPlayer(clip);
    const played = await waitUntil(async () => {
      const seen = await playback(token);
      assert.equal(seen.find((d) => d.error), undefined);
      return seen.find((d) => d.event === 'timeupdate' && d.currentTime > PLAYED && d.frames > 0);
    }, { timeout: 60000, describe: async () => JSON.stringify((await playback(token)).slice(-3)) });
    assert.equal(played.mse, throughMse);
    assert.equal(played.muted, false);
    await closeCleanly(ctx);
  });
}
