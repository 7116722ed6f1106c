// What the browser tests share: Debian's Chromium through puppeteer-core, the
// page opened from disk with its address, the lab's replay to hold it to, and
// files the page saves.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const WEB = process.env.HALVARINE_WEB;
const LAB = process.env.HALVARINE_LAB;
// Debian's Python, which has Debian's PIL (python3-pil).
const PYTHON = process.env.PYTHON || '/usr/bin/python3';
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const PAGE = 'file://' + path.join(WEB, 'halvarine.html');
const STEP_TIMEOUT = 60000;

async function launch(extraArgs = []) {
  // As root Chromium refuses to start without --no-sandbox.
  return puppeteer.launch({ executablePath: CHROMIUM, headless: true,
    args: ['--no-sandbox', '--disable-gpu', ...extraArgs] });
}

// A page at query (the address after '?'), with every console error and
// uncaught exception collected in page.errors. Waits for the first frame.
async function open(browser, query, { url = PAGE, viewport = { width: 1280, height: 900 } } = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.errors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(url + (query ? '?' + query : ''));
  await page.waitForFunction(() => window.halvarine && window.halvarine.info !== null, { timeout: STEP_TIMEOUT });
  return page;
}

// Waits until the page shows step `step` (and has drawn it), then its texts.
async function atStep(page, step) {
  await page.waitForFunction((s) => window.halvarine.info && window.halvarine.info.step === s,
    { timeout: STEP_TIMEOUT }, step);
  return page.evaluate(() => window.halvarine.info);
}

// Presses a key `times` times, each after the page showed the last one's step.
async function press(page, key, times, stepAfter) {
  const lines = [];
  for (let i = 0; i < times; ++i) {
    await page.keyboard.press(key);
    lines.push((await atStep(page, stepAfter(i))).line);
  }
  return lines;
}

// The lab's statistics lines (stdout, one a frame) for these arguments.
function replayLines(args) {
  return execFileSync(LAB, ['replay', ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
    .trimEnd().split('\n');
}
function replayFile(args, option, name) {
  const file = path.join(tempDir(), name);
  execFileSync(LAB, ['replay', ...args, option, file], { stdio: 'ignore' });
  return file;
}

let temp = null;
function tempDir() {
  if (!temp) temp = fs.mkdtempSync(path.join(os.tmpdir(), 'halvarine-web-'));
  return temp;
}

// Clicks the button with this id and returns the path of the file the page
// downloads (named as the page names it).
async function download(page, buttonId) {
  const dir = fs.mkdtempSync(path.join(tempDir(), 'download-'));
  const client = await page.createCDPSession();
  await client.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  await page.click('#' + buttonId);
  const deadline = Date.now() + STEP_TIMEOUT;
  for (;;) {
    const done = fs.readdirSync(dir).filter((f) => !f.endsWith('.crdownload'));
    if (done.length > 0) return path.join(dir, done[0]);
    assert.ok(Date.now() < deadline, 'no file downloaded from #' + buttonId);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Fails, naming the first pixel that differs, unless both PNGs hold the same pixels.
function assertSamePixels(a, b) {
  try {
    execFileSync(PYTHON, [path.join(__dirname, 'same_pixels.py'), a, b], { encoding: 'utf8' });
  } catch (error) {
    assert.fail(`${a} and ${b}: ${error.stdout.trim()}`);
  }
}

// The address's parameters as the lab's options: seed=1&wrap=1&change=5:0.5 ->
// --seed 1 --wrap --change 5:0.5 (step is the page's, not the lab's).
function labArgs(query) {
  const args = [];
  for (const [name, value] of new URLSearchParams(query)) {
    if (name === 'step' || name === 'paused' || name === 'speed') continue;
    if (name === 'wrap') args.push('--wrap');
    else args.push('--' + name, value);
  }
  return args;
}

module.exports = { launch, open, atStep, press, replayLines, replayFile, download, assertSamePixels, labArgs,
  tempDir, WEB, PAGE, LAB };
