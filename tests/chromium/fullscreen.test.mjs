// The full-screen repair in Chromium: the
// player's control is intercepted; in the frameset's sub-frame the engine
// refuses full screen and the theater layout takes over; at the top level the
// engine grants it and the change observers report it.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  SCRIPT, THEATER_CSS, closeCleanly, frameOf, newToken, openContext, openPage, pastFallback, prefix,
  probes, settle, useHarness, waitUntil,
} from './harness.mjs';

const h = useHarness();

const NORMAL_RECT = { x: 20, y: 20, width: 480, height: 270 };  // player.css
const CONTROL = '.vjs-fullscreen-control';
const CONTROL_ENTRY = '<button.vjs-fullscreen-control.vjs-control.vjs-button> =全屏';

// The engine's own console report of a refused full-screen request; the
// player's handler would cause it too. The script itself writes nothing.
const engineNotes = (messages) => messages.filter((m) => !m.includes('Permissions policy violation: fullscreen'));

// After an enter attempt the 250 ms fallback timer is pending; it adds
// vanu-theater again if theater was left before it fired (which the design
// allows). The tests let it have its turn (pastFallback) before leaving theater.

const playerState = (frame) => frame.evaluate(() => window.playerState());
const waitForTheater = (frame, on) =>
  waitUntil(async () => {
    const s = await playerState(frame);
    return s.theater === on ? s : null;
  });

test('in the frameset\'s sub-frame the control toggles the theater layout; the player\'s handler never runs', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'exeIndex.php');
  const main = frameOf(page, 'main.html');
  const p = prefix(page, main);
  assert.equal(p, `[FRAME:/u/${token}/main.html] `);
  assert.deepEqual((await playerState(main)).rect, NORMAL_RECT);
  assert.equal(await main.evaluate(() => document.querySelector('style[data-vanu=theater]').textContent),
    THEATER_CSS);

  // Click 1: the native request is refused in this frame, so theater comes on
  // and the player fills the frame's viewport (800 x 940 under the 60 px bar).
  await main.click(CONTROL);
  await h.beacons.expect(p + 'FULLSCREEN enter attempt');
  const theater = await waitForTheater(main, true);
  assert.deepEqual(theater.viewport, { width: 800, height: 940 });
  assert.deepEqual(theater.rect, { x: 0, y: 0, width: 800, height: 940 });
  assert.equal(theater.fullscreen, false);
  assert.equal(theater.handlerRuns, 0);
  assert.ok(h.beacons.texts(/ CLICK /).some((m) => m.startsWith(p) && m.includes(CONTROL_ENTRY)),
    'the click on the control is logged too');
  await pastFallback(main);

  // Click 2: theater is on, so the control leaves it.
  await main.click(CONTROL);
  await h.beacons.expect(p + 'FULLSCREEN exit');
  const normal = await waitForTheater(main, false);
  assert.deepEqual(normal.rect, NORMAL_RECT);

  // Click 3, then Escape: Escape leaves theater, sends nothing, keeps its default.
  await main.click(CONTROL);
  await h.beacons.expect(p + 'FULLSCREEN enter attempt', 2);
  await waitForTheater(main, true);
  await pastFallback(main);
  await main.evaluate(() => {
    window.escapeSeen = [];
    window.addEventListener('keydown', (e) => window.escapeSeen.push([e.key, e.defaultPrevented]));
  });
  await page.keyboard.press('Escape');
  const afterEscape = await waitForTheater(main, false);
  assert.deepEqual(afterEscape.rect, NORMAL_RECT);
  assert.deepEqual(await main.evaluate(() => window.escapeSeen), [['Escape', false]]);
  await settle(h);
  h.beacons.expectBoth(p + 'FULLSCREEN exit', 1);
  assert.equal(h.beacons.texts(/ FULLSCREEN-CHANGE /).filter((m) => m.startsWith(p)).length, 0,
    'no full-screen change happened in the frame');
  assert.equal((await playerState(main)).handlerRuns, 0);

  // The site's own reports of the player, for tests that cannot look inside
  // the frame: one with the theater geometry.
  const states = await probes(token, 'player-state');
  assert.ok(states.some((s) => s.data.theater && s.data.rect.width === 800 && s.data.rect.height === 940),
    JSON.stringify(states));
  assert.deepEqual((await probes(token, 'player-handler')).length, 0);
  assert.deepEqual(ctx.errors, []);
  assert.deepEqual(engineNotes(ctx.consoleMessages), []);
  await ctx.context.close();
});

test('at the top level the engine grants full screen; the change observers report entering and leaving', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'main.html');
  const p = `[TOP:/u/${token}/main.html] `;
  const at = ` @/u/${token}/main.html`;

  await page.click(CONTROL);
  await h.beacons.expect(p + 'FULLSCREEN enter attempt');
  await h.beacons.expect(p + 'FULLSCREEN-CHANGE active=<DIV>player-container-id video-js vjs-default-skin' + at);
  // The fallback has its turn while full screen is on: no theater. (Where
  // the engine refuses, the same turn brings theater on: the frameset test.)
  await pastFallback(page);
  let s = await playerState(page);
  assert.equal(s.fullscreen, true);
  assert.equal(s.theater, false);

  await page.click(CONTROL);
  await h.beacons.expect(p + 'FULLSCREEN exit');
  await h.beacons.expect(p + 'FULLSCREEN-CHANGE active=NONE' + at);
  s = await waitUntil(async () => {
    const now = await playerState(page);
    return now.fullscreen ? null : now;
  });
  assert.equal(s.theater, false);
  assert.deepEqual(s.rect, NORMAL_RECT);
  assert.equal(s.handlerRuns, 0);
  await closeCleanly(ctx);
});

test('the click is logged before it is intercepted (listener 1 runs before listener 2)', async () => {
  const token = newToken();
  const ctx = await openContext(h, { inject: false });
  const page = await openPage(ctx, token, 'noplayer.html');
  await page.evaluate((script) => {
    window.sent = [];
    const engineFetch = window.fetch;
    window.fetch = function (url, init) {
      window.sent.push(init.body);
      return engineFetch.call(window, url, init);
    };
    (0, eval)(script);
  }, SCRIPT);
  await page.click('#fs');
  const p = `[TOP:/u/${token}/noplayer.html] `;
  // After INJECTED and FULLSCREEN-FIX, which leave once the script's start is over.
  const sent = await waitUntil(() => page.evaluate(() => (window.sent.length >= 4 ? window.sent.slice(2) : null)));
  assert.equal(sent.length, 2);
  assert.ok(sent[0].startsWith(p + 'CLICK <span#fs-label> =全屏 / <button#fs.vjs-fullscreen-control> =全屏'), sent[0]);
  assert.equal(sent[1], p + 'FULLSCREEN no-player');
  await ctx.context.close();
});

test('FULLSCREEN no-player: the control is swallowed even with no player and no video', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'noplayer.html');
  const p = `[TOP:/u/${token}/noplayer.html] `;
  await page.click('#fs-label');
  await h.beacons.expect(p + 'FULLSCREEN no-player');
  await page.click('#fs');
  await h.beacons.expect(p + 'FULLSCREEN no-player', 2);
  assert.equal(await page.evaluate(() => window.controlHandlerRuns), undefined, 'the page\'s handler never ran');
  await closeCleanly(ctx);
});

test('a bare <video> gets vanu-theater, but the theater rule does not match it: the layout stays', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'frameset?src=video.html');
  const frame = frameOf(page, 'video.html');
  const p = prefix(page, frame);
  const rect = () => frame.evaluate(() => {
    const v = document.getElementById('bare');
    const r = v.getBoundingClientRect();
    return { theater: v.classList.contains('vanu-theater'), x: r.left, y: r.top, width: r.width, height: r.height };
  });
  const before = await rect();
  assert.deepEqual(before, { theater: false, x: 20, y: 20, width: 320, height: 180 });
  await frame.click('#fs');
  await h.beacons.expect(p + 'FULLSCREEN enter attempt');
  const on = await waitUntil(async () => {
    const r = await rect();
    return r.theater ? r : null;
  });
  assert.deepEqual(on, { ...before, theater: true });
  await pastFallback(frame);
  await frame.click('#fs');
  await h.beacons.expect(p + 'FULLSCREEN exit');
  assert.deepEqual(await rect(), before);
  assert.deepEqual(ctx.errors, []);
  assert.deepEqual(engineNotes(ctx.consoleMessages), []);
  await ctx.context.close();
});
