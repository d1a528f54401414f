// Shared set-up of the Chromium tests of the page script.
//
// Each test file starts, once: the loopback test site (tests/site/server.py)
// on 127.0.0.1:47801, the beacon log service (tools/beacon-log) on
// 127.0.0.1:8769 writing JSON lines to a temporary file, and Debian's
// Chromium through playwright-core. The beacon messages are the observable:
// BeaconLog reads them back, with the channel (beacon or fetch) that carried
// each one. Every test puts its pages under /u/<token>/, so the paths in its
// messages are its own.

import { after, before } from 'node:test';
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const SCRIPT = readFileSync(join(ROOT, 'src/page/page_script.js'), 'utf8');
// 47801 is the test site's port everywhere; VANU_SITE_PORT moves it for a run
// beside another user of that port. The beacon port cannot move.
export const SITE_PORT = Number(process.env.VANU_SITE_PORT || 47801);
export const SITE = `http://127.0.0.1:${SITE_PORT}`;
export const BEACON_PORT = 8769;  // fixed in the page script
export const VIEWPORT = { width: 800, height: 1000 };  // the window's client area

const PYTHON = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
const CHROMIUM = process.env.VANU_CHROMIUM || '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export const SB_CSS =
  '*{scrollbar-width:none !important;-ms-overflow-style:none !important;}' +
  '::-webkit-scrollbar{width:0 !important;height:0 !important;display:none !important;}' +
  '::-webkit-scrollbar-thumb,::-webkit-scrollbar-track{display:none !important;}';
export const THEATER_CSS =
  '.video-js.vanu-theater,#player-container-id.vanu-theater{position:fixed !important;' +
  'top:0 !important;left:0 !important;width:100vw !important;height:100vh !important;' +
  'max-width:none !important;z-index:2147483647 !important;background:#000 !important;' +
  'margin:0 !important;}';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function newToken() {
  return 't' + randomBytes(5).toString('hex');
}

// Polls fn until it returns a truthy value; throws with describe() after timeout.
export async function waitUntil(fn, { timeout = 10000, interval = 50, describe } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) {
      throw new Error('timed out waiting' + (describe ? ': ' + (await describe()) : ''));
    }
    await sleep(interval);
  }
}

// Starts a helper process and waits for its start-up line on standard error.
function startProcess(name, args, readyText) {
  return new Promise((resolveStart, rejectStart) => {
    const child = spawn(PYTHON, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    const timer = setTimeout(() => {
      child.kill('SIGTERM');
      rejectStart(new Error(`${name} did not start: ${err}`));
    }, 10000);
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      err += chunk;
      if (err.includes(readyText)) {
        clearTimeout(timer);
        resolveStart(child);
      }
    });
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      child.exitNote = `${name} exited (${signal || 'code ' + code}): ${err.trim()}`;
      rejectStart(new Error(child.exitNote));
    });
  });
}

function stopProcess(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((r) => {
    child.once('exit', r);
    child.kill('SIGTERM');
  });
}

// The messages that reached the beacon log service, read from its JSON lines.
export class BeaconLog {
  constructor(file) {
    this.file = file;
  }

  all() {
    if (!existsSync(this.file)) return [];
    const lines = readFileSync(this.file, 'utf8').split('\n');
    return lines.filter((l) => l.trim() !== '').map((l) => JSON.parse(l));
  }

  // Records whose message starts with the prefix of a path: "[TOP:/u/x/a.html] ".
  under(token) {
    return this.all().filter((r) => /^\[(TOP|FRAME):([^\]]*)\] /.exec(r.message)?.[2].startsWith(`/u/${token}/`));
  }

  // How many times the exact message arrived, per channel.
  count(message) {
    const c = { beacon: 0, fetch: 0, other: 0 };
    for (const r of this.all()) if (r.message === message) c[r.channel] += 1;
    return c;
  }

  // Waits until the exact message arrived `times` times through both channels.
  async waitFor(message, { times = 1, timeout = 10000 } = {}) {
    await waitUntil(() => {
      const c = this.count(message);
      return c.beacon >= times && c.fetch >= times;
    }, { timeout, describe: () => `${JSON.stringify(message)} ${JSON.stringify(this.count(message))}` });
  }

  // Asserts the message arrived exactly `times` times through each channel:
  // the page script sends every message as a beacon and as a fetch.
  expectBoth(message, times = 1) {
    assert.deepEqual(this.count(message), { beacon: times, fetch: times, other: 0 },
      `arrivals of ${JSON.stringify(message)}`);
  }

  // Waits for the message through both channels, then checks the count.
  async expect(message, times = 1) {
    await this.waitFor(message, { times });
    this.expectBoth(message, times);
  }

  // Messages (one per pair of channels, from the beacon channel) matching re.
  texts(re) {
    return this.all().filter((r) => r.channel === 'beacon' && re.test(r.message)).map((r) => r.message);
  }
}

// Everything a test file needs: site, beacon log, browser.
export async function startHarness() {
  const dir = mkdtempSync(join(tmpdir(), 'vanu-chromium-'));
  const beaconFile = join(dir, 'beacons.jsonl');
  const h = { dir, site: null, beaconService: null, browser: null, beacons: new BeaconLog(beaconFile) };
  try {
    h.site = await startProcess('test site',
      [join(ROOT, 'tests/site/server.py'), '--port', String(SITE_PORT)], 'test site: serving');
    h.beaconService = await startProcess('beacon-log',
      [join(ROOT, 'tools/beacon-log'), '--port', String(BEACON_PORT), '--quiet', '--jsonl', beaconFile],
      'beacon-log: listening');
    h.browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS });
  } catch (e) {
    await stopHarness(h);
    throw e;
  }
  return h;
}

export async function stopHarness(h) {
  if (!h) return;
  if (h.browser) await h.browser.close().catch(() => {});
  await stopProcess(h.beaconService);
  await stopProcess(h.site);
  if (h.dir) rmSync(h.dir, { recursive: true, force: true });
}

// A fresh browser context with the page script registered the way the product
// registers it: for every frame, at document creation (unless inject is false).
// Page errors and console messages of every page of the context are collected.
export async function openContext(h, { inject = true, injections = 1 } = {}) {
  const context = await h.browser.newContext({ viewport: VIEWPORT });
  if (inject) {
    for (let i = 0; i < injections; i++) await context.addInitScript(SCRIPT);
  }
  const errors = [];
  const errorPages = [];  // the page of each entry of errors
  const consoleMessages = [];
  const watch = (page) => {
    page.on('pageerror', (e) => {
      errors.push(`${page.url()}: ${e.message}`);
      errorPages.push(page);
    });
    page.on('console', (m) => consoleMessages.push(`${m.type()} ${m.text()}`));
  };
  context.on('page', watch);
  return { context, errors, errorPages, consoleMessages, watch, harness: h };
}

// A page of the context, opened on a site path under the token.
export async function openPage(ctx, token, path, { waitUntil: until = 'load' } = {}) {
  for (const child of [ctx.harness.site, ctx.harness.beaconService]) {
    if (child.exitNote) throw new Error(child.exitNote);  // say so, rather than "connection refused"
  }
  const page = await ctx.context.newPage();
  await page.goto(`${SITE}/u/${token}/${path.replace(/^\//, '')}`, { waitUntil: until });
  return page;
}

// The frame whose URL path ends with the given page name.
export function frameOf(page, name) {
  const frame = page.frames().find((f) => {
    try {
      return new URL(f.url()).pathname.endsWith('/' + name);
    } catch {
      return false;
    }
  });
  assert.ok(frame, `frame ${name} in ${page.frames().map((f) => f.url()).join(', ')}`);
  return frame;
}

// The prefix of every message of a frame: "[TOP:/path] " or "[FRAME:/path] ".
export function prefix(page, frame) {
  const tag = frame === page.mainFrame() ? 'TOP' : 'FRAME';
  return `[${tag}:${new URL(frame.url()).pathname || '?'}] `;
}

// Site probes (what the pages report about themselves) under a token.
export async function probes(token, kind) {
  const res = await fetch(`${SITE}/probes?token=${encodeURIComponent(token)}`);
  const body = await res.json();
  return body.probes.filter((p) => !kind || p.kind === kind);
}

// A later known message before a check that nothing more arrived: a page of
// a fresh token, in a context of its own, reports INJECTED. Once that has come,
// what was sent before it has had its turn to arrive too.
export async function settle(h) {
  const token = newToken();
  const ctx = await openContext(h);
  await openPage(ctx, token, 'blank.html');
  await h.beacons.waitFor(`[TOP:/u/${token}/blank.html] INJECTED`);
  await ctx.context.close();
}

// Resolves in the frame once the page script's full-screen fallback, armed by
// a click before this call, has had its turn: a timer armed later for longer
// fires after it.
export function pastFallback(frame) {
  return frame.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
}

// Starts the test site, the beacon receiver and the browser before a file's
// tests and stops them after. The returned object is filled in when they start.
export function useHarness() {
  const shared = {};
  before(async () => {
    Object.assign(shared, await startHarness());
  });
  after(async () => {
    await stopHarness(shared);
  });
  return shared;
}

// Closes a context after checking that none of its pages had an error or
// wrote to the console.
export async function closeCleanly(ctx) {
  assert.deepEqual(ctx.errors, []);
  assert.deepEqual(ctx.consoleMessages, []);
  await ctx.context.close();
}
