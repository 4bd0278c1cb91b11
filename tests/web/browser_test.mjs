// The page in a real browser: Debian's chromium, headless, driven through
// puppeteer-core, against the page served on 127.0.0.1. What the page shows
// and does is checked against the native program's headless runs.
//   node browser_test.mjs TORVA_BINARY WEB_DIR [SITE_DIR]
// (SITE_DIR, the site tools/mksite.py makes of WEB_DIR, is what is served;
// without it, WEB_DIR itself.)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fork, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import * as L from './lib.mjs';
import { app_tests } from './app_tests.mjs';
import { journal_tests } from './journal_tests.mjs';

const [torva, web_dir, site_arg] = process.argv.slice(2).map((p) => path.resolve(p));
const site_dir = site_arg || web_dir;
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

// Each test has a browser context of its own: its storage (settings, a
// game's journal) is the test's alone, and outlives its pages.
let server, chrome, context;
// The headless `until`: the text stands on the page's text screen.
const until = (page, text, ms = 20000) =>
  L.wait_for(`"${text}" on the screen`, () => page.evaluate((t) => (window.torva.screen() || '').includes(t), text), ms);

async function open(query = '', setup = async () => {}, first_frame = true) {
  const page = await context.newPage();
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
  return wait_for_rgba(page, await L.png_rgba(page, png), what);
}
async function wait_for_rgba(page, want, what) {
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

// Cells a character of a screen dump takes.
const wide = (cp) => (cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xFF01 && cp <= 0xFF60);
const cells = (text) => [...text].reduce((n, ch) => n + (wide(ch.codePointAt(0)) ? 2 : 1), 0);

// The game's text shown in el (a selector) in its glyphs: the text kept for
// screen readers, the drawn dots (1 where the glyph is), and the sizes.
const drawn_text = (page, el) => page.$eval(el, (e) => {
  const c = e.querySelector('canvas.glyphs'), words = e.querySelector('.words');
  if (!c) return null;
  const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const dots = [];
  for (let i = 3; i < rgba.length; i += 4) dots.push(rgba[i] ? 1 : 0);
  return { words: words && words.textContent, hidden: c.getAttribute('aria-hidden'), w: c.width, h: c.height, dots,
           css: [c.clientWidth, c.clientHeight], screen: [document.getElementById('canvas').clientWidth, 640] };
});
// Checks that el shows text in the very dots the game's screen shows it:
// shown, the last cells of text, stands on a row of the page's last frame.
async function same_glyphs(page, el, text, shown) {
  const d = await drawn_text(page, el);
  if (d === null) throw new Error(`no glyphs in ${el}`);
  same(`the text kept for screen readers in ${el}`, [d.words, d.hidden], [text, 'true']);
  same(`the size of ${el}'s glyphs`, [d.w, d.h], [cells(text) * 8, 16]);
  const f = Math.floor(d.screen[0] / d.screen[1]);
  same(`${el}'s glyphs scaled as the screen`, d.css, [d.w * f, d.h * f]);
  const [frame, screen] = await page.evaluate(() => [Array.from(window.torva.frame()), window.torva.screen()]);
  const rows = screen.split('\n').slice(0, 25), y = rows.findIndex((r) => r.includes(shown));
  if (y < 0) throw new Error(`"${shown}" is not on the last screen`);
  const x0 = cells(rows[y].slice(0, rows[y].indexOf(shown))) * 8, skip = (cells(text) - cells(shown)) * 8;
  let lit = 0;
  for (let r = 0; r < 16; r++)
    for (let x = 0; x < cells(shown) * 8; x++) {
      const i = ((y * 16 + r) * 640 + x0 + x) * 4;
      const on = frame[i] || frame[i + 1] || frame[i + 2] ? 1 : 0;
      lit += on;
      if (d.dots[r * d.w + skip + x] !== on) throw new Error(`${el}'s glyphs differ from the screen's at (${skip + x}, ${r})`);
    }
  if (lit < 100) throw new Error(`only ${lit} dots of "${shown}" on the screen`);
}

// The colour-blind marks as docs/playing.md gives them, drawn over an RGBA frame
// from its screen dump (text rows, "--", colour rows): over each ■ or ▼
// of text colour 1..7 (not reversed), inside pixels 4..11 of its 16 x 16
// cell, blue a diagonal, red a bar across, green a bar down, on the glyph's
// own pixels only; white over blue, black over the rest.
function with_marks(rgba, dump) {
  const out = Buffer.from(rgba);
  const lines = dump.split('\n'), text = lines.slice(0, 25), colours = lines.slice(26, 51);
  let marked = 0;
  for (let y = 0; y < 25; y++) {
    let x = 0;
    for (const ch of text[y]) {
      const c = parseInt(colours[y][x], 16);
      if ((ch === '■' || ch === '▼') && c >= 1 && c <= 7) {
        const glyph = [c & 2 ? 255 : 0, c & 4 ? 255 : 0, c & 1 ? 255 : 0], ink = c === 1 ? 255 : 0;
        for (let py = 4; py <= 11; py++)
          for (let px = 4; px <= 11; px++) {
            const on = ((c & 1) && (px - py === 0 || px - py === 1)) || ((c & 2) && (py === 7 || py === 8)) ||
                       ((c & 4) && (px === 7 || px === 8));
            const i = ((y * 16 + py) * 640 + x * 8 + px) * 4;
            if (on && out[i] === glyph[0] && out[i + 1] === glyph[1] && out[i + 2] === glyph[2]) {
              out[i] = out[i + 1] = out[i + 2] = ink;
              marked++;
            }
          }
      }
      x += wide(ch.codePointAt(0)) ? 2 : 1;
    }
    if (x !== 80) throw new Error(`row ${y} of the dump is ${x} columns: ${text[y]}`);
  }
  return { rgba: out, marked };
}
// The page's frame, text screen and canvas, at one moment.
const page_now = (page) => page.evaluate(() => [Array.from(window.torva.frame()), window.torva.screen(),
                                                 Array.from(window.torva.canvas_pixels())]);
const page_state = (page) => page.evaluate(() => window.torva.state());
const page_settings = (page) => page.evaluate(() => window.torva.settings());
async function start_round(page) {
  await wait_for_picture(page, prompt_shot(['--seed=7']), 'the prompt');
  await page.keyboard.press('KeyX');
  await until(page, 'TIME=');
}

// The seed-7 turn by real key events, from the prompt on.
async function key_turn(page, what) {
  await wait_for_picture(page, prompt_shot(['--seed=7']), what);
  await page.keyboard.press(DOM_KEY.X);
  await until(page, 'TIME=');
  for (const k of TURN) {
    await L.tap_key(page, DOM_KEY[k]);
    await sleep(250);
  }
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
    await key_turn(page, 'the prompt');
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
      await L.tap_touch(page, box.x + box.width / 2, box.y + box.height / 2);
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

  async 'a key let go while the page is busy moves the cursor no more than once'() {
    // The release waits behind 300 ms of the page's own work: the game
    // holds the tap for as long as it was held (40 ms by the events'
    // times), not until the page got to its release. The cursor moves at
    // the game's 5-tick steps while an arrow is held, so a hold under 50 ms
    // meets one step at most (a short one may meet none).
    const page = await open('?seed=7');
    await start_round(page);
    const busy = () => page.evaluate(() => { for (const t = performance.now(); performance.now() < t + 300;); });
    const moves = [];
    for (let i = 0; i < 3; i++) {
      const x0 = (await page_state(page)).cursor_x;
      await L.tap_key(page, 'ArrowRight', 40, busy);
      await sleep(600);
      moves.push((await page_state(page)).cursor_x - x0);
    }
    if (moves.some((n) => n > 1) || moves.every((n) => n === 0)) throw new Error(`the cursor moved by each tap: ${moves}`);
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

    // Picked with the button: an rgb.dat without its pictures. It is
    // refused before the game is given up, named as it was picked.
    const bad = fs.mkdtempSync(path.join(os.tmpdir(), 'torva-bad-'));
    fs.copyFileSync(path.join(dir, 'rgb.dat'), path.join(bad, 'rgb.dat'));
    const t0 = (await page.evaluate(() => window.torva.state())).tick_count;
    await (await page.$('#files')).uploadFile(path.join(bad, 'rgb.dat'));
    const note = await L.wait_for('the line of the bad pack', () => page.evaluate(() => window.torva.notes.join('\n')), 20000);
    if (!note.includes('rgb.dat: entry 1 names the picture "yukari", which is not among the files'))
      throw new Error(`line: ${note}`);
    const visible = await page.evaluate(() => {
      const m = document.getElementById('page-note');
      return !m.hidden && m.getBoundingClientRect().height > 0;
    });
    if (!visible) throw new Error('the line is not shown');
    await L.wait_for('the game to go on', async () => (await page.evaluate(() => window.torva.state())).tick_count > t0 + 50);
    same('the game with the dropped pack goes on', await page.evaluate(() => [window.torva.running, window.torva.message,
                                                                             window.torva.state().palette]), [true, null, want]);
    await page.close();
  },

  async 'an idle round sleeps through its seconds; its clock, canvas and a key after the sleep as headless'() {
    const page = await open('?seed=7');
    await start_round(page);
    const now = () => page.evaluate(() => ({ sleeps: window.torva.sleeps(), state: window.torva.state(),
                                             screen: window.torva.screen() }));
    // Once the host knows the clock's pace, a whole second is one sleep.
    await L.wait_for('a sleep through a whole second', async () => {
      const s0 = (await now()).sleeps;
      await sleep(400);
      return (await now()).sleeps === s0;
    }, 20000, 0);
    const a = await now();
    await sleep(3000);
    const b = await now();
    if (b.sleeps - a.sleeps > 12) throw new Error(`${b.sleeps - a.sleeps} sleeps in 3 s of an idle round`);
    // At each look the clock shows what the headless run shows after that
    // tick's pass (its script looks at the start of the next).
    const time_shown = (screen) => /TIME=\s*\d+/.exec(screen)[0];
    const t0 = JSON.parse(L.headless(torva, ['--seed=7'], `${PROMPT}press X\nuntil "TIME="\nstate @DIR@/s.json\n`)
      .file('s.json')).tick_count;
    const at_tick = (t, more = '') => L.headless(torva, ['--seed=7'],
      `${PROMPT}press X\nuntil "TIME="\nwait ${t + 1 - t0}\n${more}screen @DIR@/s.txt\nstate @DIR@/s.json\n`);
    for (const look of [a, b]) {
      const t = look.state.tick_count;
      same(`the clock at tick ${t}`, time_shown(look.screen), time_shown(at_tick(t).file('s.txt').toString()));
    }
    if (a.state.tick_count + 200 > b.state.tick_count) throw new Error(`the clock went from ${a.state.tick_count} to ${b.state.tick_count} in 3 s`);
    // The canvas shows the game's frame as it stands, drawn without a tick's wake.
    await L.wait_for('the canvas of the sleeping game', async () => {
      const [frame, , canvas] = await page_now(page);
      return Buffer.from(frame).equals(Buffer.from(canvas));
    }, 10000, 100);
    // A key ends the sleep: the pick, as headless.
    await page.keyboard.press('Space');
    await L.wait_for('the pick', async () => (await page_state(page)).sel_count === 1, 5000);
    const picked = await page_state(page);
    const want = JSON.parse(at_tick(b.state.tick_count, 'press SPACE\nwait 12\n').file('s.json'));
    same('the state after the pick', timeless(picked), timeless(want));
    await page.close();
  },

  async 'the farewell stays with "play again", which plays again'() {
    const png = prompt_shot(['--seed=7']);
    const page = await open('?seed=7');
    await wait_for_picture(page, png, 'the prompt');
    await L.shift_esc(page, 'ShiftLeft');
    const msg = await L.wait_for('the farewell', () => page.evaluate(() => window.torva.message), 20000);
    same('the farewell line', msg, 'じゃ　また、ＴＯＲＶＡ。(^^)');
    await same_glyphs(page, '#message-text', msg, msg);
    same('the exit status', await page.evaluate(() => window.torva.status), 0);
    await sleep(500);
    same('the farewell still there', await page.evaluate(() => window.torva.message), msg);
    await page.click('#again');
    await L.wait_for('the message gone', () => page.evaluate(() => window.torva.message === null));
    await wait_for_picture(page, png, 'the prompt of the new game');
    await page.close();
  },

  async 'Shift+Esc that comes just after the game looked, Shift let go a tick later, ends the game'() {
    // A key that came in the tick the game had just looked at is given it
    // at the next tick's look; the host slept on until the next key instead,
    // and gave Shift's release with the Esc. Every change here is the page's
    // own event, so that they come as close together as a player's can.
    // Shift is let go 12 ms on, first by a timer, then by a page busy as
    // long, so that the game wakes for the next tick only after the release
    // (which came after that tick began, so is not the tick's).
    const png = prompt_shot(['--seed=7']);
    const page = await open('?seed=7');
    for (const busy of [false, true]) {
      await wait_for_picture(page, png, 'the prompt');
      await page.evaluate(async (busy) => {
        const canvas = document.getElementById('canvas');
        const key = (type, code, key, shiftKey) =>
          canvas.dispatchEvent(new KeyboardEvent(type, { code, key, shiftKey, bubbles: true, cancelable: true }));
        const later = (ms) => new Promise((r) => setTimeout(r, ms));
        key('keydown', 'ShiftLeft', 'Shift', true);
        await later(300);
        // F12 is the browser's: it wakes the game, which looks and sleeps again.
        key('keydown', 'F12', 'F12', true);
        key('keyup', 'F12', 'F12', true);
        await later(0);
        key('keydown', 'Escape', 'Escape', true);
        key('keyup', 'Escape', 'Escape', true);
        if (busy) for (const t = performance.now(); performance.now() < t + 12;);
        else await later(12);
        key('keyup', 'ShiftLeft', 'Shift', false);
      }, busy);
      await L.wait_for(`the farewell${busy ? ' (a busy page)' : ''}`, () => page.evaluate(() => window.torva.message), 20000);
      same('the exit status', await page.evaluate(() => window.torva.status), 0);
      await page.click('#again');
      await L.wait_for('the message gone', () => page.evaluate(() => window.torva.message === null));
    }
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
    // Ended before its start resolved, the program still draws it in its glyphs.
    const d = await drawn_text(p, '#message-text');
    same('the option message in glyphs', [d && d.words, d && d.dots.some((x) => x)], [msg, true]);
    await p.close();
  },
};

Object.assign(tests, {
  async 'marks: the canvas is the headless shot with marks where they go; the test frame stays unmarked'() {
    const r = prompt_run(['--seed=7']);
    const page = await open('?seed=7&marks=1');
    const shot = await L.png_rgba(page, r.file('prompt.png'));
    const want = with_marks(shot, r.file('prompt.txt').toString());
    if (want.marked < 1000) throw new Error(`only ${want.marked} pixels marked at the prompt`);
    await wait_for_rgba(page, want.rgba, 'the marked prompt');
    if (!(await L.frame_rgba(page)).equals(shot)) throw new Error('torva.frame() is not the unmarked shot');
    same('the state with marks', timeless(await page_state(page)),
         timeless(JSON.parse(L.headless(torva, ['--seed=7'], `${PROMPT}state @DIR@/s.json\n`).file('s.json'))));
    // A few moves on: two groups picked, shown as ▼ and in the panel.
    await page.keyboard.press('KeyX');
    await until(page, 'TIME=');
    for (const k of ['SPACE', 'RIGHT', 'RIGHT', 'SPACE']) {
      await L.tap_key(page, DOM_KEY[k]);
      await sleep(250);
    }
    same('groups picked', (await page_state(page)).sel_count, 2);
    let seen;
    await L.wait_for('the marked turn', async () => {
      const [frame, screen, canvas] = await page_now(page);
      seen = with_marks(Buffer.from(frame), screen);
      return seen.rgba.equals(Buffer.from(canvas));
    }, 10000, 100);
    if (seen.marked < 1000) throw new Error(`only ${seen.marked} pixels marked in the turn`);
    // The button takes them off again.
    await page.click('#marks');
    same('marks button', await page.$eval('#marks', (b) => b.getAttribute('aria-pressed')), 'false');
    await L.wait_for('the unmarked canvas', async () => {
      const [frame, , canvas] = await page_now(page);
      return Buffer.from(frame).equals(Buffer.from(canvas));
    }, 10000, 100);
    await page.evaluate(() => localStorage.clear());
    await page.close();
  },

  async 'the sound button stops the bell and brings it back; ?mute=1 and ?volume='() {
    const page = await open('?seed=7');
    await start_round(page);
    const counts = () => page.evaluate(() => [window.torva.bells, window.torva.tones]);
    // A pick rings once, dropping the picks four times.
    const ring = async (key, n) => {
      const [b0, t0] = await counts();
      await page.keyboard.press(key);
      await L.wait_for(`${n} bells from ${key}`, async () => (await counts())[0] >= b0 + n, 5000);
      await sleep(100);
      return (await counts())[1] - t0;
    };
    // One label; the state is the button's pressed state only.
    same('sound button at first', await page.$eval('#sound', (b) => [b.textContent, b.getAttribute('aria-pressed')]),
         ['sound', 'true']);
    same('tones of a pick', await ring('Space', 1), 1);
    await page.click('#sound');
    same('sound button muted', await page.$eval('#sound', (b) => [b.textContent, b.getAttribute('aria-pressed')]),
         ['sound', 'false']);
    same('tones while muted', await ring('Backspace', 4), 0);
    await page.click('#sound');
    same('tones again', await ring('Space', 1), 1);
    await page.evaluate(() => localStorage.clear());
    await page.close();

    // Sound is made after the key that unlocks it has reached the page's
    // listeners: a context slow to make (here 300 ms) holds no key back.
    const slow = await open('?seed=7', (pg) => pg.evaluateOnNewDocument(() => {
      const Real = window.AudioContext;
      window.AudioContext = function () {
        window.sound_made_at = performance.now();
        while (performance.now() < window.sound_made_at + 300);
        return new Real();
      };
      document.addEventListener('keydown', () => { window.key_seen_at ??= performance.now(); });
    }));
    await slow.focus('#canvas');
    await slow.keyboard.press('x');
    await L.wait_for('the sound made', () => slow.evaluate(() => window.sound_made_at !== undefined), 5000);
    const [seen, made] = await slow.evaluate(() => [window.key_seen_at, window.sound_made_at]);
    if (!(seen < made)) throw new Error(`the first key reached the page ${(seen - made).toFixed(0)} ms after the sound was made`);
    await slow.evaluate(() => localStorage.clear());
    await slow.close();

    for (const [query, tones, volume] of [['&mute=1', 0, 100], ['&volume=0', 0, 0], ['&volume=40', 1, 40]]) {
      const p = await open(`?seed=7${query}`);
      await start_round(p);
      const [b0, t0] = await p.evaluate(() => [window.torva.bells, window.torva.tones]);
      await p.keyboard.press('Space');
      await L.wait_for('the bell', () => p.evaluate((b) => window.torva.bells > b, b0), 5000);
      await sleep(100);
      same(`tones with ${query}`, (await p.evaluate(() => window.torva.tones)) - t0, tones);
      same(`volume with ${query}`, (await page_settings(p)).volume, volume);
      await p.close();
    }
  },

  async 'the round clock\'s bells ring on its seconds and are heard then, while the page sleeps through the round'() {
    // The headless run's bells of the same round: the gaps between the last six.
    const r = L.headless(torva, ['--seed=7'], `${PROMPT}press X\nuntil "TIME= 60"\nwait 6200\nstate @DIR@/s.json\n`);
    if (r.status !== 0) throw new Error(`headless run: ${r.status} ${r.stderr}`);
    const gaps = (list) => list.slice(1).map((t, i) => t - list[i]);
    const want = gaps(JSON.parse(r.file('s.json')).bell_ticks.slice(-6));
    const page = await open('?seed=7');
    await start_round(page);
    await sleep(1000);  // the bells of the game's start have rung
    const c0 = await page.evaluate(() => [window.torva.bells, window.torva.tones]);
    await L.wait_for('the clock\'s six bells', () => page.evaluate(([b]) => window.torva.bells >= b + 6, c0), 75000, 500);
    await sleep(200);
    const [ticks, rang, after, heard, frames] = await page.evaluate(([b, tones]) => {
      const t = window.torva, since = (list, n) => (n > 0 ? list.slice(-n).slice(0, 6) : []);
      return [since(t.state().bell_ticks, t.bells - b), since(t.bell_at, t.bells - b), since(t.bell_late, t.bells - b),
              since(t.tone_at, t.tones - tones), t.frames.slice()];
    }, c0);
    same('ticks between the bells', gaps(ticks), want);
    // At the moment of its tick: a bell held through a sleep of the idle
    // round comes up to a second late.
    const late = after.filter((ms) => ms > 250).map((ms) => `a bell rang ${ms} ms after its tick`);
    const apart = (what, list) => gaps(list).forEach((ms, i) => {
      if (Math.abs(ms - want[i] * 10) > 200) late.push(`${what} ${Math.round(ms)} ms apart, not ${want[i] * 10}`);
    });
    apart('rung', rang);
    apart('heard', heard);
    heard.forEach((t, i) => { if (t - rang[i] > 50) late.push(`bell ${i + 1} heard ${Math.round(t - rang[i])} ms after it rang`); });
    // The clock's change shows with its bell.
    rang.forEach((t, i) => {
      if (!frames.some((f) => f >= t - 250 && f <= t + 250)) late.push(`no frame within 250 ms of bell ${i + 1}`);
    });
    same('six tones heard', heard.length, 6);
    same('bells off their moments', late, []);
    await page.close();
  },

  async 'a bound key plays (?keys=SPACE:KeyZ); a binding that does not read is named'() {
    const page = await open('?seed=7&keys=SPACE:KeyZ');
    await start_round(page);
    await page.keyboard.press('KeyZ');
    await L.wait_for('a group picked by Z', async () => (await page_state(page)).sel_count === 1, 5000);
    for (const k of ['ArrowRight', 'ArrowRight', 'Space']) {  // the usual key stays
      await L.tap_key(page, k);
      await sleep(250);
    }
    await L.wait_for('a second group by Space', async () => (await page_state(page)).sel_count === 2, 5000);
    await page.click('#keys');
    const set_keys = async (text) => {
      await page.$eval('#keys-text', (t, v) => { t.value = v; }, text);
      await page.$eval('#keys-problems', (p) => { p.textContent = ''; });
      await page.click('#keys-form button[type="submit"]');
      await sleep(100);
      return page.$eval('#keys-problems', (p) => p.textContent);
    };
    for (const [text, want] of [['FOO:KeyZ', 'unknown game key FOO'],
                                ['RETURN:NoSuchKey', 'no such key code NoSuchKey'],
                                ['HELP', 'HELP needs a key\'s code'],
                                ['SPACE:KeyC,'.repeat(500), 'longer than 4 KB']]) {
      const problems = await set_keys(text);
      if (!problems.includes(want)) throw new Error(`problems of ${text.slice(0, 30)}: ${problems}`);
    }
    // The pairs that read apply beside one that does not.
    const problems = await set_keys('FOO:KeyZ, SPACE:KeyC');
    if (!problems.includes('unknown game key FOO')) throw new Error(`problems: ${problems}`);
    await page.focus('#canvas');
    for (const k of ['ArrowRight', 'ArrowRight', 'KeyC']) {
      await L.tap_key(page, k);
      await sleep(250);
    }
    await L.wait_for('a third group by C', async () => (await page_state(page)).sel_count === 3, 5000);
    await page.evaluate(() => localStorage.clear());
    await page.close();
    // From the URL: named on the keys line, and the good pair plays.
    const p = await open('?seed=7&keys=SPACE:KeyC,UP:Nope');
    await start_round(p);
    await L.wait_for('the URL\'s problems', () => p.evaluate(() => window.torva.key_problems.includes('no such key code Nope')), 5000);
    await p.click('#keys');
    same('the keys line', await p.$eval('#keys-problems', (e) => e.textContent), await p.evaluate(() => window.torva.key_problems));
    await p.focus('#canvas');
    await p.keyboard.press('KeyC');
    await L.wait_for('a group picked by C', async () => (await page_state(p)).sel_count === 1, 5000);
    await p.close();
  },

  async 'the settings stay across a reload; the URL overrides them'() {
    const page = await open('?seed=7');
    await wait_for_picture(page, prompt_shot(['--seed=7']), 'the prompt');
    await page.click('#marks');
    await page.click('#sound');
    await page.click('#keys');
    await page.type('#keys-text', 'SPACE:KeyZ');
    await page.click('#keys-form button[type="submit"]');
    same('the form closed', await page.$eval('#keys-form', (f) => f.hidden), true);
    await page.goto(`${server.url}?seed=7`);
    await L.wait_for('the first frame', () => page.evaluate(() => window.torva.frames.length > 0));
    const s = await page_settings(page);
    same('settings after a reload', [s.marks, s.sound_off, s.keys], [true, true, 'SPACE:KeyZ']);
    // (The sound button is pressed while the sound is on.)
    same('buttons after a reload', await page.evaluate(() => ['marks', 'sound'].map(
      (id) => document.getElementById(id).getAttribute('aria-pressed'))), ['true', 'false']);
    const r = prompt_run(['--seed=7']);
    await wait_for_rgba(page, with_marks(await L.png_rgba(page, r.file('prompt.png')), r.file('prompt.txt').toString()).rgba,
                        'the marked prompt after a reload');
    await page.keyboard.press('KeyX');
    await until(page, 'TIME=');
    await page.keyboard.press('KeyZ');
    await L.wait_for('a group picked by Z', async () => (await page_state(page)).sel_count === 1, 5000);

    // The language: a new game in English, kept too.
    await page.click('#lang');
    await until(page, 'Hit other key');
    same('the language', (await page_settings(page)).lang, 'en');
    // The way back is named in Japanese, in the game's glyphs.
    const back = await drawn_text(page, '#lang');
    same('the language button', [back && back.words, back && back.w, back && back.h], ['日本語', 48, 16]);
    if (back.dots.filter((d) => d).length < 60) throw new Error('the language button\'s glyphs are blank');
    await page.goto(`${server.url}?seed=7&marks=0&mute=off&lang=ja&keys=`);
    await wait_for_picture(page, prompt_shot(['--seed=7']), 'the unmarked prompt');
    const o = await page_settings(page);
    same('settings the URL overrides', [o.marks, o.sound_off, o.lang, o.keys], [false, false, 'ja', '']);
    await page.goto(`${server.url}?seed=7`);
    await L.wait_for('the first frame', () => page.evaluate(() => window.torva.frames.length > 0));
    const k = await page_settings(page);
    same('settings kept under the URL\'s', [k.marks, k.sound_off, k.lang, k.keys], [true, true, 'en', 'SPACE:KeyZ']);
    await page.evaluate(() => localStorage.clear());
    await page.close();
  },

  async 'a recorded game replays headlessly to the page\'s state; a picked replay plays to its end'() {
    const page = await open('?seed=7');
    await wait_for_picture(page, prompt_shot(['--seed=7']), 'the prompt');
    same('a game not asked to be recorded', await page.evaluate(() => window.torva.replay()), null);
    // The record button: from the next game on.
    await page.click('#record');
    await page.evaluate(() => window.torva.restart());
    await key_turn(page, 'the recorded game\'s prompt');
    await sleep(1500);
    if (!(await page.evaluate(() => !document.getElementById('save').hidden))) throw new Error('no save button while recording');
    const partial = await page.evaluate(() => window.torva.replay());
    if (!/^seed 7$/m.test(partial)) throw new Error(`the recording so far names no seed:\n${partial}`);
    const at_last_input = await page_state(page);
    if (at_last_input.score !== -140) throw new Error(`score ${at_last_input.score}, want -140`);
    await L.shift_esc(page);
    await L.wait_for('the farewell', () => page.evaluate(() => window.torva.status === 0 && window.torva.message !== null));
    const rec = await page.evaluate(() => window.torva.replay());
    // The farewell offers it as a file of the game's date, the same text.
    const offer = await page.evaluate(async () => {
      const a = document.getElementById('save-replay');
      return { hidden: a.hidden, name: a.download, text: a.href ? await (await fetch(a.href)).text() : null };
    });
    if (offer.hidden || !/^torva-\d{8}-\d{6}\.txt$/.test(offer.name)) throw new Error(`the offer: ${JSON.stringify(offer.name)}`);
    same('the offered file', offer.text, rec);
    for (const [what, re] of [['the score check', /^expect \d+ \d+ "SCORE/m], ['the final score', /^# final score: -140$/m]])
      if (!re.test(rec)) throw new Error(`the recording lacks ${what}:\n${rec}`);
    // Each key is down before what it types, so a hold types it all; Shift
    // is no text ("Shift" typed).
    if (/^type /m.test(rec)) throw new Error(`characters typed apart from their keys:\n${rec}`);
    const noted = JSON.parse(/^# state at the last input: (.*)$/m.exec(rec)[1]);
    same('the state noted at the last input', timeless(noted), timeless(at_last_input));
    // Headless, the recording checks itself, and reaches the noted state.
    const r = L.headless(torva, [], rec.replace(/^(expect .*)$/m, '$1\nstate @DIR@/replayed.json'));
    if (r.status !== 0) throw new Error(`headless replay: ${r.status} ${r.stderr}`);
    same('the headless replay\'s state', JSON.parse(r.file('replayed.json')), noted);

    // Watched on the page from the file picker: keys kept out, to its end.
    const file = path.join(r.dir, 'watch.txt');
    fs.writeFileSync(file, rec);
    await page.evaluate(() => localStorage.clear());
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#watch')]);
    await chooser.accept([file]);
    await L.wait_for('the picked replay', () => page.evaluate(() => window.torva.replaying && window.torva.running));
    await until(page, 'TIME=');
    if (!(await page.evaluate(() => window.torva.replaying && !document.getElementById('replay-note').hidden)))
      throw new Error('the replay is not shown as one');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Space');
    await L.wait_for('the replay\'s end', () => page.evaluate(() => window.torva.status !== null), 60000, 100);
    const end = await page.evaluate(() => [window.torva.status, window.torva.message, window.torva.state().score]);
    same('the replay\'s end (status, score)', [end[0], end[2]], [0, -140]);

    // Dropped as a file, it plays again; Shift+Esc, the one key it takes, ends it.
    await page.evaluate((text) => {
      const dt = new DataTransfer();
      dt.items.add(new File([text], 'bug.txt', { type: 'text/plain' }));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, rec);
    await L.wait_for('the dropped replay', () => page.evaluate(() => window.torva.replaying && window.torva.running));
    await until(page, 'TIME=');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Escape');
    await page.keyboard.up('Shift');
    await L.wait_for('Shift+Esc to end the replay', () => page.evaluate(() => window.torva.status !== null), 5000);
    same('the replay ended by Shift+Esc (status, before the turn)',
         await page.evaluate(() => [window.torva.status, window.torva.state().score === -140]), [0, false]);
    await page.close();
  },
});

Object.assign(tests, app_tests({ open, until, same, start_round, prompt_shot, wait_for_picture, make_pack, page_state,
                                 chrome: () => chrome, site_dir, server: () => server, torva }));
Object.assign(tests, journal_tests({ open, until, same, start_round, prompt_shot, wait_for_picture, page_state,
                                     server: () => server, torva }));

// Tests run in TORVA_WEB_WORKERS processes (1 unless set), each with a
// server and a browser of its own; each asks this one for its next test, so
// the long ones spread out. A worker's lines come whole, as each test ends.
// TORVA_WEB_ONLY=word runs only the tests whose names hold it.
// The longest (a minute or so each, most of it the game's own time) go
// first, so that the workers end together.
const LONG = [/^records:/, /^phones and tablets/, /round clock's bells/, /^a recorded game replays/, /tampered with/,
              /^the sound button/, /^the settings stay/];
const rank = (n) => { const i = LONG.findIndex((re) => re.test(n)); return i < 0 ? LONG.length : i; };
const names = Object.keys(tests).filter((n) => !process.env.TORVA_WEB_ONLY || n.includes(process.env.TORVA_WEB_ONLY))
  .map((n, i) => [rank(n), i, n]).sort((a, b) => a[0] - b[0] || a[1] - b[1]).map((e) => e[2]);
const workers = Math.max(1, Math.min(names.length, Number(process.env.TORVA_WEB_WORKERS) || 1));

async function run_one(name) {
  const t0 = Date.now();
  try {
    context = await chrome.b.createBrowserContext();
    await tests[name]();
    return { ok: true, text: `ok   ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)` };
  } catch (e) {
    return { ok: false, text: `FAIL ${name}\n  ${e.stack || e}` };
  } finally {
    if (context) await context.close().catch(() => {});
    context = null;
  }
}
// A test whose browser went away under it (Chromium ended, not the page)
// runs once more in a browser started again.
async function run_test(name) {
  const r = await run_one(name);
  if (r.ok || chrome.b.connected) return r;
  await chrome.stop();
  chrome = await L.browser();
  const again = await run_one(name);
  return { ...again, text: `note: the browser ended under "${name}"; started again\n${again.text}` };
}
async function with_browser(work) {
  try {
    server = await L.serve(site_dir);
    chrome = await L.browser();
    await work();
  } finally {
    if (chrome) await chrome.stop();
    if (server) await server.stop();
  }
}

let failed = 0;
if (process.env.TORVA_WEB_WORKER) {
  // A worker: a test at a time, as the parent hands them out.
  await with_browser(async () => {
    for (;;) {
      const name = await new Promise((r) => { process.once('message', r); process.send({ next: true }); });
      if (name === null) break;
      process.send(await run_test(name));
    }
  });
  process.disconnect();
  process.exit(0);
} else if (workers === 1) {
  await with_browser(async () => {
    for (const name of names) {
      const r = await run_test(name);
      if (!r.ok) failed++;
      console.log(r.text);
    }
  });
} else {
  const queue = [...names];
  await Promise.all(Array.from({ length: workers }, () => new Promise((resolve) => {
    const kid = fork(fileURLToPath(import.meta.url), process.argv.slice(2),
                     { env: { ...process.env, TORVA_WEB_WORKER: '1' }, stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
    let current = null;
    kid.on('message', (m) => {
      if (m.next) {
        current = queue.length ? queue.shift() : null;
        kid.send(current);
        return;
      }
      if (!m.ok) failed++;
      console.log(m.text);
      current = null;
    });
    kid.on('exit', (code, signal) => {
      if (current !== null || code !== 0) {
        failed++;
        console.log(`FAIL ${current || 'a browser worker'}\n  the worker ended (${code === null ? signal : code})`);
      }
      resolve();
    });
  })));
  if (queue.length) {
    failed++;
    console.log(`FAIL ${queue.length} test(s) never ran: no worker was left`);
  }
}
console.log(failed ? `${failed} browser test(s) failed` : 'all browser tests passed');
process.exit(failed ? 1 : 0);
