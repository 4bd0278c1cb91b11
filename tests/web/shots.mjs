// The README's phone screenshots, taken in Debian's chromium: the page
// served from its site, a phone (DPR 3, touch) held upright and on its
// side, a round begun with two groups picked.
//   node shots.mjs SITE_DIR OUT_DIR
import path from 'node:path';
import * as L from './lib.mjs';

const [site, out] = process.argv.slice(2).map((p) => path.resolve(p));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const server = await L.serve(site), chrome = await L.browser();
try {
  for (const [name, width, height] of [['web-phone-portrait.png', 390, 844], ['web-phone-landscape.png', 844, 390]]) {
    const page = await chrome.b.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await page.goto(`${server.url}?seed=7`);
    const screen_has = (t) => L.wait_for(t, () => page.evaluate((t) => (window.torva.screen() || '').includes(t), t));
    await screen_has('game start.');
    for (const k of ['KeyX', 'Space', 'ArrowRight', 'ArrowRight', 'Space']) {
      await page.keyboard.press(k);
      await sleep(300);
    }
    await screen_has('TIME=');
    await sleep(500);
    await page.screenshot({ path: path.join(out, name) });
    console.log(`${name}: ${width} x ${height} CSS pixels at DPR 3`);
    await page.close();
  }
} finally {
  await chrome.stop();
  server.stop();
}
