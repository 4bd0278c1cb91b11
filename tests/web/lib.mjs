// What the browser tests and the benchmark share: the page served on
// 127.0.0.1 (a free port), Debian's chromium through puppeteer-core, and
// the native program run headlessly for the figures the page must match.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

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
      if (m) resolve({ url: `http://127.0.0.1:${m[1]}/`, stop: () => kill(proc.pid) });
    });
    proc.stderr.on('data', () => {});  // request lines
    proc.on('exit', (code) => reject(new Error(`webserve.py ended (${code}): ${seen}`)));
  });
}

function kill(pid) {
  try { process.kill(pid, 'SIGTERM'); } catch (e) { /* gone already */ }
}

export async function browser() {
  const args = ['--disable-gpu', '--no-first-run', '--no-default-browser-check', '--mute-audio',
                '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const b = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
                                     userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'torva-chromium-')) });
  const pid = b.process().pid;
  return { b, stop: async () => { try { await b.close(); } catch (e) { /* */ } kill(pid); } };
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
