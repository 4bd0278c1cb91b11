// The page never loses a game: its journal in IndexedDB, the game taken up
// again after a reload, a closed tab or a browser started anew on the same
// profile; "new game" beside it; a journal that cannot be continued set
// aside. browser_test.mjs runs them with its helpers (h).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as L from './lib.mjs';
import { axe_violations, set_hidden } from './app_tests.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Two picks of the seed-7 turn, the turn not yet mixed.
const PICKS = ['Space', 'ArrowRight', 'ArrowRight', 'Space'];
// What a player sees of the game, the clock apart: the board, the score,
// the cursor, the picks, the stage and the picture's step.
const seen = (s) => ({ board: s.board, score: s.score, stage: s.stage, reveal: s.reveal_steps, cursor: [s.cursor_x, s.cursor_y],
                       picks: [s.sel_count, s.sel_x, s.sel_y, s.mix_colors], column_fill: s.column_fill });
const clock = (screen) => Number((/TIME=\s*(\d+)/.exec(screen) || [])[1]);

export function journal_tests(h) {
  const { open, until, same } = h;
  const journal = (page) => page.evaluate(() => window.torva.journal());
  // In place of the game kept, as the page's store holds it.
  const put_journal = (page, entry) => page.evaluate((e) => new Promise((resolve, reject) => {
    const req = indexedDB.open('torva', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('journal');
    req.onsuccess = () => {
      const tx = req.result.transaction('journal', 'readwrite');
      tx.objectStore('journal').put(e, window.torva.journal_key);
      tx.oncomplete = () => { req.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }), entry);
  const now = (page) => page.evaluate(() => ({ state: window.torva.state(), screen: window.torva.screen() }));
  // Keys of a round begun at the seed-7 prompt, until the journal holds the last.
  async function play(page, keys) {
    const writes = await page.evaluate(() => window.torva.journal_writes);
    for (const k of keys) {
      await L.tap_key(page, k);
      await sleep(200);
    }
    await L.wait_for('the journal after the keys', () => page.evaluate((w) => window.torva.journal_writes > w, writes));
    await L.wait_for('the journal kept', async () => {
      const j = await journal(page);
      return j && (j.text.match(/^release /mg) || []).length >= keys.length + 1;
    });
  }
  const continued = (page) => L.wait_for('the game continued', () => page.evaluate(
    () => window.torva.continued && window.torva.running && window.torva.state() !== null), 20000);
  // The game as it stood, and as the page goes on with it: nothing heard
  // while it caught up, the note and its button shown, the clock at most a
  // second on (the tab was gone meanwhile, the clock stood).
  async function same_game(page, before, what) {
    await continued(page);
    const after = await now(page);
    same(`${what}: the board, score, cursor and picks`, seen(after.state), seen(before.state));
    const [a, b] = [clock(after.screen), clock(before.screen)];
    if (!(a <= b && a >= b - 1)) throw new Error(`${what}: the round's clock ${a}, was ${b}`);
    same(`${what}: nothing heard while catching up, the note and its button`, await page.evaluate(() => [
      window.torva.bells, !document.getElementById('resume-note').hidden, document.getElementById('new-game').textContent]),
         [0, true, 'new game']);
  }

  return {
    async 'a game reloaded mid-round goes on with the same board, score, cursor and picks; its journal replays headlessly'() {
      const page = await open('?seed=7');
      same('no game left before any', await journal(page), null);
      await h.start_round(page);
      await play(page, PICKS);
      // Hidden, the page keeps the game at once (no key since), to the
      // tick it stands at.
      await sleep(500);
      const writes = await page.evaluate(() => window.torva.journal_writes);
      await set_hidden(page, true);
      await L.wait_for('the journal kept as the page hid', () => page.evaluate((w) => window.torva.journal_writes > w, writes), 2000);
      const before = await now(page);
      const kept = await journal(page);
      // The journal is a recording: headlessly it reaches the same game.
      const r = L.headless(h.torva, [], `${kept.text}state @DIR@/kept.json\n`);
      if (r.status !== 0) throw new Error(`the kept journal, headlessly: ${r.status} ${r.stderr}`);
      same('the kept journal, headlessly', seen(JSON.parse(r.file('kept.json'))), seen(before.state));
      same('the picks made', before.state.sel_count, 2);
      await page.reload();
      await same_game(page, before, 'reloaded');
      // Live from there: the turn ends as the one of the same keys played through.
      for (const k of ['ArrowRight', 'ArrowRight', 'Space', 'Enter']) {
        await L.tap_key(page, k);
        await sleep(250);
      }
      await L.wait_for('the turn\'s score', async () => (await h.page_state(page)).score === -140, 5000);
      await page.close();
    },

    async 'a game left by a closed tab, or by a browser closed and started again, goes on where it was'() {
      let page = await open('?seed=7');
      await h.start_round(page);
      await play(page, PICKS.slice(0, 2));
      let before = await now(page);
      await page.close();
      page = await open('?seed=7', async () => {}, false);
      await same_game(page, before, 'a tab closed');
      await page.close();

      // A profile of its own, kept across the browser's end.
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'torva-profile-'));
      let b = await L.browser(profile);
      try {
        page = await b.b.newPage();
        await page.goto(`${h.server().url}?seed=7`);
        await h.start_round(page);
        await play(page, PICKS);
        before = await now(page);
        await b.stop();
        b = await L.browser(profile);
        page = await b.b.newPage();
        await page.goto(`${h.server().url}?seed=7`);
        await same_game(page, before, 'the browser started again');
      } finally {
        await b.stop();
        fs.rmSync(profile, { recursive: true, force: true });
      }
    },

    async '"new game" beside a continued game: reached by the keyboard, axe-clean, it begins afresh'() {
      let page = await open('?seed=7');
      await h.start_round(page);
      await play(page, PICKS);
      await page.reload();
      await continued(page);
      // The line takes its height from the screen's, which is laid out again.
      same('the screen, the line and the buttons apart, the page unscrolled', await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const [c, n, b] = [box('canvas'), box('resume-note'), box('aspect')];
        const e = document.scrollingElement;
        return [c.bottom <= n.top, n.bottom <= b.top + 1, e.scrollHeight <= e.clientHeight];
      }), [true, true, true]);
      same('axe-core with the note shown', await axe_violations(page), []);
      // Tab from the screen reaches it.
      await page.focus('#canvas');
      let on = '';
      for (let i = 0; i < 30 && on !== 'new-game'; i++) {
        await page.keyboard.press('Tab');
        on = await page.evaluate(() => document.activeElement.id);
      }
      same('Tab reaches "new game"', on, 'new-game');
      await page.keyboard.press('Enter');
      await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), 'a new game\'s prompt');
      same('the new game: no note, no game left',
           await page.evaluate(async () => [document.getElementById('resume-note').hidden, window.torva.continued,
                                             await window.torva.journal()]), [true, false, null]);
      await page.close();
      page = await open('?seed=7');
      await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), 'the prompt after "new game"');
      same('opened again: nothing continued', await page.evaluate(() => window.torva.continued), false);
      await page.close();
    },

    async 'a game ended by Shift+Esc, or by "n" at the retry, leaves no journal'() {
      // The retry question of a round run out, as a journal of the native program's.
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'torva-journal-'));
      const r = L.headless(h.torva, ['--seed=7', `--journal=${path.join(dir, 'retry.txt')}`],
                           'until "game start."\npress X\nuntil "TIME="\npress SPACE\nuntil "ＲＥＴＲＹ" 8000\n');
      if (r.status !== 0) throw new Error(`the retry's journal: ${r.status} ${r.stderr}`);
      const retry = fs.readFileSync(path.join(dir, 'retry.txt'), 'utf8');
      fs.rmSync(dir, { recursive: true, force: true });
      for (const [what, to_the_end, end] of [
        ['Shift+Esc', async (page) => {
          await h.start_round(page);
          await play(page, PICKS.slice(0, 1));
        }, (page) => L.shift_esc(page)],
        ['"n" at the retry', async (page) => {
          await put_journal(page, { text: retry, pack: null, saved: Date.now() });
          await page.reload();
          await continued(page);
          await until(page, 'ＲＥＴＲＹ');
        }, (page) => page.keyboard.press('KeyN')],
      ]) {
        let page = await open('?seed=7');
        await to_the_end(page);
        same(`${what}: a game kept`, (await journal(page)) !== null, true);
        await end(page);
        await L.wait_for(`${what}: the end`, () => page.evaluate(() => window.torva.status === 0 && window.torva.message !== null));
        await L.wait_for(`${what}: the journal gone`, async () => (await journal(page)) === null, 5000);
        await page.close();
        page = await open('?seed=7');
        await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), `${what}: a new game's prompt`);
        same(`${what}: opened again, nothing continued`, await page.evaluate(() => window.torva.continued), false);
        await page.close();
      }
    },

    async 'a journal tampered with, of another version or no journal at all is refused, said, kept aside; a new game begins'() {
      let page = await open('?seed=7');
      await h.start_round(page);
      await play(page, ['Space', 'ArrowRight', 'ArrowRight', 'Space', 'ArrowRight', 'ArrowRight', 'Space', 'Enter', 'ArrowDown']);
      const good = await journal(page);
      if (!/^expect .*SCORE  -140/m.test(good.text)) throw new Error(`the journal checks no score:\n${good.text}`);
      await L.shift_esc(page);
      await L.wait_for('the game\'s end', async () => (await journal(page)) === null);
      await page.close();
      const cases = [
        // (what, the journal as kept, words of the note)
        ['its keys changed', { ...good, text: good.text.replace(/^(hold|release) RETURN\n/mg, '') }, 'SCORE  -140'],
        ['another version', { ...good, text: good.text.replace(/^# TORVA [^,]*,/, '# TORVA 0.0.1,') }, 'not a journal of this version'],
        ['no text', { text: 42, saved: Date.now() }, 'not a journal of this page'],
      ];
      for (const [what, entry, words] of cases) {
        page = await open('?seed=7', async () => {}, false);
        await put_journal(page, entry);
        await page.reload();
        await h.wait_for_picture(page, h.prompt_shot(['--seed=7']), `${what}: a new game's prompt`);
        const [notes, cont] = await page.evaluate(() => [window.torva.notes.join('\n'), window.torva.continued]);
        if (!notes.includes('could not be continued'))
          throw new Error(`${what}: the note: ${notes}`);
        const aside = await page.evaluate(() => window.torva.set_aside());
        if (!aside.some((a) => a.why.includes(words))) throw new Error(`${what}: kept aside: ${JSON.stringify(aside)}`);
        if (/\/torva-left/.test(notes)) throw new Error(`${what}: the note names a path of the program's: ${notes}`);
        same(`${what}: nothing continued, no game left`, [cont, await journal(page)], [false, null]);
        await page.close();
      }
    },
  };
}
