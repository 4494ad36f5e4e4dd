// The game played in Chromium as a phone plays it: real touch events, frames driven by the test
// (?manual=1), the store in the profile's localStorage, the page's own back key, visibility, sound
// and offline start.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, open, step, command, locate, replay, scenarioLines, server, tempProfile, desktopBinary } from './browser.mjs';

const browser = await launch(tempProfile());
const skip = !browser && `chromium cannot start: ${launch.reason}`;
after(() => browser && browser.close());

async function expectOk(page, line) {
  const r = await command(page, line);
  assert.equal(r.status, 0, `${line}: ${r.output}`);
}

// Taps by a real touch on the object's centre: finger down, a frame, finger up, a frame.
async function touch(page, target) {
  const p = await locate(page, target);
  assert.ok(p, `no object ${target}`);
  await page.touchscreen.touchStart(p.x, p.y);
  await step(page, 1);
  await page.touchscreen.touchEnd();
  await step(page, 1);
}

test('splash, main menu, map and a hospital-1 visit play to the star by touch; the star outlives a reload and a new browser',
     { skip }, async () => {
  const profile = tempProfile();
  let b = await launch(profile);
  try {
    let page = await open(b);
    await expectOk(page, 'expect scene Splash');
    // The scenario of the desktop suite up to its first star, its taps and drags as touches.
    const lines = scenarioLines('tools_hospital1_visits.play');
    const visit = lines.slice(0, lines.indexOf('expect store StarsNumber 1') + 1);
    assert.ok(visit.some((l) => l.startsWith('expect scene HospitalSelect') || l.startsWith('tap Hospital1')));
    assert.equal(await replay(page, visit), null);
    // Saved at once: the value in localStorage already has the star.
    const saved = JSON.parse(await page.evaluate(() => localStorage.getItem('tillomed.store')));
    assert.deepEqual(saved.keys.StarsNumber, ['int', 1]);
    assert.deepEqual(page.errors, []);

    await page.reload({ waitUntil: 'load' });
    await page.evaluate(() => window.Tillomed.started);
    await expectOk(page, 'expect store StarsNumber 1');
    await b.close();

    b = await launch(profile);
    page = await open(b);
    await expectOk(page, 'expect store StarsNumber 1');
  } finally {
    await b.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

// Fraction of pixels whose colour differs by more than `tolerance` in some channel, and the mean
// difference, of two PNGs of one size, computed in the page.
async function compare(page, a, b, tolerance) {
  return page.evaluate(async (a, b, tolerance) => {
    const load = (src) => new Promise((ok, fail) => { const i = new Image(); i.onload = () => ok(i); i.onerror = fail; i.src = src; });
    const [ia, ib] = await Promise.all([load(a), load(b)]);
    if (ia.width !== ib.width || ia.height !== ib.height) return { size: [ia.width, ia.height, ib.width, ib.height] };
    const pixels = (img) => {
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const x = c.getContext('2d');
      x.drawImage(img, 0, 0);
      return x.getImageData(0, 0, c.width, c.height).data;
    };
    const pa = pixels(ia), pb = pixels(ib);
    let off = 0, sum = 0;
    for (let i = 0; i < pa.length; i += 4) {
      const d = Math.max(Math.abs(pa[i] - pb[i]), Math.abs(pa[i + 1] - pb[i + 1]), Math.abs(pa[i + 2] - pb[i + 2]));
      sum += d;
      if (d > tolerance) off++;
    }
    const n = pa.length / 4;
    return { off: off / n, mean: sum / n };
  }, a, b, tolerance);
}

test('the main menu looks as it does on the desktop', { skip }, async (t) => {
  const desktop = desktopBinary();
  if (!desktop) return t.skip('the desktop game is not built (scripts/build)');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tillomed-menu-'));
  const script = path.join(dir, 'menu.play');
  fs.writeFileSync(script, 'wait 1.2\nexpect scene MainScene\n');
  const want = path.join(dir, 'desktop.png');
  execFileSync(desktop, ['--script', script, '--seed', '1', '--size', '1080x1920', '--screenshot', want],
               { env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, stdio: 'ignore' });

  const page = await open(browser);
  await expectOk(page, 'wait 1.2');
  await expectOk(page, 'expect scene MainScene');
  // The same frame drawn again until every sprite has loaded.
  await page.evaluate(async () => {
    for (let i = 0; i < 200; i++) {
      window.Tillomed.command('screenshot /tmp/menu.png');
      if (await Promise.race([window.Tillomed.settled().then(() => true), new Promise((r) => setTimeout(() => r(false), 50))])) break;
    }
    window.Tillomed.command('screenshot /tmp/menu.png');
  });
  const got = Buffer.from(await page.evaluate(() => window.Tillomed.readFile('/tmp/menu.png')), 'base64');
  const gotFile = path.join(os.tmpdir(), 'tillomed-web-main-menu.png');
  fs.writeFileSync(gotFile, got);
  fs.copyFileSync(want, path.join(os.tmpdir(), 'tillomed-desktop-main-menu.png'));
  const r = await compare(page, 'data:image/png;base64,' + fs.readFileSync(want).toString('base64'),
                          'data:image/png;base64,' + got.toString('base64'), 40);
  assert.equal(r.size, undefined, `sizes differ: ${r.size}`);
  t.diagnostic(`${(r.off * 100).toFixed(2)} % of the pixels differ by more than 40, mean difference ${r.mean.toFixed(2)}`);
  // Text and the edges of shapes rasterise a little differently; nothing else may.
  assert.ok(r.off < 0.02, `${(r.off * 100).toFixed(2)} % of the pixels differ (${gotFile})`);
  assert.ok(r.mean < 3, `mean difference ${r.mean.toFixed(2)}`);
  await page.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('the browser back key acts as the device back key, and leaving the map leaves the page', { skip }, async () => {
  const { url } = await server();
  const page = await browser.newPage();
  await page.goto(url + 'manifest.webmanifest');  // a page to come back to
  await page.goto(url + 'index.html?manual=1&seed=1');
  await page.evaluate(() => window.Tillomed.started);
  await expectOk(page, 'wait 1.2');
  await touch(page, 'SettingsButton');
  await expectOk(page, 'wait 1.3');
  await expectOk(page, 'expect active PopUpSettings');
  await page.evaluate(() => history.back());
  await page.waitForFunction(() => window.Tillomed.backs() === 1);
  await expectOk(page, 'wait 1.3');
  await expectOk(page, 'expect inactive PopUpSettings');
  // Back on the hospital map quits the game: it saves, and the browser goes back.
  await touch(page, 'PlayButton');
  await expectOk(page, 'wait 2.6');
  await expectOk(page, 'expect scene HospitalSelect');
  await page.evaluate(() => history.back());
  await page.waitForFunction(() => window.Tillomed.backs() === 2);
  // The frames that quit leave the page, so they run after this call has returned.
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }),
                     page.evaluate(() => { setTimeout(() => window.Tillomed.step(2), 0); })]);
  assert.match(page.url(), /manifest\.webmanifest$/);
  await page.close();
});

test('sound starts at the first touch, and hiding the page pauses the game', { skip }, async () => {
  const page = await open(browser);
  await expectOk(page, 'wait 1.3');
  // (Headless Chromium lets any page play, so what is checked is that the page waits for a touch.)
  assert.equal((await page.evaluate(() => window.Tillomed.sound())).unlocked, false, 'no sound before a touch');
  await touch(page, 'MiniGamesButton');
  await expectOk(page, 'wait 0.5');
  await touch(page, 'MemoryGameButton');
  await expectOk(page, 'wait 0.5');
  await expectOk(page, 'expect scene MemoryGame');
  // The synthesiser's worker renders the clips; the gameplay music then plays through WebAudio.
  await page.waitForFunction(() => window.Tillomed.sound().playing.indexOf('gameplay_music') >= 0, { timeout: 20000 });
  const sound = await page.evaluate(() => window.Tillomed.sound());
  assert.equal(sound.state, 'running');
  assert.equal(sound.unlocked, true);

  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await expectOk(page, 'wait 1.3');
  await expectOk(page, 'expect active Canvas/PopUps/PopUpPause');
  assert.equal((await page.evaluate(() => window.Tillomed.sound())).state, 'suspended');
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForFunction(() => window.Tillomed.sound().state === 'running');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a stored value that cannot be read: an empty start, a console warning, the text kept aside', { skip }, async () => {
  const profile = tempProfile();
  const b = await launch(profile);
  try {
    const { url } = await server();
    const page = await b.newPage();
    const warnings = [];
    page.on('console', (m) => { if (m.type() === 'warn' || m.type() === 'warning') warnings.push(m.text()); });
    await page.goto(url + 'manifest.webmanifest');
    await page.evaluate(() => localStorage.setItem('tillomed.store', '{"tillomed":1,"keys":{"StarsNumber":["int",'));
    await page.goto(url + 'index.html?manual=1&seed=1');
    await page.evaluate(() => window.Tillomed.started);
    assert.ok(warnings.some((w) => /tillomed\.store.*cannot be read/.test(w)), warnings.join('\n'));
    assert.equal(await page.evaluate(() => localStorage.getItem('tillomed.store.damaged')),
                 '{"tillomed":1,"keys":{"StarsNumber":["int",');
    await expectOk(page, 'wait 1.2');
    await expectOk(page, 'expect scene MainScene');
    // The next save (the app to the background saves) writes a key map again, with the launch counted.
    await expectOk(page, 'pause');
    const saved = JSON.parse(await page.evaluate(() => localStorage.getItem('tillomed.store')));
    assert.equal(saved.tillomed, 1);
    assert.ok(saved.keys.appStartedNumber);
  } finally {
    await b.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

test('the page installs, fits the screen without scrolling, and starts offline', { skip }, async () => {
  const { url } = await server();
  const page = await browser.newPage();
  await page.goto(url + 'index.html?seed=1');
  await page.evaluate(() => window.Tillomed.started);
  const manifest = await page.evaluate(() => fetch('manifest.webmanifest').then((r) => r.json()));
  assert.equal(manifest.display, 'fullscreen');
  assert.equal(manifest.orientation, 'portrait');
  const layout = await page.evaluate(() => ({
    scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
    view: [innerWidth, innerHeight],
    canvas: [document.getElementById('game').width, document.getElementById('game').height],
    viewport: document.querySelector('meta[name=viewport]').content,
    safe: getComputedStyle(document.getElementById('stage')).top,
  }));
  assert.deepEqual(layout.scroll, layout.view, 'nothing to scroll');
  assert.deepEqual(layout.canvas, [1080, 1920], 'drawn at the device pixel ratio');
  assert.match(layout.viewport, /user-scalable=no/);
  assert.match(layout.viewport, /viewport-fit=cover/);

  const cdp = await page.target().createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);

  // Once the service worker has every file, the game starts with the network gone.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(async () => {
    const keys = await caches.keys();
    if (!keys.length) return false;
    const cache = await caches.open(keys[0]);
    return !!(await cache.match('tillomed.wasm')) && !!(await cache.match('tillomed.data'));
  }, { polling: 100, timeout: 20000 });
  await page.setOfflineMode(true);
  try {
    await page.reload({ waitUntil: 'load' });
    await page.evaluate(() => window.Tillomed.started);
    await page.waitForFunction(() => window.Tillomed.timing().firstComplete !== null, { timeout: 10000 });
  } finally {
    await page.setOfflineMode(false);
    await page.close();
  }
});
