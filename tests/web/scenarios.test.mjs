// The desktop's scenario scripts, unchanged, played by the browser build (?script=FILE&seed=1, as
// ctest runs them). Each must pass; where the desktop game has been built, what the script prints
// must be what the desktop prints too.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, server, repo, desktopBinary } from './browser.mjs';

const scenarios = fs.readdirSync(path.join(repo, 'tests', 'scenarios')).filter((f) => f.endsWith('.play')).sort();
const desktop = desktopBinary();
const browser = await launch();
after(() => browser && browser.close());

function desktopOutput(file) {
  if (!desktop) return null;
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tillomed-desktop-'));
  try {
    return execFileSync(desktop, ['--script', path.join(repo, 'tests', 'scenarios', file), '--seed', '1', '--out', out],
                        { encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, stdio: ['ignore', 'pipe', 'ignore'] });
  } catch (e) {
    return e.stdout;  // a failing desktop run is ctest's to report; compare what it printed
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
}

for (const file of scenarios) {
  test(`scenario ${file} passes in the browser`, { skip: !browser && `chromium cannot start: ${launch.reason}` }, async () => {
    const { url } = await server();
    const page = await browser.newPage();
    try {
      await page.goto(`${url}index.html?script=tests/scenarios/${file}&seed=1`);
      const r = await page.evaluate(() => window.Tillomed.scriptResult);
      assert.equal(r.status, 0, `exit status ${r.status}: ${r.err}`);
      // The page shows the result too, for a person who opens the address.
      assert.equal(await page.$eval('#script-result', (e) => e.dataset.status), '0');
      const want = desktopOutput(file);
      if (want !== null) assert.equal(r.out, want, 'prints what the desktop prints');
    } finally {
      await page.close();
    }
  });
}

test('a failing script reports its line and status in the page', { skip: !browser && 'no chromium' }, async () => {
  const { url } = await server();
  const page = await browser.newPage();
  try {
    for (const [file, status, says] of [
      ['wrong_expectation.play', 1, /^line \d+: /m],
      ['unknown_command.play', 2, /unknown command/],
      ['no_such_file.play', 2, /no_such_file\.play/],
    ]) {
      await page.goto(`${url}index.html?script=tests/fixtures/scenes/${file}&seed=1`);
      const r = await page.evaluate(() => window.Tillomed.scriptResult);
      assert.equal(r.status, status, `${file}: ${r.err}`);
      assert.match(r.err, says);
      assert.match(await page.$eval('#script-result', (e) => e.textContent), new RegExp(`exit status ${status}`));
    }
  } finally {
    await page.close();
  }
});
