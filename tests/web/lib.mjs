// What the browser tests and the benchmark share: the page served on
// 127.0.0.1 (a free port), Debian's chromium through puppeteer-core, and
// the native program run headlessly for the figures the page must match.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { _keyDefinitions as KEYS } from 'puppeteer-core/internal/common/USKeyboardLayout.js';

export const CHROMIUM = process.env.TORVA_CHROMIUM || '/usr/bin/chromium';

// The page's own server (tools/webserve.py, as make web-serve runs it) on a
// port the system gives; resolves with its address once it listens.
export const WEBSERVE = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'tools', 'webserve.py');
export function serve(dir) {
  return new Promise((resolve, reject) => {
    const proc = spawn('python3', ['-u', WEBSERVE, dir, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    proc.stdout.on('data', (d) => {
      seen += d;
      const m = /port (\d+)/.exec(seen);
      if (m) resolve({ url: `http://127.0.0.1:${m[1]}/`, stop: () => end(proc) });
    });
    proc.stderr.on('data', () => {});  // request lines
    proc.on('exit', (code) => reject(new Error(`webserve.py ended (${code}): ${seen}`)));
  });
}

function kill(pid, signal) {
  try { process.kill(pid, signal); } catch (e) { /* gone already */ }
}
// The processes under pid (children, theirs, ...), as /proc has them.
function descendants(pid) {
  let kids = [];
  try {
    for (const t of fs.readdirSync(`/proc/${pid}/task`)) {
      kids.push(...fs.readFileSync(`/proc/${pid}/task/${t}/children`, 'utf8').split(' ').filter(Boolean).map(Number));
    }
  } catch (e) { /* gone already */ }
  return kids.flatMap((k) => [k, ...descendants(k)]);
}
function alive(pid) {
  try { return !/^State:\s*Z/m.test(fs.readFileSync(`/proc/${pid}/status`, 'utf8')); } catch (e) { return false; }
}
// Ends proc (a child process) and what it started, each by its process id,
// after polite() has asked it to go; resolves once all of them are gone
// (SIGTERM, 5 s, then SIGKILL).
async function end(proc, polite = async () => {}) {
  const pids = [proc.pid, ...descendants(proc.pid)];
  const exited = proc.exitCode !== null || proc.signalCode !== null ? null : new Promise((r) => proc.once('exit', r));
  try { await polite(); } catch (e) { /* ended below */ }
  kill(proc.pid, 'SIGTERM');
  for (let i = 0; i < 50 && pids.some(alive); i++) await new Promise((r) => setTimeout(r, 100));
  for (const p of pids.filter(alive)) kill(p, 'SIGKILL');
  if (exited) await exited;
}

// profile: a user-data-dir to keep (a browser started again on it finds
// what the last one stored), else a fresh one.
export async function browser(profile = null) {
  const args = ['--disable-gpu', '--no-first-run', '--no-default-browser-check', '--mute-audio',
                '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const b = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
                                     userDataDir: profile || fs.mkdtempSync(path.join(os.tmpdir(), 'torva-chromium-')) });
  const proc = b.process();
  return { b, stop: () => end(proc, () => b.close()) };
}

// The native program headlessly with a script; returns its files' contents.
export function headless(torva, args, script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'torva-web-'));
  const file = path.join(dir, 'script.txt');
  fs.writeFileSync(file, script.replaceAll('@DIR@', dir));
  const r = spawnSync(torva, ['--frontend=headless', `--script=${file}`, ...args], { encoding: 'utf8' });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr, dir,
           file: (name) => fs.readFileSync(path.join(dir, name)) };
}

// RGBA bytes of a PNG file, decoded by the page's browser (no colour
// management: the bytes as written).
export async function png_rgba(page, png) {
  const b64 = png.toString('base64');
  const data = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bmp = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                        { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const c = new OffscreenCanvas(bmp.width, bmp.height);
    const x = c.getContext('2d');
    x.drawImage(bmp, 0, 0);
    return Array.from(x.getImageData(0, 0, bmp.width, bmp.height).data);
  }, b64);
  return Buffer.from(data);
}

export const canvas_rgba = async (page) =>
  Buffer.from(await page.evaluate(() => Array.from(window.torva.canvas_pixels())));
export const frame_rgba = async (page) =>
  Buffer.from(await page.evaluate(() => Array.from(window.torva.frame() || [])));

export async function wait_for(what, fn, timeout_ms = 20000, every_ms = 50) {
  const until = Date.now() + timeout_ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, every_ms));
  }
}

// A key tapped, or a touch at (x, y), held hold_ms by the browser's clock:
// the events carry the times they are meant for (CDP's timestamp, the
// page's event.timeStamp), so a page busy when they come still holds them
// hold_ms and no longer (a held arrow moves again after 50 ms). The
// release goes once its time has come, never stamped ahead of the clock.
const sessions = new WeakMap();
async function cdp(page) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  return sessions.get(page);
}
// meanwhile(): what goes on while it is held (its release waits for it).
async function held_for(page, hold_ms, down, up, meanwhile) {
  const c = await cdp(page), t0 = Date.now();
  await c.send(...down(t0 / 1000));
  const after = meanwhile ? meanwhile() : null;
  const left = t0 + hold_ms - Date.now();
  if (left > 0) await new Promise((r) => setTimeout(r, left));
  await c.send(...up((t0 + hold_ms) / 1000));
  await after;
}
export function tap_key(page, name, hold_ms = 20, meanwhile = null) {
  const d = KEYS[name];
  if (!d) throw new Error(`no key ${name}`);
  const text = d.text !== undefined ? d.text : d.key.length === 1 ? d.key : undefined;
  const key = { windowsVirtualKeyCode: d.keyCode, code: d.code, key: d.key, location: d.location };
  return held_for(page, hold_ms,
                  (timestamp) => ['Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', ...key, text,
                                                              unmodifiedText: text, timestamp }],
                  (timestamp) => ['Input.dispatchKeyEvent', { type: 'keyUp', ...key, timestamp }], meanwhile);
}
export function tap_touch(page, x, y, hold_ms = 20, meanwhile = null) {
  return held_for(page, hold_ms,
                  (timestamp) => ['Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }], timestamp }],
                  (timestamp) => ['Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [], timestamp }], meanwhile);
}

// Shift+Esc as a player gives it: Shift held until the game has ended. The
// game reads Shift when it takes the Esc, at the tick's look after it, so
// a Shift let go within the Esc's own tick (events a few ms apart) is let
// go before it is read: a new deal, where a player's Shift is still down.
export async function shift_esc(page, shift = 'Shift') {
  await page.keyboard.down(shift);
  await page.keyboard.press('Escape');
  try {
    await wait_for('the game to end by Shift+Esc', () => page.evaluate(() => window.torva.status !== null), 20000);
  } finally {
    await page.keyboard.up(shift);
  }
}
