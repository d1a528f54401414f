// When the page script's messages leave: a message made while its document
// loads waits for the load to be over, and what is still waiting when the page
// goes away leaves at once. Nothing is lost, nothing changes order, and every
// message still goes out as a beacon and then as a fetch.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { SCRIPT, SITE, newToken, openContext, waitUntil, useHarness } from './harness.mjs';

const h = useHarness();

// The test's own pages come from a server of this file on another loopback
// port (Chromium lets pages that came from the network, not from the test
// driver, post to the loopback log service). Their images come from the site.
const PAGES_PORT = Number(process.env.VANU_OUTBOX_PORT || 47803);
const PAGES = `http://127.0.0.1:${PAGES_PORT}`;
const bodies = new Map();  // path -> HTML
const pages = createServer((req, res) => {
  const body = bodies.get(new URL(req.url, PAGES).pathname);
  res.writeHead(body ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
  res.end(body || 'not found');
});
before(() => new Promise((r) => pages.listen(PAGES_PORT, '127.0.0.1', r)));
after(() => new Promise((r) => pages.close(r)));

// Runs before the page script and records, in localStorage (it outlives the
// page), every request the script makes: channel, text, and whether the load
// event of the document and that of its top document had been dispatched.
const RECORDER = `(() => {
  const EngineBlob = window.Blob;
  const engineFetch = window.fetch;
  const engineBeacon = navigator.sendBeacon;
  let loaded = false;
  window.addEventListener('load', () => { loaded = true; });
  let topLoaded = window.top === window ? undefined : false;
  if (window.top !== window) window.top.addEventListener('load', () => { topLoaded = true; });
  const note = (channel, text) => {
    const list = JSON.parse(localStorage.getItem('sent') || '[]');
    list.push({ channel, text, loaded: window.top === window ? loaded : [loaded, topLoaded] });
    localStorage.setItem('sent', JSON.stringify(list));
  };
  window.Blob = function (parts, options) {
    const blob = new EngineBlob(parts, options);
    blob.vanuText = String(parts[0]);
    return blob;
  };
  navigator.sendBeacon = function (url, blob) {
    note('beacon', blob.vanuText);
    return engineBeacon.call(navigator, url, blob);
  };
  window.fetch = function (url, init) {
    note('fetch', init.body);
    return engineFetch.call(window, url, init);
  };
})();`;

// Clicks its three buttons while it is parsed; the image holds its load back
// for `holdMs`. With `leave`, it goes on to landing.html at once.
const page = (token, holdMs, leave) => '<!DOCTYPE html><html><head><meta charset="utf-8"><title>outbox</title></head>' +
  '<body><button id="one">一</button><button id="two">二</button><button id="three">三</button>' +
  `<img src="${SITE}/u/${token}/slow?ms=${holdMs}&page=blank.html">` +
  '<script>for (const id of ["one", "two", "three"]) document.getElementById(id).click();' +
  (leave ? 'location.replace("landing.html");' : '') + '</script></body></html>';

async function openRecorded(token, name, body) {
  bodies.set(`/u/${token}/${name}`, body);
  bodies.set(`/u/${token}/landing.html`, '<!DOCTYPE html><title>landing</title><p>landing</p>');
  const ctx = await openContext(h, { inject: false });
  await ctx.context.addInitScript(RECORDER);
  await ctx.context.addInitScript(SCRIPT);
  const tab = await ctx.context.newPage();
  return { ctx, tab };
}

function expectedTexts(token, name) {
  const p = `[TOP:/u/${token}/${name}] `;
  const click = (id, label) => `${p}CLICK <button#${id}> =${label} / <body> =一二三 / <html> =一二三`;
  return [p + 'INJECTED', `${p}FULLSCREEN-FIX installed @/u/${token}/${name}`,
    click('one', '一'), click('two', '二'), click('three', '三')];
}

const recorded = (tab, token, name) => tab.evaluate((prefix) =>
  JSON.parse(localStorage.getItem('sent') || '[]').filter((r) => r.text.startsWith(prefix)),
[`[TOP:/u/${token}/${name}] `]);

test('messages made while the page loads leave after its load, in order, each as a beacon then a fetch', async () => {
  const token = newToken();
  const { ctx, tab } = await openRecorded(token, 'outbox.html', page(token, 1500, false));
  await tab.goto(`${PAGES}/u/${token}/outbox.html`, { waitUntil: 'commit' });
  const texts = expectedTexts(token, 'outbox.html');
  // Made while the document was still loading: nothing may have left yet.
  await waitUntil(() => tab.evaluate(() => document.readyState !== 'loading'));
  assert.deepEqual(await recorded(tab, token, 'outbox.html'), [], 'nothing leaves during the load');
  await tab.waitForLoadState('load');
  const sent = await waitUntil(async () => {
    const found = await recorded(tab, token, 'outbox.html');
    return found.length >= texts.length * 2 ? found : null;
  });
  assert.deepEqual(sent, texts.flatMap((text) => [
    { channel: 'beacon', text, loaded: true }, { channel: 'fetch', text, loaded: true }]));
  for (const text of texts) await h.beacons.expect(text);
  assert.deepEqual(ctx.errors, []);
  await ctx.context.close();
});

test('a page gone before its load is over sends what it made, in order, on both channels', async () => {
  const token = newToken();
  const { ctx, tab } = await openRecorded(token, 'leave.html', page(token, 30000, true));
  await Promise.all([tab.waitForURL(/landing\.html$/),
    tab.goto(`${PAGES}/u/${token}/leave.html`, { waitUntil: 'commit' })]);
  const texts = expectedTexts(token, 'leave.html');
  const sent = await waitUntil(async () => {
    const found = await recorded(tab, token, 'leave.html');
    return found.length >= texts.length * 2 ? found : null;
  });
  // Sent as the page went: its load event never came.
  assert.deepEqual(sent, texts.flatMap((text) => [
    { channel: 'beacon', text, loaded: false }, { channel: 'fetch', text, loaded: false }]));
  for (const text of texts) await h.beacons.expect(text);
  await ctx.context.close();
});

test('in a frame of the same origin, messages wait for the load of the top document too', async () => {
  const token = newToken();
  // The top holds its load back for 1.5 s after the frame's own load is over.
  const top = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>top</title></head><body>' +
    `<iframe src="framed.html"></iframe><img src="${SITE}/u/${token}/slow?ms=1500&page=blank.html">` +
    '</body></html>';
  const framed = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>framed</title></head>' +
    '<body><button id="one">一</button><script>document.getElementById("one").click();</script></body></html>';
  bodies.set(`/u/${token}/framed.html`, framed);
  const { ctx, tab } = await openRecorded(token, 'top.html', top);
  await tab.goto(`${PAGES}/u/${token}/top.html`, { waitUntil: 'load' });
  const p = `[FRAME:/u/${token}/framed.html] `;
  const texts = [p + 'INJECTED', `${p}FULLSCREEN-FIX installed @/u/${token}/framed.html`,
    `${p}CLICK <button#one> =一 / <body> =一 / <html> =一`];
  const sent = await waitUntil(async () => {
    const found = await tab.evaluate((prefix) =>
      JSON.parse(localStorage.getItem('sent') || '[]').filter((r) => r.text.startsWith(prefix)), p);
    return found.length >= texts.length * 2 ? found : null;
  });
  assert.deepEqual(sent, texts.flatMap((text) => [
    { channel: 'beacon', text, loaded: [true, true] }, { channel: 'fetch', text, loaded: [true, true] }]));
  for (const text of texts) await h.beacons.expect(text);
  assert.deepEqual(ctx.errors, []);
  await ctx.context.close();
});
