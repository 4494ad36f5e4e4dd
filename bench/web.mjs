// The browser build's two figures (scripts/bench --web): the size of build-web/ compressed with
// gzip, every file as a web server would send it, and the time from navigation to the first frame
// that shows everything it draws (sprites decoded, the font in), in headless Chromium on this
// machine: with an empty cache (a first visit) and with the service worker's cache (a return).
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, server, tempProfile, buildDir } from '../tests/web/browser.mjs';

const SIZE_BUDGET = 2 * 1000 * 1000;
const FRAME_BUDGET_MS = 1000;
const RUNS = 5;

function files(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? files(path.join(dir, e.name)) : [path.join(dir, e.name)]);
}

let total = 0, raw = 0;
const rows = [];
for (const f of files(buildDir)) {
  const data = fs.readFileSync(f);
  const gz = zlib.gzipSync(data, { level: 9 }).length;
  raw += data.length;
  total += gz;
  rows.push([path.relative(buildDir, f), data.length, gz]);
}
rows.sort((a, b) => b[2] - a[2]);
for (const [name, size, gz] of rows.slice(0, 8)) console.log(`  ${name.padEnd(30)} ${String(size).padStart(9)} B  gzip ${String(gz).padStart(8)} B`);
console.log(`web_gzip_bytes ${total} (raw ${raw}; budget ${SIZE_BUDGET}) ${total <= SIZE_BUDGET ? 'ok' : 'OVER'}`);
console.log('  (every asset: scenes, sprites, the sound recipes the page synthesises, the font)');

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const { url } = await server();
const cold = [], warm = [];
for (let i = 0; i < RUNS; i++) {
  const profile = tempProfile();
  const browser = await launch(profile);
  if (!browser) {
    console.log(`web_first_frame_ms skipped: chromium cannot start (${launch.reason})`);
    process.exit(0);
  }
  for (const into of [cold, warm]) {
    const page = await browser.newPage();
    await page.goto(url + 'index.html', { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.Tillomed && window.Tillomed.timing().firstComplete !== null,
                               { polling: 'raf', timeout: 30000 });
    into.push(await page.evaluate(() => window.Tillomed.timing().firstComplete));
    if (into === cold) {
      // The next visit is served by the service worker, once it has every file.
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(async () => {
        const keys = await caches.keys();
        return keys.length > 0 && !!(await (await caches.open(keys[0])).match('tillomed.wasm'));
      }, { polling: 100, timeout: 30000 });
    }
    await page.close();
  }
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
const c = median(cold), w = median(warm);
console.log(`web_first_frame_ms ${c.toFixed(0)} (first visit, median of ${RUNS}; budget ${FRAME_BUDGET_MS}) ${c <= FRAME_BUDGET_MS ? 'ok' : 'OVER'}`);
console.log(`web_first_frame_warm_ms ${w.toFixed(0)} (from the service worker's cache, median of ${RUNS})`);
process.exit(0);
