// The page in a real browser: Debian's chromium, headless, driven through
// puppeteer-core, against the page served on 127.0.0.1. What the page shows
// and does is checked against the native program's headless runs.
//   node browser_test.mjs TORVA_BINARY WEB_DIR
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import * as L from './lib.mjs';

const [torva, web_dir] = process.argv.slice(2).map((p) => path.resolve(p));
if (!fs.existsSync(L.CHROMIUM)) {
  console.log(`SKIP: no chromium at ${L.CHROMIUM} (apt-get install chromium); the browser tests did not run`);
  process.exit(0);
}
const mkpictures = path.join(web_dir, 'host', 'mkpictures');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const PROMPT = 'until "game start."\n';
// The seed-7 turn of tests/scripts/puzzle_round.sh: three groups, mixed.
const TURN = ['SPACE', 'RIGHT', 'RIGHT', 'SPACE', 'RIGHT', 'RIGHT', 'SPACE', 'RETURN'];
const DOM_KEY = { SPACE: 'Space', RIGHT: 'ArrowRight', RETURN: 'Enter', X: 'KeyX' };
const TURN_SCRIPT = (start_key) =>
  `${PROMPT}press ${start_key}\nuntil "TIME="\n` + TURN.map((k) => `press ${k}\nwait 12\n`).join('') +
  'wait 50\nstate @DIR@/after.json\n';

// The state without what the wall clock decides (when each key came).
function timeless(state) {
  const s = { ...state };
  delete s.tick_count;
  delete s.bell_ticks;
  return s;
}
function same(what, got, want) {
  const g = JSON.stringify(got), w = JSON.stringify(want);
  if (g !== w) throw new Error(`${what} differs:\n  page:     ${g.slice(0, 400)}\n  headless: ${w.slice(0, 400)}`);
}

let server, chrome;
// The headless `until`: the text stands on the page's text screen.
const until = (page, text, ms = 20000) =>
  L.wait_for(`"${text}" on the screen`, () => page.evaluate((t) => (window.torva.screen() || '').includes(t), text), ms);

async function open(query = '', setup = async () => {}, first_frame = true) {
  const page = await chrome.b.newPage();
  page.on('pageerror', (e) => console.log(`  page error: ${e.message}`));
  page.on('dialog', (d) => d.accept());
  await page.setViewport({ width: 1300, height: 900 });
  await setup(page);
  await page.goto(server.url + query);
  if (first_frame) await L.wait_for('the first frame', () => page.evaluate(() => window.torva.frames.length > 0));
  return page;
}
// Waits until the canvas shows exactly the headless picture.
async function wait_for_picture(page, png, what) {
  const want = await L.png_rgba(page, png);
  let got;
  try {
    await L.wait_for(what, async () => (got = await L.canvas_rgba(page)).equals(want), 30000, 100);
  } catch (e) {
    let diff = 0;
    for (let i = 0; i < want.length; i++) if (got[i] !== want[i]) diff++;
    throw new Error(`${e.message}: ${diff} of ${want.length} canvas bytes differ from the headless shot`);
  }
}
function prompt_run(args) {
  const r = L.headless(torva, args, `${PROMPT}shot @DIR@/prompt.png\nscreen @DIR@/prompt.txt\n`);
  if (r.status !== 0) throw new Error(`headless run: ${r.status} ${r.stderr}`);
  return r;
}
const prompt_shot = (args) => prompt_run(args).file('prompt.png');
function make_pack(dir) {
  fs.mkdirSync(dir, { recursive: true });
  const r = spawnSync(mkpictures, ['--files', dir], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`mkpictures: ${r.stderr}`);
  return fs.readdirSync(dir).map((name) => ({ name, path: path.join(dir, name) }));
}

const tests = {
  async 'canvas at the prompt equals the headless shot, byte for byte'() {
    for (const seed of [7, 12345]) {
      const r = prompt_run([`--seed=${seed}`]), png = r.file('prompt.png');
      const page = await open(`?seed=${seed}`);
      await wait_for_picture(page, png, `the seed-${seed} prompt`);
      same('the text screen', await page.evaluate(() => window.torva.screen()), r.file('prompt.txt').toString());
      // The page's own frame function gives the same picture.
      if (!(await L.frame_rgba(page)).equals(await L.png_rgba(page, png))) throw new Error('torva.frame() differs');
      await page.close();
    }
  },

  async 'real key events play a turn: the state equals the headless run'() {
    const r = L.headless(torva, ['--seed=7'], TURN_SCRIPT('X'));
    const want = JSON.parse(r.file('after.json'));
    const page = await open('?seed=7');
    await wait_for_picture(page, prompt_shot(['--seed=7']), 'the prompt');
    await page.keyboard.press(DOM_KEY.X);
    await until(page, 'TIME=');
    for (const k of TURN) {
      await page.keyboard.press(DOM_KEY[k]);
      await sleep(250);
    }
    await sleep(1000);
    const got = await page.evaluate(() => window.torva.state());
    if (got.score !== -140) throw new Error(`score ${got.score}, want -140`);
    same('state after the turn', timeless(got), timeless(want));
    await page.close();
  },

  async 'keys the browser would take are kept from it; focus loss lets every key go'() {
    const page = await open('?seed=7');
    await wait_for_picture(page, prompt_shot(['--seed=7']), 'the prompt');
    await page.keyboard.press('KeyX');
    await until(page, 'TIME=');
    // Space (it would scroll) picks a group and Backspace (it would go back)
    // drops it again: both are the game's.
    const kept = await page.evaluate(() => ['Space', 'Backspace'].map((code) => {
      const canvas = document.getElementById('canvas');
      const key = code === 'Space' ? ' ' : code;
      const e = new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true });
      canvas.dispatchEvent(e);
      canvas.dispatchEvent(new KeyboardEvent('keyup', { code, key, bubbles: true }));
      return e.defaultPrevented;
    }));
    same('Space and Backspace kept from the browser', kept, [true, true]);
    await sleep(300);
    const x0 = (await page.evaluate(() => window.torva.state())).cursor_x;
    await page.keyboard.down('ArrowRight');
    await L.wait_for('the held key to move the cursor twice',
                     async () => (await page.evaluate(() => window.torva.state())).cursor_x >= x0 + 2, 5000);
    await page.focus('#aspect');  // the canvas loses focus with the key still down
    await sleep(100);
    const x1 = (await page.evaluate(() => window.torva.state())).cursor_x;
    await sleep(800);
    const x2 = (await page.evaluate(() => window.torva.state())).cursor_x;
    await page.keyboard.up('ArrowRight');
    if (x2 !== x1) throw new Error(`the cursor went on from ${x1} to ${x2} after the focus left`);
    await page.close();
  },

  async 'the touch pad plays a turn (touch emulation)'() {
    const r = L.headless(torva, ['--seed=7'], TURN_SCRIPT('SPACE'));
    const want = JSON.parse(r.file('after.json'));
    const page = await open('?seed=7', (p) => p.emulate({
      viewport: { width: 800, height: 900, hasTouch: true, isMobile: true, deviceScaleFactor: 1 },
      userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' }));
    if (!(await page.evaluate(() => getComputedStyle(document.getElementById('pad')).display !== 'none')))
      throw new Error('no pad on a touch screen');
    await wait_for_picture(page, prompt_shot(['--seed=7']), 'the prompt');
    const tap = async (k) => {
      const box = await (await page.$(`#pad [data-key="${k}"]`)).boundingBox();
      if (box.width < 44 || box.height < 44) throw new Error(`pad key ${k} is ${box.width} x ${box.height}`);
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    };
    await tap('SPACE');
    await until(page, 'TIME=');
    for (const k of TURN) {
      await tap(k);
      await sleep(250);
      if (process.env.TORVA_DEBUG) console.log(k, JSON.stringify(await page.evaluate(() => { const s = window.torva.state(); return [s.cursor_x, s.cursor_y, s.sel_count]; })));
    }
    await sleep(1000);
    same('state after the turn', timeless(await page.evaluate(() => window.torva.state())), timeless(want));
    await page.close();
  },

  async 'a dropped pack is played; a bad pack shows its message'() {
    // The built-in pictures with other stage-1 colours, so that the pack shows.
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'torva-pack-'));
    const files = make_pack(dir);
    const rgb = fs.readFileSync(path.join(dir, 'rgb.dat'));
    for (let i = 12; i < 57; i++) rgb[i] = 15 - Math.min(rgb[i], 15);
    fs.writeFileSync(path.join(dir, 'rgb.dat'), rgb);
    const script = `${PROMPT}type "@"\nuntil "SCORE  6000"\nstate @DIR@/handicap.json\n`;
    const builtin = JSON.parse(L.headless(torva, ['--seed=7'], script).file('handicap.json')).palette;
    const want = JSON.parse(L.headless(torva, ['--seed=7', `--data=${dir}`], script).file('handicap.json')).palette;
    same('the changed pack', JSON.stringify(want) !== JSON.stringify(builtin), true);

    const page = await open('?seed=7');
    const b64 = files.map((f) => ({ name: f.name, b64: fs.readFileSync(f.path).toString('base64') }));
    await page.evaluate((list) => {
      const dt = new DataTransfer();
      for (const f of list) dt.items.add(new File([Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0))], f.name));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, b64);
    await wait_for_picture(page, prompt_shot(['--seed=7', `--data=${dir}`]), 'the prompt over the dropped pack');
    await page.keyboard.type('@');
    await until(page, 'SCORE  6000');
    same('palette of the dropped pack', (await page.evaluate(() => window.torva.state())).palette, want);

    // Picked with the button: an rgb.dat without its pictures.
    const bad = fs.mkdtempSync(path.join(os.tmpdir(), 'torva-bad-'));
    fs.copyFileSync(path.join(dir, 'rgb.dat'), path.join(bad, 'rgb.dat'));
    await (await page.$('#files')).uploadFile(path.join(bad, 'rgb.dat'));
    const msg = await L.wait_for('the message of the bad pack', () => page.evaluate(() => window.torva.message), 20000);
    if (!msg.includes('torva: ファイルが読めません。(/pack/yukari)'))
      throw new Error(`message: ${msg}`);
    const visible = await page.evaluate(() => {
      const m = document.getElementById('message');
      return !m.hidden && m.classList.contains('fatal') && m.getBoundingClientRect().height > 0;
    });
    if (!visible) throw new Error('the message is not shown');
    await page.close();
  },

  async 'the farewell stays with "play again", which plays again'() {
    const png = prompt_shot(['--seed=7']);
    const page = await open('?seed=7');
    await wait_for_picture(page, png, 'the prompt');
    await page.keyboard.down('ShiftLeft');
    await page.keyboard.press('Escape');
    await page.keyboard.up('ShiftLeft');
    const msg = await L.wait_for('the farewell', () => page.evaluate(() => window.torva.message), 20000);
    same('the farewell line', msg, 'じゃ　また、ＴＯＲＶＡ。(^^)');
    same('the exit status', await page.evaluate(() => window.torva.status), 0);
    await sleep(500);
    same('the farewell still there', await page.evaluate(() => window.torva.message), msg);
    await page.click('#again');
    await L.wait_for('the message gone', () => page.evaluate(() => window.torva.message === null));
    await wait_for_picture(page, png, 'the prompt of the new game');
    await page.close();
  },

  async '?args= are the game\'s arguments; other parameters are host options'() {
    const start = (args) => JSON.parse(L.headless(torva, ['--seed=7', ...args], `${PROMPT}state @DIR@/s.json\n`)
      .file('s.json')).start_stage;
    same('headless /T2 starts elsewhere', start(['/T2']) !== start([]), true);
    const page = await open('?seed=7&args=/T2');
    await L.wait_for('the second stage', async () => (await page.evaluate(() => window.torva.state())).start_stage === start(['/T2']));
    await page.close();
    const p = await open('?frobnicate=1', async () => {}, false);
    const msg = await L.wait_for('the option message', () => p.evaluate(() => window.torva.message), 10000);
    if (!msg.includes('unknown option: --frobnicate=1')) throw new Error(`message: ${msg}`);
    await p.close();
  },
};

let failed = 0;
try {
  server = await L.serve(web_dir);
  chrome = await L.browser();
  for (const [name, test] of Object.entries(tests)) {
    try {
      await test();
      console.log(`ok   ${name}`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${name}\n  ${e.stack || e}`);
    }
  }
} finally {
  if (chrome) await chrome.stop();
  if (server) server.stop();
}
console.log(failed ? `${failed} browser test(s) failed` : 'all browser tests passed');
process.exit(failed ? 1 : 0);
