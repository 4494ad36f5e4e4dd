// What the browser tests share: the build served on the loopback address, Debian's Chromium driven
// by puppeteer-core as a phone (540x960 CSS pixels, device pixel ratio 2, touch), pages whose
// frames the test drives (?manual=1: no timers or animation frames of the page's own), and the
// game's script lines replayed with real touch events.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '..', '..');
export const buildDir = path.join(repo, 'build-web');
export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
// The desktop game to compare with: TILLOMED_DESKTOP, else a Release or the default build's; null if none.
export function desktopBinary() {
  const candidates = [process.env.TILLOMED_DESKTOP, path.join(repo, 'build-release', 'tillomed'), path.join(repo, 'build', 'tillomed')];
  return candidates.find((f) => f && fs.existsSync(f)) || null;
}
export const PHONE = { width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

let served = null;
export async function server() {
  if (!served) {
    served = await serve(buildDir);
    served.server.unref();  // a suite that is done does not wait for it
  }
  return served;
}

export function tempProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'tillomed-chromium-'));
}

// Null (and the reason) when Chromium cannot start here, so that a suite can skip.
export async function launch(userDataDir) {
  try {
    return await puppeteer.launch({
      executablePath: CHROMIUM,
      headless: true,
      userDataDir,
      defaultViewport: PHONE,
      args: ['--no-sandbox', '--disable-dev-shm-usage', '--autoplay-policy=user-gesture-required',
             '--no-first-run', '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
    });
  } catch (e) {
    launch.reason = String(e.message || e).split('\n')[0];
    return null;
  }
}

// A page of the game; `query` is the address's query without '?'. Console errors are collected.
export async function open(browser, query = 'manual=1&seed=1') {
  const { url } = await server();
  const page = await browser.newPage();
  page.errors = [];
  page.consoleLines = [];
  page.on('console', (m) => {
    page.consoleLines.push(`${m.type()}: ${m.text()}`);
    if (m.type() === 'error') page.errors.push(m.text());
  });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(url + 'index.html?' + query, { waitUntil: 'load' });
  await page.evaluate(() => window.Tillomed.started);
  return page;
}

export const step = (page, frames) => page.evaluate((n) => window.Tillomed.step(n), frames);
export const command = (page, line) => page.evaluate((l) => window.Tillomed.command(l), line);
export const locate = (page, target) => page.evaluate((t) => window.Tillomed.locate(t), target);
export const settle = (page) => page.evaluate(() => window.Tillomed.settled());

// Replays a script against a page with ?manual=1: pointer lines become real touches (a finger
// down, moved and lifted through the browser's input pipeline), the rest run as script lines in
// the page. dragto aims the pressed object as the script runner does: each frame the finger moves
// by how far the object still is from where it should be. Returns the first failure, or null.
export async function replay(page, lines) {
  const ts = page.touchscreen;
  let finger = null;        // CSS pixels of the finger while down
  let pressed = null;       // what was pressed, for dragto
  const frames = (s) => Math.max(1, Math.round(s * 60));
  for (let n = 0; n < lines.length; n++) {
    const raw = lines[n];
    const line = raw.replace(/(^|\s)#.*$/, '').trim();
    if (!line) continue;
    const words = line.split(/\s+/);
    const cmd = words[0];
    const where = async (t) => {
      const p = await locate(page, t);
      if (!p) throw new Error(`line ${n + 1}: no object "${t}"`);
      return p;
    };
    try {
      if (cmd === 'tap' || cmd === 'press') {
        const p = await where(words[1]);
        if (finger) await ts.touchEnd();
        finger = { x: p.x, y: p.y };
        await ts.touchStart(finger.x, finger.y);
        pressed = words[1];
        await step(page, 1);
        if (cmd === 'tap') {
          await ts.touchEnd();
          finger = null;
          pressed = null;
          await step(page, 1);
        }
      } else if (cmd === 'moveto' || cmd === 'dragto') {
        if (!finger) throw new Error(`line ${n + 1}: ${cmd}: the finger is not down`);
        const goal = await where(words[1]);
        const count = frames(words[2] ? Number(words[2]) : 0.3);
        if (cmd === 'moveto') {
          const from = { ...finger };
          for (let i = 1; i <= count; i++) {
            finger = { x: from.x + (goal.x - from.x) * i / count, y: from.y + (goal.y - from.y) * i / count };
            await ts.touchMove(finger.x, finger.y);
            await step(page, 1);
          }
        } else {
          const start = await where(pressed);
          let last = null, still = 0;
          for (let i = 1; i <= count + 600; i++) {
            const now = await locate(page, pressed);
            if (!now) break;  // eaten, dropped into a bin: the drag ends
            const t = Math.min(1, i / count);
            const want = { x: start.x + (goal.x - start.x) * t, y: start.y + (goal.y - start.y) * t };
            const ex = want.x - now.x, ey = want.y - now.y;
            if (i > count && Math.hypot(ex, ey) < 0.25) break;
            // An object that stopped following the finger (a tool that snapped into place) keeps
            // still: the finger then rests where it is for the frames the drag has left.
            still = last && Math.hypot(now.x - last.x, now.y - last.y) < 0.01 ? still + 1 : 0;
            last = now;
            if (i > count && still >= 5) {
              await step(page, count + 600 - i + 1);
              break;
            }
            finger = { x: finger.x + ex, y: finger.y + ey };
            await ts.touchMove(finger.x, finger.y);
            await step(page, 1);
          }
        }
      } else if (cmd === 'expect' && words[1] === 'played') {
        // A played game keeps no log of its cues (as in a desktop window); the sound test listens
        // to WebAudio instead.
      } else if (cmd === 'release') {
        if (finger) await ts.touchEnd();
        finger = null;
        pressed = null;
        await step(page, 1);
      } else {
        const r = await command(page, line);
        if (r.status !== 0) return `line ${n + 1} (${line}): ${r.output.trim()}`;
      }
    } catch (e) {
      return String(e.message || e);
    }
  }
  return null;
}

export function scenarioLines(name) {
  return fs.readFileSync(path.join(repo, 'tests', 'scenarios', name), 'utf8').split('\n');
}
