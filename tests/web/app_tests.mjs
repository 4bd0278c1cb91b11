// The page as an app: the keyboard and the focus, a hidden tab, screen
// readers (the live line, names, landmarks, axe-core), files dropped or
// picked, odd URLs. browser_test.mjs runs them with its helpers (h).
import fs from 'node:fs';
import http from 'node:http';
import zlib from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as L from './lib.mjs';

const AXE = fileURLToPath(new URL('./node_modules/axe-core/axe.min.js', import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page hidden or seen again, as a switch of tabs makes it.
export const set_hidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

// Files dropped on the page: [{ name, bytes (array or string) }].
const drop = (page, files) => page.evaluate((files) => {
  const dt = new DataTransfer();
  for (const f of files) dt.items.add(new File([typeof f.bytes === 'string' ? f.bytes : new Uint8Array(f.bytes)], f.name));
  document.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
}, files);
const notes = (page) => page.evaluate(() => window.torva.notes.join('\n'));
const said = (page) => page.evaluate(() => window.torva.said);

export async function axe_violations(page) {
  await page.addScriptTag({ path: AXE });
  return page.evaluate(async () => (await window.axe.run(document)).violations.map(
    (v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
}

export function app_tests(h) {
  const { open, until, same } = h;
  // The game goes on: the same run, running, its clock moving.
  const goes_on = async (page, what) => {
    const t0 = (await h.page_state(page)).tick_count;
    await L.wait_for(`${what}: the clock to go on`, async () => (await h.page_state(page)).tick_count > t0 + 20, 5000);
    same(`${what}: the game running, no message`, await page.evaluate(() => [window.torva.running, window.torva.message]),
         [true, null]);
  };
  return {
    async 'Tab and Shift+Tab move the focus, and start nothing; the canvas shows it has the focus'() {
      const page = await open('?seed=7');
      await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), 'the prompt');
      const focus = () => page.evaluate(() => {
        const c = document.getElementById('canvas'), s = getComputedStyle(c);
        return { on: document.activeElement.id, ring: s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2,
                 note: getComputedStyle(document.getElementById('focus-note')).visibility };
      });
      same('the canvas at the start', await focus(), { on: 'canvas', ring: true, note: 'hidden' });
      await page.keyboard.press('Tab');
      same('Tab from the canvas', await focus(), { on: 'aspect', ring: false, note: 'visible' });
      same('the note', await page.$eval('#focus-note', (e) => e.textContent), 'click the screen or press Enter on it to play');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      same('Shift+Tab back', (await focus()).on, 'canvas');
      await page.keyboard.press('Tab');  // Shift+Tab out of the canvas, backwards
      await page.keyboard.up('Shift');
      if ((await focus()).on === 'canvas') throw new Error('Shift+Tab stayed on the canvas');
      await sleep(500);
      if (!(await page.evaluate(() => window.torva.screen().includes('game start.'))))
        throw new Error('Tab started the round');
      // Keys that come while the canvas has not the focus are the page's.
      await page.focus('#aspect');
      await page.keyboard.press('KeyX');
      await sleep(500);
      if (!(await page.evaluate(() => window.torva.screen().includes('game start.'))))
        throw new Error('a key pressed on a button started the round');
      await page.close();
    },

    async 'a hidden page stands still: the clock stops, and goes on when seen again'() {
      const page = await open('?seed=7');
      await h.start_round(page);
      await sleep(1200);
      await page.keyboard.down('ArrowRight');
      await sleep(200);
      await set_hidden(page, true);
      await page.keyboard.up('ArrowRight');
      const look = () => page.evaluate(() => [window.torva.state(), /TIME=\s*\d+/.exec(window.torva.screen())[0]]);
      await sleep(300);
      const [a, time_a] = await look();
      await sleep(2500);
      const [b, time_b] = await look();
      same('the clock while hidden', [b.tick_count - a.tick_count <= 1, time_b], [true, time_a]);
      same('the cursor while hidden (its key let go)', b.cursor_x, a.cursor_x);
      await set_hidden(page, false);
      await L.wait_for('the clock to go on', async () => (await h.page_state(page)).tick_count >= b.tick_count + 100, 5000);
      // Seen again, the round has lost no time to the hidden seconds.
      const [c] = await look();
      if (c.tick_count - b.tick_count > 300) throw new Error(`the clock jumped from ${b.tick_count} to ${c.tick_count}`);
      await page.keyboard.press('Space');
      await L.wait_for('a pick after the page is seen again', async () => (await h.page_state(page)).sel_count === 1, 5000);
      await page.close();
    },

    async 'the live line says the game\'s text as it changes: prompt, clock, help; rate-limited, silent when still'() {
      const page = await open('?seed=7');
      await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), 'the prompt');
      same('the live region', await page.$eval('#said', (e) => [e.getAttribute('aria-live'), e.closest('main') !== null]),
           ['polite', true]);
      await L.wait_for('the prompt said', async () => (await said(page)).some((s) => s.text.includes('game start.')), 5000);
      const first = await said(page);
      if (!first.some((s) => s.text.includes('SCORE 0'))) throw new Error(`the score not said: ${JSON.stringify(first)}`);
      await sleep(2500);
      same('nothing said while nothing changes', (await said(page)).length, first.length);
      await page.keyboard.press('KeyX');
      await L.wait_for('TIME= 50 said', async () => (await said(page)).some((s) => /TIME= 50/.test(s.text)), 15000, 200);
      const all = await said(page);
      const clocks = all.flatMap((s) => [...s.text.matchAll(/TIME= (\d+)/g)].map((m) => Number(m[1])));
      same('the clock said every ten seconds', clocks.filter((t) => t % 10 !== 0 && t > 5), []);
      for (let i = 1; i < all.length; i++)
        if (all[i].at - all[i - 1].at < 999) throw new Error(`two lines ${all[i].at - all[i - 1].at} ms apart`);
      await page.keyboard.press('End');
      await L.wait_for('the help said', async () => (await said(page)).some((s) => s.text.includes('Hit any key!')), 5000);
      await page.close();
    },

    async 'names, landmarks: axe-core finds nothing at the prompt, with the pad, with the keys form open'() {
      for (const [query, what] of [['?seed=7', 'the prompt'], ['?seed=7&pad=1', 'the pad shown']]) {
        const page = await open(query);
        await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), what);
        same(`axe-core at ${what}`, await axe_violations(page), []);
        if (query.includes('pad')) {
          same('the pad\'s arrows', await page.$$eval('#pad .cross button', (bs) => bs.map((b) => b.getAttribute('aria-label'))),
               ['up', 'left', 'right', 'down']);
          same('the pad\'s role and name', await page.$eval('#pad', (p) => [p.getAttribute('role'), p.getAttribute('aria-label')]),
               ['region', 'touch keys']);
          await page.click('#keys');
          same('axe-core with the keys form open', await axe_violations(page), []);
          await page.click('#lang');
          await until(page, 'Hit other key');
          same('the 日本語 button', await page.$eval('#lang', (b) => [b.lang, b.textContent]), ['ja', '日本語']);
          await page.evaluate(() => localStorage.clear());
        }
        await page.close();
      }
    },

    async 'axe-core finds nothing on a phone, upright or on its side, with the menu open'() {
      for (const [vw, vh] of [[844, 390], [390, 844]]) {
        const page = await open('?seed=7', (p) => p.setViewport({ width: vw, height: vh, deviceScaleFactor: 3, isMobile: true, hasTouch: true }));
        await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), `the prompt at ${vw} x ${vh}`);
        same(`axe-core at ${vw} x ${vh}`, await axe_violations(page), []);
        await page.click('#menu');
        same(`the menu at ${vw} x ${vh}`, await page.$eval('#menu', (m) => [m.getAttribute('aria-expanded'),
          document.getElementById('aspect').getBoundingClientRect().width > 0]), ['true', true]);
        same(`axe-core at ${vw} x ${vh}, the menu open`, await axe_violations(page), []);
        await page.close();
      }
    },

    async 'drops that are no pack, or a bad one, are refused with a line; the game goes on'() {
      const dir = path.join(fs.mkdtempSync(path.join(process.env.TMPDIR || '/tmp', 'torva-drop-')), 'pack');
      const good = h.make_pack(dir).map((f) => ({ name: f.name, bytes: [...fs.readFileSync(f.path)] }));
      const list = good.find((f) => f.name === 'rgb.dat');
      const other = good.filter((f) => f !== list);
      const page = await open('?seed=7');
      await h.start_round(page);
      const cases = [
        [[{ name: 'paper.pdf', bytes: '%PDF-1.4 ...' }], 'not a picture pack: drop a folder made by torva-pack, or its files'],
        [[{ name: 'photo.jpg', bytes: [0xFF, 0xD8, 0xFF, 0xE0] }], 'not a picture pack'],
        [[{ ...list, bytes: list.bytes.slice(0, 100) }, ...other], 'rgb.dat: cut short in entry'],
        [[{ ...list, bytes: [] }, ...other], 'rgb.dat: empty'],
        [[{ ...list, bytes: new Array(5000).fill(0) }, ...other], 'rgb.dat: 5000 bytes, more than a pack\'s file holds'],
        [[list, { ...other[0], bytes: other[0].bytes.slice(0, 200) }, ...other.slice(1)], `${other[0].name}: cut short`],
        [[list, ...other.slice(1)], 'which is not among the files'],
        [[list, { ...other[0], bytes: new Array(600 * 1024).fill(0x30) }, ...other.slice(1)], 'more than a pack\'s file holds'],
        [[{ name: 'empty.txt', bytes: '# TORVA 1.0, recorded game; game arguments: none\nseed 7\n' }], 'nothing to replay'],
      ];
      for (const [files, want] of cases) {
        await page.evaluate(() => { window.torva.notes.length = 0; });
        await drop(page, files);
        await L.wait_for(`the line "${want}"`, async () => (await notes(page)).includes(want), 5000);
        if (!(await page.$eval('#page-note', (e) => !e.hidden && e.textContent.length > 0))) throw new Error('the line is not shown');
        await goes_on(page, want);
      }
      // The good pack plays, the line gone.
      await drop(page, good);
      await L.wait_for('the dropped pack\'s game', () => page.evaluate(() => window.torva.pack !== undefined && window.torva.running));
      same('the line after a good pack', await page.$eval('#page-note', (e) => e.hidden), true);
      fs.rmSync(path.dirname(dir), { recursive: true, force: true });
      await page.close();
    },

    async 'a replay saved mid-game holds the effect of every key taken'() {
      const page = await open('?seed=7&record=1');
      await h.start_round(page);
      for (const k of ['Space', 'ArrowRight', 'ArrowRight', 'Space', 'ArrowRight', 'ArrowRight', 'Space', 'Enter']) {
        await L.tap_key(page, k);
        await sleep(250);
      }
      // The last key, RETURN (down and up within a tick), mixed: saved now.
      await L.wait_for('the mix', async () => (await h.page_state(page)).score === -140, 5000);
      await sleep(500);
      const [text, state] = await page.evaluate(() => [window.torva.replay(), window.torva.state()]);
      const r = L.headless(h.torva, [], `${text}state @DIR@/s.json\n`);
      if (r.status !== 0) throw new Error(`headless replay: ${r.status} ${r.stderr}`);
      const got = JSON.parse(r.file('s.json'));
      const look = (s) => [s.score, s.sel_count, JSON.stringify(s.board)];
      same('the saved replay, replayed, against the game (score, picks, board)', look(got), look(state));
      await page.evaluate(() => localStorage.clear());
      await page.close();
    },

    async 'a text with characters the program leaves out fetches the whole font, then shows them'() {
      // The game's own texts need none of it.
      const plain = await open('?seed=7');
      await h.wait_for_picture(plain, h.prompt_shot(['--seed=7']), 'the prompt');
      same('the whole font, for the game\'s own texts', await plain.evaluate(() => window.torva.whole_font()), false);
      await plain.close();
      // The program's message names the option as given: 漢 is none of the game's characters.
      const page = await open('?zz=%E6%BC%A2', async () => {}, false);
      const msg = await L.wait_for('the message', () => page.evaluate(() => window.torva.message), 10000);
      if (!msg.includes('漢')) throw new Error(`the message: ${msg}`);
      await L.wait_for('the whole font', () => page.evaluate(() => window.torva.whole_font()), 10000);
      // Drawn again with it: 漢 two cells wide, not one '?'.
      const cells = Math.max(...msg.split('\n').map((l) => [...l].reduce((n, c) => n + (c.codePointAt(0) > 0x7f ? 2 : 1), 0)));
      await L.wait_for('漢 drawn', () => page.evaluate((w) => {
        const c = document.querySelector('#message-text canvas.glyphs');
        return c !== null && c.width === w;
      }, 8 * cells), 5000);
      await page.close();
    },

    async 'odd URLs: game arguments not taken are said; ?help shows the page\'s own; a fatal end logs no Aborted()'() {
      for (const [query, want] of [['?seed=7&args=/T9', '"/T9" is none of the game\'s arguments'],
                                   ['?seed=7&args=%3Cscript%3Ealert(1)%3C/script%3E', '"<script>alert(1)</script>" is none']]) {
        const page = await open(query);
        await L.wait_for(`the line for ${query}`, async () => (await notes(page)).includes(want), 5000);
        same(`${query}: the game plays from its first stage`, (await h.page_state(page)).start_stage, 0);
        same(`${query}: no element made of it`, await page.evaluate(() => document.querySelectorAll('#page-note *').length), 0);
        await page.close();
      }
      const page = await open('?help', async () => {}, false);
      const msg = await L.wait_for('the help', () => page.evaluate(() => window.torva.message), 5000);
      for (const want of ['URL parameters', '?args=', '?seed=', '?lang=', '?keys='])
        if (!msg.includes(want)) throw new Error(`the help lacks ${want}: ${msg}`);
      same('no game under the help', await page.evaluate(() => window.torva.running), false);
      await page.click('#again');
      await L.wait_for('a game after the help', () => page.evaluate(() => window.torva.running));
      await page.close();

      const logged = [];
      const p = await open('?data=/no/such/dir', async (pg) => pg.on('console', (m) => logged.push(m.text())), false);
      const fatal = await L.wait_for('the fatal message', () => p.evaluate(() => window.torva.message), 10000);
      if (!/rgb\.dat/.test(fatal)) throw new Error(`fatal message: ${fatal}`);
      await sleep(300);
      same('Aborted() in the console', logged.filter((l) => /Aborted\(/.test(l)), []);
      await p.close();
    },

    async 'URL parameters: the option table\'s, each value checked as the program checks it; the rest said'() {
      // query, arguments the program gets, arguments it must not get, the line said (none: '')
      const cases = [
        ['?seed=7&volume=40&mute=1&lang=en&marks', ['--seed=7', '--volume=40', '--mute', '--marks', '--lang=en'], [], ''],
        ['?seed=7&volume=101', ['--seed=7'], ['--volume=101'], '?volume=101: takes a number 0..100; left out'],
        ['?seed=x7', [], ['--seed=x7'], '?seed=x7: takes a number 0..4294967295; left out'],
        ['?seed=7&seed=4294967296', ['--seed=7'], ['--seed=4294967296'], '?seed=4294967296: takes a number 0..4294967295; left out'],
        ['?seed=7&lang=fr', ['--seed=7'], ['--lang=fr'], '?lang=fr: takes ja or en; left out'],
        ['?seed=7&marks=maybe', ['--seed=7'], ['--marks'], '?marks=maybe: takes 1 or 0; left out'],
        ['?seed=7&data=', ['--seed=7'], ['--data='], '?data=: needs a directory; left out'],
        ['?seed=7&scale=2', ['--seed=7'], ['--scale=2'], '?scale=2: not an option of the page\'s (?help lists them); left out'],
        ['?seed=7&replay=/torva-watch.txt', ['--seed=7'], ['--replay=/torva-watch.txt'], '?replay=/torva-watch.txt: a replay is a file'],
      ];
      for (const [query, want, not, line] of cases) {
        const page = await open(query);
        await L.wait_for(`${query}: the game running`, () => page.evaluate(() => window.torva.running), 10000);
        const args = await page.evaluate(() => window.torva.arguments());
        for (const a of want) if (!args.includes(a)) throw new Error(`${query}: the program lacks ${a}: ${args.join(' ')}`);
        for (const a of not) if (args.some((g) => g.startsWith(a))) throw new Error(`${query}: the program got ${a}: ${args.join(' ')}`);
        const said_lines = await notes(page);
        if (line === '') same(`${query}: nothing said`, said_lines, '');
        else if (!said_lines.includes(line)) throw new Error(`${query}: the line "${line}" not said: ${said_lines}`);
        if (query.includes('volume=40'))
          same(`${query}: the program took the volume and the mute`, await page.evaluate(() => {
            const s = window.torva.settings();
            return [s.volume, s.sound_off];
          }), [40, true]);
        await page.close();
      }
      // ?help names every option the URL takes, and those are the table's
      // that mean something in the page.
      const page = await open('?help', async () => {}, false);
      const msg = await L.wait_for('the help', () => page.evaluate(() => window.torva.message), 5000);
      const options = await page.evaluate(() => window.torva.url_options);
      same('the options the URL takes', [...options].sort(), ['data', 'lang', 'marks', 'mute', 'seed', 'volume']);
      for (const o of options) if (!msg.includes(`?${o}=`)) throw new Error(`the help lacks ?${o}=: ${msg}`);
      await page.close();
    },

    async 'phones and tablets: the canvas takes 70 % of the limiting side, the pad is on screen, nothing scrolls; turning goes on'() {
      const measure = (page) => page.evaluate(() => {
        const r = (el) => el.getBoundingClientRect(), c = r(document.getElementById('canvas'));
        const buttons = [...document.querySelectorAll('#pad button')];
        const on_screen = (b) => b.width > 0 && b.left >= 0 && b.top >= 0 && b.right <= innerWidth + 0.5 && b.bottom <= innerHeight + 0.5;
        return { use: Math.max(c.height / innerHeight, c.width / innerWidth), canvas: on_screen(c),
                 pad: buttons.every((b) => on_screen(r(b))),
                 overflowing: buttons.filter((b) => b.scrollWidth > b.clientWidth || b.scrollHeight > b.clientHeight)
                   .map((b) => b.dataset.key || b.id),
                 scrolls: [document.documentElement.scrollWidth > innerWidth, document.documentElement.scrollHeight > innerHeight],
                 side: document.body.classList.contains('side'), scale: window.torva.scale };
      });
      const phone = (w, h) => ({ width: w, height: h, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      for (const [vw, vh] of [[844, 390], [740, 360], [390, 844], [1024, 768], [768, 1024]]) {
        const page = await open('?seed=7', (p) => p.setViewport(phone(vw, vh)));
        await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), `the prompt at ${vw} x ${vh}`);
        const m = await measure(page);
        const what = `${vw} x ${vh}: ${JSON.stringify(m)}`;
        if (m.use < 0.7) throw new Error(`the canvas uses ${(100 * m.use).toFixed(0)} % of the limiting side at ${what}`);
        same(`${vw} x ${vh}: canvas and pad on screen, no key's label overflowing, no scrolling`,
             [m.canvas, m.pad, m.overflowing, m.scrolls], [true, true, [], [false, false]]);
        same(`${vw} x ${vh}: the pad beside the screen`, m.side, vw > vh && vh < 560);
        // Whole device-pixel factors, else a whole factor up then one smooth step down.
        if (m.scale.sharp ? m.scale.up !== Math.ceil(m.scale.device) : !Number.isInteger(m.scale.device))
          throw new Error(`an uneven scale at ${what}`);
        await page.close();
      }
      // Laptops: the bars leave the canvas most of the height, not 1 x.
      for (const [vw, vh] of [[1280, 800], [1366, 768]]) {
        const page = await open('?seed=7', (p) => p.setViewport({ width: vw, height: vh }));
        await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), `the prompt at ${vw} x ${vh}`);
        const m = await measure(page);
        if (m.use < 0.8 || m.scrolls[0] || m.scrolls[1]) throw new Error(`at ${vw} x ${vh}: ${JSON.stringify(m)}`);
        await page.close();
      }
      // Lines below the canvas (two words ?args= does not take) stand
      // below it, wholly on screen, and none behind it.
      for (const [vw, vh] of [[1100, 800], [1280, 800], [1366, 768], [800, 600]]) {
        const page = await open('?seed=7&args=one%20two', (p) => p.setViewport({ width: vw, height: vh }));
        await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), `the prompt with two notes at ${vw} x ${vh}`);
        const m = await page.evaluate(() => {
          const c = document.getElementById('canvas').getBoundingClientRect();
          const n = document.getElementById('page-note').getBoundingClientRect();
          return { notes: window.torva.notes.length, below: n.top >= c.bottom - 0.5, on_screen: n.bottom <= innerHeight + 0.5,
                   scrolls: document.documentElement.scrollHeight > innerHeight, canvas: [c.top, c.bottom], note: [n.top, n.bottom] };
        });
        same(`${vw} x ${vh} with two notes (their count, below the canvas, on screen, no scrolling): ${JSON.stringify(m)}`,
             [m.notes, m.below, m.on_screen, m.scrolls], [2, true, true, false]);
        await page.close();
      }
      // Turned mid-round: laid out again at once, the round goes on.
      const page = await open('?seed=7', (p) => p.setViewport(phone(390, 844)));
      await h.start_round(page);
      await page.keyboard.press('Space');
      await L.wait_for('a pick', async () => (await h.page_state(page)).sel_count === 1, 5000);
      await page.setViewport(phone(844, 390));
      await sleep(300);
      const m = await measure(page);
      same('turned: beside, on screen', [m.side, m.pad, m.use >= 0.7], [true, true, true]);
      await goes_on(page, 'turned');
      same('turned: the pick kept', (await h.page_state(page)).sel_count, 1);
      await page.close();
    },

    async 'the site: its own files only, gzip, Cache-Control by name, the right types; it plays offline from its worker'() {
      const base = h.server().url;
      const get = (p, gzip = true) => new Promise((resolve, reject) => {
        // The path as written, not as a URL would tidy it.
        const u = new URL(base);
        http.get({ host: u.hostname, port: u.port, path: `/${p}`, headers: gzip ? { 'Accept-Encoding': 'gzip, deflate, br' } : {} }, (res) => {
          const parts = [];
          res.on('data', (d) => parts.push(d));
          res.on('end', () => resolve({ status: res.statusCode, version: res.httpVersion, headers: res.headers,
                                        body: Buffer.concat(parts) }));
        }).on('error', reject);
      });
      const files = fs.readdirSync(h.site_dir).sort();
      const HASHED = /^[a-z0-9-]+\.[0-9a-f]{12}\.(js|wasm|png|bin)$/;
      same('the site\'s files', files.filter((f) => !HASHED.test(f)), ['index.html', 'manifest.webmanifest', 'sw.js']);
      for (const [ext, n] of [['js', 2], ['wasm', 1], ['png', 3], ['bin', 1]])
        same(`hashed .${ext} files`, files.filter((f) => HASHED.test(f) && f.endsWith(`.${ext}`)).length, n);
      const wasm = files.find((f) => f.endsWith('.wasm')), script = files.find((f) => /^torva\.[0-9a-f]+\.js$/.test(f));
      const font = files.find((f) => f.endsWith('.bin'));
      for (const [p, type, cache, gz] of [['', 'text/html; charset=utf-8', 'no-cache', true],
                                          ['index.html?seed=7', 'text/html; charset=utf-8', 'no-cache', true],
                                          [wasm, 'application/wasm', 'public, max-age=31536000, immutable', true],
                                          [script, 'text/javascript; charset=utf-8', 'public, max-age=31536000, immutable', true],
                                          [font, 'application/octet-stream', 'public, max-age=31536000, immutable', true],
                                          ['manifest.webmanifest', 'application/manifest+json', 'no-cache', true],
                                          ['sw.js', 'text/javascript; charset=utf-8', 'no-cache', true]]) {
        const r = await get(p);
        same(`/${p}: status, HTTP, type, Cache-Control, gzip`,
             [r.status, r.version, r.headers['content-type'], r.headers['cache-control'], r.headers['content-encoding'] === 'gzip'],
             [200, '1.1', type, cache, gz]);
        same(`/${p}: the file itself`, zlib.gunzipSync(r.body).equals(fs.readFileSync(path.join(h.site_dir, p.split('?')[0] || 'index.html'))), true);
      }
      same('without gzip asked', (await get(wasm, false)).headers['content-encoding'], undefined);
      for (const p of ['host/mkpictures', 'obj/', 'gen/', '../index.html', '%2e%2e/Makefile', '.', 'nonesuch.js'])
        same(`/${p} is not served`, (await get(p)).status, 404);
      const manifest = JSON.parse(fs.readFileSync(path.join(h.site_dir, 'manifest.webmanifest')));
      same('the manifest', [manifest.name, manifest.short_name, manifest.display, manifest.theme_color, manifest.background_color,
                            manifest.icons.map((i) => `${i.sizes} ${i.purpose}`)],
           ['TORVA', 'TORVA', 'standalone', '#000000', '#000000', ['192x192 any', '512x512 any', '512x512 maskable']]);

      const page = await open('?seed=7');
      const cache = await L.wait_for('the worker\'s cache', () => page.evaluate(async () => {
        const reg = await navigator.serviceWorker.getRegistration();
        if (!reg || !reg.active) return null;
        const keys = await caches.keys();
        return keys.length === 1 ? { name: keys[0], files: (await (await caches.open(keys[0])).keys()).map((r) => new URL(r.url).pathname) } : null;
      }), 15000, 200);
      const worker = fs.readFileSync(path.join(h.site_dir, 'sw.js'), 'utf8');
      const listed = JSON.parse(/const FILES = (.*);/.exec(worker)[1]);
      // The whole font too once a page has fetched it (an earlier test's may have).
      const later = JSON.parse(/const LATER = (.*);/.exec(worker)[1]).map((f) => `/${f}`);
      same('the files the worker keeps only once fetched', later, [`/${font}`]);
      same('the cache: named by the build, holding the site', [/^torva-[0-9a-f]{12}$/.test(cache.name),
                                                               cache.files.filter((f) => !later.includes(f)).sort()],
           [true, listed.map((f) => `/${f.replace('./', '')}`).sort()]);
      same('the icons, as the browser reads them', await page.evaluate((icons) => Promise.all(icons.map(async (i) => {
        const b = await createImageBitmap(await (await fetch(i.src)).blob());
        return `${b.width}x${b.height}`;
      })), manifest.icons), manifest.icons.map((i) => i.sizes));
      const manifest_link = await page.evaluate(() => document.querySelector('link[rel=manifest]').href);
      same('the page names its manifest', manifest_link.endsWith('/manifest.webmanifest'), true);
      await page.setOfflineMode(true);
      await page.reload();
      await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), 'the prompt, offline');
      await page.setOfflineMode(false);
      // The whole font, once fetched through the worker, is there offline too.
      const font_bytes = fs.statSync(path.join(h.site_dir, font)).size;
      const fetched = () => page.evaluate(async (f) => {
        try { return (await (await fetch(f)).arrayBuffer()).byteLength; } catch (e) { return String(e); }
      }, font);
      same('the whole font, fetched', await fetched(), font_bytes);
      same('the whole font, kept by the worker once fetched', await page.evaluate(async (f) =>
        Boolean(await (await caches.open((await caches.keys())[0])).match(f)), font), true);
      await page.setOfflineMode(true);
      same('the whole font, offline once fetched', await fetched(), font_bytes);
      await page.setOfflineMode(false);
      await page.close();
    },

    async 'records: kept in the page\'s storage, under their button by keyboard, a note when one falls, a damaged one kept aside'() {
      const page = await open('?seed=7&lang=en');
      // Damaged records, as the next game finds them.
      await page.evaluate(() => { localStorage.setItem('torva-records', 'not records\n'); return window.torva.restart(); });
      await until(page, 'start.');
      await page.focus('#records');
      await page.keyboard.press('Enter');
      const panel = () => page.evaluate(() => [document.getElementById('records-panel').hidden,
        document.getElementById('records').getAttribute('aria-expanded'), document.getElementById('records-text').textContent]);
      same('the records shown by Enter', await panel(), [false, 'true',
        'TORVA records\nNo records yet: they are kept for the games played in the window, the terminal and the page.\n']);
      same('the focus on them', await page.evaluate(() => document.activeElement.id), 'records-text');
      same('axe-core with the records shown', await axe_violations(page), []);
      await page.focus('#records');
      await page.keyboard.press('Enter');
      same('hidden again', (await panel()).slice(0, 2), [true, 'false']);
      // A round slept through, and no retry: the game's own end.
      await page.focus('#canvas');
      await page.keyboard.press('KeyX');
      await until(page, 'TIME=');
      await until(page, '(y/n)', 90000);
      await page.keyboard.press('KeyN');
      await L.wait_for('the farewell', () => page.evaluate(() => window.torva.message), 10000);
      const note = await page.evaluate(() => window.torva.records_note);
      const lines = note.split('\n');
      same('the note\'s lines', lines.length, 3);
      if (!/^the page's records: damaged \(line 1: not a records file of this torva\); kept as torva-records\.damaged-[0-9T:.Z-]+, and new records begun$/.test(lines[0]))
        throw new Error(`the damaged records' line: ${lines[0]}`);
      same('the records the game broke', lines.slice(1), ['new record (/T1): stage 1 lost with 0 points reached, the first',
                                                          'new record (/T1): furthest reached: stage 1, the first']);
      same('the note on the page', await page.$eval('#records-note', (e) => [e.hidden, e.textContent]), [false, note]);
      const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('torva-records'))
        .sort().map((k) => [k.replace(/damaged-.*/, 'damaged-'), localStorage.getItem(k).replace(/^#.*\n/, '')]));
      same('the storage: the damaged kept whole, the new records', kept, [
        ['torva-records', 'torva-records 1\nt1 games 1\nt1 all-clears 0\nt1 furthest 1\nt1 stage-1 best-lost 0\n'],
        ['torva-records.damaged-', 'not records\n']]);
      await page.click('#records');
      same('the records now', (await panel())[2], 'TORVA records\n\nBegun at stage 1 (no stage option, or /T1)\n' +
        '  1 games, 0 ALL CLEAR, furthest: stage 1\n  stage    fewest turns  least time  best score lost\n' +
        '  stage 1  -             -           0\n');
      same('axe-core with the note and the records', await axe_violations(page), []);
      await page.evaluate(() => localStorage.clear());
      await page.close();
    },

    async 'a program that cannot be fetched (offline before the worker keeps it) is said on the page'() {
      for (const [what, file] of [['torva.js', /\/torva\.([0-9a-f]{12}\.)?js$/], ['torva.wasm', /\.wasm$/]]) {
        const page = await open('', async (p) => {
          await p.setRequestInterception(true);
          p.on('request', (r) => (file.test(new URL(r.url()).pathname) ? r.abort() : r.continue()));
        }, false);
        const msg = await L.wait_for(`the message without ${what}`, () => page.evaluate(() => window.torva && window.torva.message), 10000);
        if (!/^TORVA could not be loaded: /.test(msg)) throw new Error(`without ${what} the page says: ${msg}`);
        same(`without ${what}: no frame, ended`, await page.evaluate(() => [window.torva.frames.length, window.torva.status]), [0, 1]);
        await page.close();
      }
    },

    async 'opened as a file, the page says it must be served over http'() {
      const page = await h.chrome().b.newPage();
      await page.goto(`file://${path.join(h.site_dir, 'index.html')}`);
      const msg = await L.wait_for('the message', () => page.evaluate(() => window.torva && window.torva.message), 5000);
      for (const want of ['served over http', 'make web-serve'])
        if (!msg.includes(want)) throw new Error(`the file:// message lacks ${want}: ${msg}`);
      await page.close();
    },
  };
}
