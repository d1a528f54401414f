// Hostile pages in Chromium: pages that
// make the usual globals throw, pages that freeze the prototypes, pages with
// no head. Each loads with no page error, and the script still works there,
// at the top level and in the frameset's sub-frame.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  frameOf, newToken, openContext, openPage, prefix, useHarness, waitUntil,
} from './harness.mjs';

const h = useHarness();

const withoutParent = (mark) => mark.replace(/@.*/, '');

// What each page has: a player (theater possible), the span-in-button.
const PAGES = {
  'hostile-overrides.html': { player: true, button: true, head: true },
  'hostile-frozen.html': { player: true, button: true, head: true },
  'nohead.html': { player: false, button: false, head: false },
  'nohead.xhtml': { player: false, button: false, head: false },
};

for (const [name, has] of Object.entries(PAGES)) {
  for (const inFrame of [false, true]) {
    const where = inFrame ? 'in the frameset\'s sub-frame' : 'at the top level';
    test(`${name} ${where}: no page error, and the script still works`, async () => {
      const token = newToken();
      const ctx = await openContext(h);
      const page = await openPage(ctx, token, inFrame ? `frameset?src=${name}` : name);
      const frame = inFrame ? frameOf(page, name) : page.mainFrame();
      const p = prefix(page, frame);
      const path = new URL(frame.url()).pathname;

      // The channel survives the page's replacements: both requests arrive.
      await h.beacons.expect(p + 'INJECTED');
      await h.beacons.expect(p + 'FULLSCREEN-FIX installed @' + path);

      // Where the styles went: sb2 at DOMContentLoaded into the head (the
      // root when there is none); the order of the three may vary. Asked
      // through the root, since one page made document.querySelectorAll throw.
      const styles = await frame.evaluate(() => ({
        head: document.head === null ? null : document.head.nodeName.toUpperCase(),
        marks: Array.from(document.documentElement.querySelectorAll('style[data-vanu]'),
          (s) => `${s.getAttribute('data-vanu')}@${s.parentNode.nodeName.toUpperCase()}`),
      }));
      assert.deepEqual(styles.marks.map(withoutParent).sort(), ['sb', 'sb2', 'theater']);
      assert.equal(styles.head, has.head ? 'HEAD' : null);
      assert.ok(styles.marks.includes(has.head ? 'sb2@HEAD' : 'sb2@HTML'), styles.marks.join());
      if (!has.head) assert.ok(styles.marks.every((m) => m.endsWith('@HTML')), styles.marks.join());

      // Key blocking.
      const keys = await frame.evaluate(() => ['F11', 'F12'].map((key) =>
        document.documentElement.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }))));
      assert.deepEqual(keys, [false, false]);

      if (has.button) {
        await frame.click('button[title="x"] span');
        // Sent after the page replaced fetch, Blob and sendBeacon: both arrive.
        const start = p + 'CLICK <span.a.b> =text / <button> =x / <p> =text / <body> =';
        const click = await waitUntil(() => h.beacons.texts(/ CLICK /).find((m) => m.startsWith(start)));
        await h.beacons.expect(click);
      }
      if (has.player) {
        await frame.click('.vjs-fullscreen-control');
        await h.beacons.expect(p + 'FULLSCREEN enter attempt');
        const state = await waitUntil(async () => {
          const s = await frame.evaluate(() => window.playerState());
          return s.theater || s.fullscreen ? s : null;
        });
        assert.equal(state.handlerRuns, 0);
        if (inFrame) {
          assert.deepEqual(state.rect, { x: 0, y: 0, width: state.viewport.width, height: state.viewport.height });
        }
      }
      if (name === 'nohead.html') {
        await frame.click('#fs');
        await h.beacons.expect(p + 'FULLSCREEN no-player');
      }
      assert.deepEqual(ctx.errors, []);
      await ctx.context.close();
    });
  }
}

test('the hostile pages really are hostile', async () => {
  const token = newToken();
  const ctx = await openContext(h, { inject: false });
  const overrides = await openPage(ctx, token, 'hostile-overrides.html');
  const thrown = await overrides.evaluate(() => {
    const tries = {
      fetch: () => fetch('x'),
      Blob: () => new Blob(['x']),
      querySelector: () => document.querySelector('p'),
      MutationObserver: () => new MutationObserver(() => {}),
      sendBeacon: () => navigator.sendBeacon('x', 'y'),
    };
    return Object.entries(tries).map(([k, f]) => {
      try {
        f();
        return `${k}: no error`;
      } catch (e) {
        return `${k}: ${e.message}`;
      }
    });
  });
  assert.deepEqual(thrown, [
    'fetch: hostile page: fetch', 'Blob: hostile page: Blob',
    'querySelector: hostile page: document.querySelector', 'MutationObserver: hostile page: MutationObserver',
    'sendBeacon: hostile page: sendBeacon',
  ]);
  const frozen = await openPage(ctx, token, 'hostile-frozen.html');
  assert.deepEqual(await frozen.evaluate(() => [
    Object.isFrozen(Object.prototype), Object.isFrozen(Document.prototype), Object.isFrozen(Element.prototype),
    window.hostileFrozen > 30,
  ]), [true, true, true, true]);
  const nohead = await openPage(ctx, token, 'nohead.html');
  assert.equal(await nohead.evaluate(() => document.head), null);
  assert.deepEqual(ctx.errors, []);
  await ctx.context.close();
});
