// The page script's messages in Chromium: heartbeat, frame
// enumeration, cap, clicks, window.open, location hooks, the once-per-window
// guard. Every message must arrive twice: as a beacon and as a fetch.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  SCRIPT, SITE, closeCleanly, frameOf, newToken, openContext, openPage, prefix, probes, settle,
  useHarness, waitUntil,
} from './harness.mjs';

const h = useHarness();

test('INJECTED and FULLSCREEN-FIX arrive once from every frame of the start page, tagged TOP or FRAME', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'exeIndex.php');
  const frames = page.frames();
  const paths = frames.map((f) => new URL(f.url()).pathname).sort();
  assert.deepEqual(paths, ['exeIndex.php', 'main.html', 'nav.html', 'nested.html', 'nested2.html', 'slow']
    .map((p) => `/u/${token}/${p}`));
  assert.equal(prefix(page, page.mainFrame()), `[TOP:/u/${token}/exeIndex.php] `);
  assert.equal(prefix(page, frameOf(page, 'nested2.html')), `[FRAME:/u/${token}/nested2.html] `);

  for (const f of frames) {
    const path = new URL(f.url()).pathname;
    await h.beacons.waitFor(prefix(page, f) + 'INJECTED');
    await h.beacons.waitFor(prefix(page, f) + 'FULLSCREEN-FIX installed @' + path);
  }
  await settle(h);
  for (const f of frames) {
    const path = new URL(f.url()).pathname;
    h.beacons.expectBoth(prefix(page, f) + 'INJECTED');
    h.beacons.expectBoth(prefix(page, f) + 'FULLSCREEN-FIX installed @' + path);
  }
  // The documents were empty when the script ran: no FRAME-EL, nothing else.
  assert.equal(h.beacons.under(token).length, frames.length * 2 * 2);
  await closeCleanly(ctx);
});

test('FRAME-EL lists the top window\'s frame elements in document order, after INJECTED', async () => {
  const token = newToken();
  const ctx = await openContext(h, { inject: false });
  const page = await openPage(ctx, token, 'frames-el.html');
  // Run the script over a document that already has its frames. A recording
  // fetch, in place before the script starts, shows the order of sending; the
  // last start-up message ends the recording.
  const sent = await page.evaluate((script) => new Promise((resolve) => {
    const order = [];
    const engineFetch = window.fetch;
    window.fetch = function (url, init) {
      order.push(init.body);
      if (init.body.includes('FULLSCREEN-FIX installed')) resolve(order);
      return engineFetch.call(window, url, init);
    };
    (0, eval)(script);
  }), SCRIPT);
  const p = `[TOP:/u/${token}/frames-el.html] `;
  const expected = [
    p + 'INJECTED',
    p + `FRAME-EL #0 src=${SITE}/u/${token}/blank.html id=f0 name=first`,
    p + 'FRAME-EL #1 src=(empty) id=f1 name=',
    p + `FRAME-EL #2 src=${SITE}/u/${token}/nested2.html id= name=third`,
    p + 'FRAME-EL #3 src=(empty) id= name=',
    p + `FULLSCREEN-FIX installed @/u/${token}/frames-el.html`,
  ];
  assert.deepEqual(sent, expected);
  for (const m of expected) await h.beacons.expect(m);

  // The start page's frameset: its two frames.
  const top = await openPage(ctx, token, 'exeIndex.php');
  await top.evaluate(SCRIPT);
  const q = `[TOP:/u/${token}/exeIndex.php] `;
  await h.beacons.expect(q + `FRAME-EL #0 src=${SITE}/u/${token}/nav.html id=nav-frame name=nav`);
  await h.beacons.expect(q + `FRAME-EL #1 src=${SITE}/u/${token}/main.html id=main-frame name=main`);
  await settle(h);
  assert.equal(h.beacons.texts(/ FRAME-EL /).filter((m) => m.startsWith(q)).length, 2);

  // A sub-frame does not enumerate: only the top window does.
  const nested = frameOf(top, 'nested.html');
  await nested.evaluate(SCRIPT);  // nested's window never ran it, so this is its first run
  await h.beacons.expect(`[FRAME:/u/${token}/nested.html] INJECTED`);
  await settle(h);
  assert.equal(h.beacons.texts(/^\[FRAME:[^\]]*\] FRAME-EL /).length, 0);
  assert.deepEqual(ctx.errors, []);
  await ctx.context.close();
});

test('the cap: the 121st capped message of a window is sent, the 122nd and later are dropped', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'cap.html');
  // 130 clicks, 5 ms apart. Capped message 0 was "FULLSCREEN-FIX installed".
  await page.evaluate(() => new Promise((r) => window.capClick(r)));
  const p = `[TOP:/u/${token}/cap.html] `;
  const click = (n) => `${p}CLICK <button> =cap-${String(n).padStart(3, '0')} / ` +
    '<div#buttons> =buttons / <body> =cap-body / <html> =cap-page';
  await h.beacons.waitFor(click(120));  // the 121st capped message
  await settle(h);
  h.beacons.expectBoth(p + `FULLSCREEN-FIX installed @/u/${token}/cap.html`);
  for (let n = 1; n <= 120; n++) h.beacons.expectBoth(click(n));
  for (let n = 121; n <= 130; n++) {
    assert.deepEqual(h.beacons.count(click(n)), { beacon: 0, fetch: 0, other: 0 }, `cap-${n} is dropped`);
  }
  // INJECTED is not capped and does not count: 1 + 121 messages, each twice.
  h.beacons.expectBoth(p + 'INJECTED');
  assert.equal(h.beacons.under(token).length, (1 + 121) * 2);
  assert.deepEqual(ctx.errors, []);
  await ctx.context.close();
});

test('CLICK describes the target and up to five ancestors: the span-in-button and link cases', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'click.html');
  const p = `[TOP:/u/${token}/click.html] `;
  const outer = ' / <body> =click-body / <html> =click-page';

  await page.click('button[title="x"] span');
  await h.beacons.expect(p + 'CLICK <span.a.b> =text / <button> =x' + outer);

  await page.click('#blank-class');
  await h.beacons.expect(p + 'CLICK <div#blank-class.> =空白类名' + outer);

  await page.click('#svg text');
  await h.beacons.expect(p + 'CLICK <text> =svg-text / <svg#svg> =svg-text' + outer);

  await page.click('#aria');
  await h.beacons.expect(p + 'CLICK <button#aria> =关闭' + outer);

  await page.click('#long');
  await h.beacons.expect(p + 'CLICK <p#long> =0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij' + outer);

  await page.click('#deep');
  await h.beacons.expect(p + 'CLICK <span#deep> =深 / <div> =d6 / <div> =d5 / <div> =d4 / <div> =d3 / <div> =d2');

  // The link: its absolute href; the click goes on to navigate.
  await Promise.all([page.waitForURL(/landing\.html$/), page.click('#link')]);
  await h.beacons.expect(
    p + `CLICK <a#link.nav-link> =去落地页 href=${SITE}/u/${token}/landing.html` + outer);
  await h.beacons.expect(`[TOP:/u/${token}/landing.html] INJECTED`);
  assert.deepEqual(ctx.errors, []);
  await ctx.context.close();
});

test('window.open: logged with its first two arguments, then the saved function runs', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'nav.html');
  const p = `[TOP:/u/${token}/nav.html] `;

  const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('#open-none')]);
  await h.beacons.expect(p + 'window.open url=undefined name=undefined');
  assert.equal(popup.url(), 'about:blank');
  const reports = await waitUntil(async () => {
    const found = await probes(token, 'window-open');
    return found.length ? found : null;
  });
  assert.equal(reports[0].data.returned, true, 'the engine\'s window.open ran and returned a window');

  const [popup2] = await Promise.all([page.waitForEvent('popup'), page.click('#open-http')]);
  await h.beacons.expect(p + `window.open url=${SITE}/landing.html?from=open-http name=vanuHttp`);
  await popup2.waitForLoadState();
  // The pop-up's first document is the initial about:blank, and the script ran
  // there. Its same-origin navigation to landing.html keeps that Window object
  // (HTML's reuse of the initial about:blank window), so the guard holds and
  // landing.html gets no second run. The about:blank document's fetches are
  // cut off by the navigation; their rejections, left unhandled on purpose, surface as page errors of the pop-up.
  assert.equal(await popup2.evaluate(() => window.__vanuInit), true);
  // The same holds for the first pop-up, whose about:blank is committed again.
  const openerErrors = ctx.errors.filter((e, i) => ctx.errorPages[i] === page);
  const popupErrors = ctx.errors.filter((e, i) => ctx.errorPages[i] !== page);
  assert.ok(popupErrors.every((e) => e.endsWith(': Failed to fetch')), popupErrors.join('\n'));
  assert.deepEqual(openerErrors, []);

  // With a page function saved in place of the engine's: same receiver, the
  // arguments exactly as passed, its result returned; null if it throws.
  const plain = await openContext(h, { inject: false });
  const spyPage = await openPage(plain, token, 'blank.html');
  const result = await spyPage.evaluate((script) => {
    const calls = [];
    window.open = function () {
      calls.push({ receiverIsWindow: this === window, args: Array.from(arguments) });
      if (arguments[0] === 'throw') throw new Error('page open failed');
      return 'page-result';
    };
    (0, eval)(script);
    return {
      replaced: window.open.toString().indexOf('calls.push') < 0,
      none: window.open(),
      two: window.open('a.html', 'n', 'features'),
      thrown: window.open('throw'),
      calls,
    };
  }, SCRIPT);
  assert.deepEqual(result, {
    replaced: true,
    none: 'page-result',
    two: 'page-result',
    thrown: null,
    calls: [
      { receiverIsWindow: true, args: [] },
      { receiverIsWindow: true, args: ['a.html', 'n', 'features'] },
      { receiverIsWindow: true, args: ['throw'] },
    ],
  });
  const q = `[TOP:/u/${token}/blank.html] `;
  await h.beacons.expect(q + 'window.open url=undefined name=undefined');
  await h.beacons.expect(q + 'window.open url=a.html name=n');
  await h.beacons.expect(q + 'window.open url=throw name=undefined');
  assert.deepEqual(plain.errors, []);
  await ctx.context.close();
  await plain.context.close();
});

test('location hooks are only attempted: Chromium keeps its own members and nothing is logged', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'blank.html');
  const state = await page.evaluate(() => {
    const native = (f) => Function.prototype.toString.call(f).includes('[native code]');
    location.assign('#assigned');
    location.replace('#replaced');
    location.href = '#set';
    return {
      assign: native(location.assign),
      replace: native(location.replace),
      prototypeHref: Object.getOwnPropertyDescriptor(Location.prototype, 'href') === undefined,
      hash: location.hash,
    };
  });
  assert.deepEqual(state, { assign: true, replace: true, prototypeHref: true, hash: '#set' });
  await h.beacons.waitFor(`[TOP:/u/${token}/blank.html] INJECTED`);
  await settle(h);
  assert.deepEqual(h.beacons.under(token).filter((r) => / location\./.test(r.message)), []);
  assert.deepEqual(ctx.errors, []);
  await ctx.context.close();
});

test('the guard: a second run in the same window, or a window already flagged, does nothing', async () => {
  const token = newToken();
  // The engine runs the script twice in every frame (registered twice).
  const ctx = await openContext(h, { injections: 2 });
  const page = await openPage(ctx, token, 'exeIndex.php');
  const main = frameOf(page, 'main.html');
  await h.beacons.waitFor(prefix(page, main) + 'INJECTED');
  await settle(h);
  for (const f of page.frames()) h.beacons.expectBoth(prefix(page, f) + 'INJECTED');

  // A third run, by hand, in the player's frame.
  const stylesBefore = await main.evaluate(() => {
    window.testSavedOpen = window.open;
    return document.querySelectorAll('style[data-vanu]').length;
  });
  assert.equal(stylesBefore, 3);  // theater, sb, sb2
  const count = h.beacons.under(token).length;
  await main.evaluate(SCRIPT);
  const afterRun = await main.evaluate(() => ({
    sameOpen: window.open === window.testSavedOpen,
    styles: document.querySelectorAll('style[data-vanu]').length,
  }));
  assert.deepEqual(afterRun, { sameOpen: true, styles: 3 });
  await main.click('#intro');
  const clickText = prefix(page, main) + 'CLICK <p#intro> =课程列表 · 第一讲 / <div.below> =';
  await waitUntil(() => h.beacons.under(token).length >= count + 2);
  await settle(h);
  const added = h.beacons.under(token).slice(count).map((r) => r.message);
  assert.equal(added.length, 2, 'one CLICK, once per channel: ' + added.join(' | '));
  assert.ok(added.every((m) => m.startsWith(clickText)), added.join(' | '));

  // A window whose flag is already set gets nothing at all.
  const plain = await openContext(h, { inject: false });
  const flagged = await openPage(plain, token, 'click.html');
  const result = await flagged.evaluate((script) => {
    const open = window.open;
    window.__vanuInit = 'already';
    (0, eval)(script);
    return { sameOpen: window.open === open, styles: document.querySelectorAll('style[data-vanu]').length };
  }, SCRIPT);
  assert.deepEqual(result, { sameOpen: true, styles: 0 });
  await flagged.click('#aria');
  await settle(h);
  assert.equal(h.beacons.all().filter((r) => r.message.includes(`/u/${token}/click.html]`)).length, 0);
  assert.deepEqual(ctx.errors, []);
  assert.deepEqual(plain.errors, []);
  await ctx.context.close();
  await plain.context.close();
});
