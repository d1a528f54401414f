// Key and context-menu blocking and scroll-bar hiding in Chromium,
// in every frame of the start page.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  SB_CSS, SCRIPT, THEATER_CSS, frameOf, newToken, openContext, openPage, useHarness, waitUntil,
} from './harness.mjs';

const h = useHarness();

// Installs, in a frame, a page listener that runs after the script's (window,
// bubbling) and records what it sees of each key-down and context menu.
const recordEvents = (frame) => frame.evaluate(() => {
  window.seen = [];
  window.addEventListener('keydown', (e) => window.seen.push(['keydown', e.key, e.defaultPrevented]));
  window.addEventListener('contextmenu', (e) => window.seen.push(['contextmenu', e.defaultPrevented]));
});
const seen = (frame) => frame.evaluate(() => window.seen.splice(0));

test('F11 and F12 key-downs have their default prevented in every frame; other keys and propagation are untouched', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'exeIndex.php');
  for (const frame of page.frames()) {
    await recordEvents(frame);
    const results = await frame.evaluate(() => ['F11', 'F12', 'Escape', 'a', 'F5'].map((key) => {
      const ev = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      return [key, (document.body || document.documentElement).dispatchEvent(ev)];
    }));
    assert.deepEqual(results, [['F11', false], ['F12', false], ['Escape', true], ['a', true], ['F5', true]],
      frame.url());
    assert.deepEqual(await seen(frame), [
      ['keydown', 'F11', true], ['keydown', 'F12', true], ['keydown', 'Escape', false],
      ['keydown', 'a', false], ['keydown', 'F5', false],
    ], frame.url());
  }
  // Real key presses, in the player's frame and in the navigation frame.
  for (const [name, target] of [['main.html', '#intro'], ['nav.html', 'body']]) {
    const frame = frameOf(page, name);
    await frame.click(target, { position: { x: 2, y: 2 } });  // focus: an empty spot of the frame
    for (const key of ['F11', 'F12', 'KeyA']) await page.keyboard.press(key);
    assert.deepEqual(await seen(frame),
      [['keydown', 'F11', true], ['keydown', 'F12', true], ['keydown', 'a', false]], name);
  }
  assert.deepEqual(ctx.errors, []);
  await ctx.context.close();
});

test('the context menu is prevented on the document and on the window, in every frame', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'exeIndex.php');
  for (const frame of page.frames()) {
    await recordEvents(frame);
    const results = await frame.evaluate(() => {
      const menu = () => new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      return {
        element: (document.body || document.documentElement).dispatchEvent(menu()),
        document: document.dispatchEvent(menu()),
        window: window.dispatchEvent(menu()),  // reaches only listener 12
      };
    });
    assert.deepEqual(results, { element: false, document: false, window: false }, frame.url());
    assert.deepEqual(await seen(frame),
      [['contextmenu', true], ['contextmenu', true], ['contextmenu', true]], frame.url());
  }
  const main = frameOf(page, 'main.html');
  await main.click('#intro', { button: 'right' });
  assert.deepEqual(await seen(main), [['contextmenu', true]]);
  assert.deepEqual(ctx.errors, []);
  await ctx.context.close();
});

test('every frame has the theater, "sb" and "sb2" styles, and its scroll bars are hidden', async () => {
  const token = newToken();
  const ctx = await openContext(h);
  const page = await openPage(ctx, token, 'exeIndex.php');
  for (const frame of page.frames()) {
    const styles = await frame.evaluate(() => ({
      list: Array.from(document.querySelectorAll('style[data-vanu]'), (s) => ({
        mark: s.getAttribute('data-vanu'),
        text: s.textContent,
      })),
      sb2Parent: document.querySelector('style[data-vanu=sb2]').parentNode.nodeName,
      scrollbarWidth: getComputedStyle(document.documentElement).scrollbarWidth,
    }));
    // Chromium runs the script before the root exists. The theater style and
    // the first "sb" style land when the observer or the retry first finds a
    // root; "sb2" is appended to the head at DOMContentLoaded, which in a small
    // frame may come first: the order varies, the set does not.
    styles.list.sort((a, b) => a.mark.localeCompare(b.mark));
    assert.deepEqual(styles, {
      list: [
        { mark: 'sb', text: SB_CSS },
        { mark: 'sb2', text: SB_CSS },
        { mark: 'theater', text: THEATER_CSS },
      ],
      sb2Parent: 'HEAD',
      scrollbarWidth: 'none',
    }, frame.url());
  }
  // A frame whose body the server holds back for 2.5 s, longer than the 10 ms
  // retry lasts: the styles still arrive (through the observer).
  const slow = await openPage(ctx, token, 'slow?ms=2500&stage=body');
  const marks = await slow.evaluate(() =>
    Array.from(document.querySelectorAll('style[data-vanu]'), (s) => s.getAttribute('data-vanu')));
  assert.deepEqual(marks.sort(), ['sb', 'sb2', 'theater']);
  assert.deepEqual(ctx.errors, []);
  await ctx.context.close();
});

test('the scroll-bar retry gives up after its 201st failed tick; the observer still inserts later', async () => {
  const token = newToken();
  const ctx = await openContext(h, { inject: false });
  const page = await openPage(ctx, token, 'blank.html');
  // A window whose document has no root: every addStyle fails. The interval's
  // ticks are counted through a wrapper put in place before the script runs.
  await page.evaluate((script) => {
    window.retry = { ticks: 0, clearedAfter: null, interval: null };
    const engineSetInterval = window.setInterval;
    const engineClearInterval = window.clearInterval;
    window.setInterval = function (fn, ms) {
      window.retry.interval = ms;
      return engineSetInterval.call(window, () => {
        window.retry.ticks += 1;
        fn();
      }, ms);
    };
    window.clearInterval = function (id) {
      window.retry.clearedAfter = window.retry.ticks;
      return engineClearInterval.call(window, id);
    };
    document.removeChild(document.documentElement);
    (0, eval)(script);
  }, SCRIPT);
  const retry = await waitUntil(() => page.evaluate(() => (window.retry.clearedAfter !== null ? window.retry : null)),
    { timeout: 15000 });
  assert.equal(retry.interval, 10);
  assert.equal(retry.clearedAfter, 201);
  // A root appears long after the interval stopped: the observer inserts both.
  const marks = await page.evaluate(async () => {
    document.appendChild(document.createElement('html'));
    await new Promise((r) => setTimeout(r, 50));
    return Array.from(document.querySelectorAll('style[data-vanu]'), (s) => s.getAttribute('data-vanu'));
  });
  assert.deepEqual(marks, ['theater', 'sb']);
  assert.deepEqual(ctx.errors, []);
  await ctx.context.close();
});
