// make bench, for the page: its transfer size, navigation to the first
// frame, the main thread's busy time while the game waits, key to frame.
// Each figure is printed as min/median/max and as a ratio to a yardstick
// measured in the same run on the same server: for navigation a page that
// fills a canvas; for busy time that page doing nothing more (the least
// any page costs) and that page waking every 10 ms (one tick) to do nothing.
//   node bench.mjs SITE_DIR   (the site tools/mksite.py makes)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import * as L from './lib.mjs';

const web_dir = path.resolve(process.argv[2]);
if (!fs.existsSync(L.CHROMIUM)) {
  console.log(`SKIP: no chromium at ${L.CHROMIUM}`);
  process.exit(0);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const fmt = (x, unit) => `${x.toFixed(unit === '%' ? 2 : 1)} ${unit}`;
function line(name, xs, unit, aim, yard) {
  const s = stats(xs);
  let out = `${name}: min ${fmt(s.min, unit)}  median ${fmt(s.median, unit)}  max ${fmt(s.max, unit)}`;
  if (aim) out += `  (aim ${aim})`;
  if (yard) out += `  = ${(s.median / yard).toFixed(2)} x the yardstick's median ${fmt(yard, unit)}`;
  console.log(out);
}

// ---- transfer size: every file of the site, gzip -9 as its server sends
// them; those the worker keeps only once the page has asked for them (its
// LATER list: the whole font) apart.
const worker = fs.readFileSync(path.join(web_dir, 'sw.js'), 'utf8');
const later_list = /const LATER = (\[.*\]);/.exec(worker);
const later = new Set(later_list ? JSON.parse(later_list[1]) : []);
let total = 0, later_total = 0;
const parts = [], later_parts = [];
for (const f of fs.readdirSync(web_dir).sort()) {
  const data = fs.readFileSync(path.join(web_dir, f));
  const n = f.endsWith('.png') ? data.length : zlib.gzipSync(data, { level: 9 }).length;
  if (later.has(f)) later_total += n;
  else total += n;
  (later.has(f) ? later_parts : parts).push(`${f} ${(n / 1024).toFixed(1)} KiB`);
}
console.log(`site transfer size (gzip): ${(total / 1024).toFixed(0)} KiB (aim <= 300 KiB): ${parts.join(', ')}`);
if (later.size)
  console.log(`  fetched only when a text needs it: ${(later_total / 1024).toFixed(0)} KiB: ${later_parts.join(', ')}`);

const yard_dir = fs.mkdtempSync(path.join(os.tmpdir(), 'torva-yardstick-'));
fs.writeFileSync(path.join(yard_dir, 'index.html'),
                 '<!doctype html><canvas id=c width=640 height=400></canvas>' +
                 '<script>const x=c.getContext("2d");x.fillRect(0,0,640,400);' +
                 'requestAnimationFrame(()=>{window.first_frame_ms=performance.now()});' +
                 'if(location.search==="?tick"){const t=()=>setTimeout(t,10);t()}</script>');
const server = await L.serve(web_dir), yard_server = await L.serve(yard_dir);
const chrome = await L.browser();
try {
  // ---- navigation to the first frame, cold (a fresh profile context each time)
  // and the way to it: when each of the page's files had come and each
  // step of its start had been reached, from the navigation's start.
  const first = [], yard_first = [], steps = new Map();
  const the_way = () => {
    const at = {};
    for (const r of performance.getEntriesByType('resource')) {
      const m = /^(torva-page|torva)\.(?:[0-9a-f]{12}\.)?(js|wasm)$/.exec(r.name.slice(r.name.lastIndexOf('/') + 1));
      if (m) at[`${m[1]}.${m[2]} came`] = r.responseEnd;
    }
    for (const m of performance.getEntriesByType('mark'))
      if (m.name.startsWith('torva: ') && !(m.name.slice(7) in at)) at[m.name.slice(7)] = m.startTime;
    return at;
  };
  for (let i = 0; i < 5; i++) {
    for (const [url, out, expr] of [[server.url, first, 'window.torva && window.torva.first_frame_ms'],
                                    [yard_server.url, yard_first, 'window.first_frame_ms']]) {
      const ctx = await chrome.b.createBrowserContext();
      const page = await ctx.newPage();
      await page.goto(url);
      out.push(await L.wait_for('the first frame', () => page.evaluate(expr), 20000, 10));
      if (out === first)
        for (const [what, t] of Object.entries(await page.evaluate(the_way)))
          steps.set(what, [...(steps.get(what) || []), t]);
      await ctx.close();
    }
  }
  const yard_nav = stats(yard_first).median;
  line('navigation to first frame', first, 'ms', `<= 2 x the yardstick = ${(2 * yard_nav).toFixed(0)} ms`, yard_nav);
  const way = [...steps].map(([what, ts]) => [what, stats(ts).median]).sort((a, b) => a[1] - b[1]);
  console.log(`  the way to it (medians, ms): ${way.map(([what, t]) => `${what} ${t.toFixed(1)}`).join(', ')}`);

  // ---- a game left after an hour at the prompt and half a round, continued:
  // its journal played unseen before the first frame
  const continued = [];
  let head = null;
  for (let i = 0; i < 5; i++) {
    const ctx = await chrome.b.createBrowserContext();
    const page = await ctx.newPage();
    await page.goto(`${server.url}?seed=7`);
    await L.wait_for('the prompt', () => page.evaluate(() => (window.torva.screen() || '').includes('game start.')));
    if (head === null) {  // the journal's first lines, as this build writes them
      await page.keyboard.press('KeyX');
      const j = await L.wait_for('a journal', () => page.evaluate(() => window.torva.journal()));
      head = j.text.split('\n').slice(0, 2).join('\n');
    }
    const text = `${head}\nseed 7\nwait 360000\nhold X\nrelease X\nwait 3000\n`;
    await page.evaluate((text) => new Promise((resolve) => {
      const req = indexedDB.open('torva', 1);
      req.onsuccess = () => {
        const tx = req.result.transaction('journal', 'readwrite');
        tx.objectStore('journal').put({ text, pack: null, saved: Date.now() }, window.torva.journal_key);
        tx.oncomplete = () => { req.result.close(); resolve(); };
      };
    }), text);
    await page.goto('about:blank');
    await page.goto(`${server.url}?seed=7`);
    continued.push(await L.wait_for('the continued game\'s first frame',
                                    () => page.evaluate(() => window.torva.continued && window.torva.first_frame_ms), 60000, 10));
    await ctx.close();
  }
  line('navigation to first frame, a game left after 363 000 ticks continued', continued, 'ms', null, stats(first).median);

  // ---- main-thread busy time per second, from the browser's own metrics
  const busy = async (page, seconds) => {
    const a = await page.metrics();
    await sleep(seconds * 1000);
    const b = await page.metrics();
    return (100 * (b.TaskDuration - a.TaskDuration)) / (b.Timestamp - a.Timestamp);
  };
  const yardstick = async (query) => {
    const p = await chrome.b.newPage();
    await p.goto(`${yard_server.url}${query}`);
    await sleep(500);
    const xs = [];
    for (let i = 0; i < 3; i++) xs.push(await busy(p, 2));
    await p.close();
    return xs;
  };
  const bare_busy = await yardstick(''), yard_busy = await yardstick('?tick');
  line('main-thread busy, yardstick: a page with nothing', bare_busy, '%');
  line('main-thread busy, yardstick: that page waking every 10 ms', yard_busy, '%');

  const page = await chrome.b.newPage();
  await page.setViewport({ width: 1300, height: 900 });
  await page.goto(`${server.url}?seed=7`);
  const screen_has = (t) => L.wait_for(t, () => page.evaluate((t) => (window.torva.screen() || '').includes(t), t));
  await screen_has('game start.');
  await sleep(300);
  const at_prompt = [];
  for (let i = 0; i < 3; i++) at_prompt.push(await busy(page, 2));
  const yb = Math.max(stats(yard_busy).median, 0.001);
  line('main-thread busy at the prompt', at_prompt, '%', '<= 1 %', yb);
  await page.keyboard.press('KeyX');
  await screen_has('TIME=');
  // The round's first seconds, while the host learns the pace of its clock
  // (it wakes every tick until two equal gaps between redraws), then idle.
  const round_start = [await busy(page, 3)];
  const idle_round = [];
  for (let i = 0; i < 3; i++) idle_round.push(await busy(page, 2));
  line('main-thread busy in a round\'s first 3 s (its clock\'s pace being learnt)', round_start, '%', null, yb);
  line('main-thread busy in an idle round', idle_round, '%', '<= 1 %', yb);

  // ---- key to frame: the first frame drawn after the key reached the page
  await page.evaluate(() => {
    window.addEventListener('keydown', () => { window.key_at = performance.now(); }, true);
  });
  const key_frame = async (i) => {
    await page.keyboard.press(i % 2 ? 'ArrowLeft' : 'ArrowRight');
    return L.wait_for('a frame after the key', () => page.evaluate(() => {
      const f = window.torva.frames.find((t) => t >= window.key_at);
      return f === undefined ? null : f - window.key_at;
    }), 5000, 5);
  };
  // Each key while the game sleeps through a second (no sleep begun for
  // 300 ms), which the key must end at once.
  const from_sleep = [];
  for (let i = 0; i < 6; i++) {
    await L.wait_for('a sleep through a second', async () => {
      const s0 = await page.evaluate(() => window.torva.sleeps());
      await sleep(300);
      return s0 === await page.evaluate(() => window.torva.sleeps());
    }, 20000, 0);
    from_sleep.push(await key_frame(i));
  }
  line('key to frame, the key ending a long sleep', from_sleep, 'ms', 'one tick + one frame = 26.7 ms');
  // (A tap within the game's 5-tick cursor step after a move is missed, as
  // in every front-end: the keys stay 250 ms apart.)
  await sleep(250);
  const key_to_frame = [];
  for (let i = 0; i < 12; i++) {
    key_to_frame.push(await key_frame(i));
    await sleep(250);
  }
  line('key to frame, keys 250 ms apart', key_to_frame, 'ms', 'one tick + one frame = 26.7 ms');
  await page.close();
} finally {
  await chrome.stop();
  await server.stop();
  await yard_server.stop();
  fs.rmSync(yard_dir, { recursive: true, force: true });
}
