// The page itself: it opens from disk and from a server without errors, its
// address holds the whole state, bad parameters are named, the pointer reads
// cells, the grid fits small and large screens, and a browser without
// WebAssembly gets a message instead of a blank page.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const t = require('./support.js');

let browser;
before(async () => { browser = await t.launch(); });
after(async () => { await browser.close(); });

describe('opening', () => {
  it('the single file opens from file:// without a console error and runs', async () => {
    // The window's rule on a large grid: far from converged after thousands of steps.
    const page = await t.open(browser, 'seed=1714564800&size=300&speed=max');
    await page.waitForFunction(() => window.halvarine.info.step > 5000, { timeout: 30000 });
    const info = await page.evaluate(() => window.halvarine.info);
    assert.equal(info.state, 'running');
    assert.match(await page.$eval('#line', (e) => e.textContent), /^likeness: \d+\.\d{6}% unhappy: \d+\.\d{6}%$/);
    assert.equal(await page.$eval('#fatal', (e) => e.hidden), true);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('the site\'s separate files work from a web server', async () => {
    const server = spawn('/usr/bin/python3', ['-m', 'http.server', '0', '--bind', '127.0.0.1'],
      { cwd: path.join(t.WEB, 'site'), stdio: ['ignore', 'pipe', 'ignore'] });
    try {
      const port = await new Promise((resolve, reject) => {
        server.stdout.on('data', (d) => { const m = /port (\d+)/.exec(String(d)); if (m) resolve(m[1]); });
        server.on('exit', () => reject(new Error('the web server ended')));
      });
      const page = await t.open(browser, 'seed=42&size=60&rule=random&step=3',
        { url: `http://127.0.0.1:${port}/index.html` });
      const info = await t.atStep(page, 3);
      assert.equal(info.line, t.replayLines(['--seed', '42', '--size', '60', '--rule', 'random', '--frames', '4'])[3]);
      assert.deepEqual(page.errors, []);
      await page.close();
    } finally {
      server.kill();
    }
  });

  it('without WebAssembly the page says so', async () => {
    const page = await browser.newPage();
    // A browser without it: the global is gone before the page's scripts run.
    await page.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; });
    await page.goto(t.PAGE + '?seed=1');
    await page.waitForSelector('#fatal:not([hidden])', { timeout: 10000 });
    assert.match(await page.$eval('#fatal', (e) => e.textContent), /no WebAssembly/);
    assert.equal(await page.$eval('#title', (e) => e.textContent), 'not running');
    await page.close();
  });
});

describe('the address', () => {
  it('round-trips: the copied link opens the same step of the same run', async () => {
    const query = 'seed=1714564800&size=100&threshold=0.5&rule=random&change=201:0.5&change=5:0.6&step=12';
    const page = await t.open(browser, query);
    const info = await t.atStep(page, 12);
    // The change at 201 lies ahead of the step on screen and is still the run's.
    assert.equal(info.query, 'seed=1714564800&size=100&threshold=0.5&rule=random&change=5:0.6&change=201:0.5&step=12');
    const link = await page.$eval('#link', (e) => e.value);
    assert.ok(link.endsWith('?' + info.query), link);
    assert.ok((await page.evaluate(() => location.search)).endsWith(info.query));
    // A threshold change and a step made on the page are in the next link.
    await page.keyboard.press(']');
    await page.waitForFunction((q) => window.halvarine.info.query !== q, { timeout: 30000 }, info.query);
    await page.keyboard.press('.');
    const moved = await t.atStep(page, 13);
    // The new change replaces the future: the one planned at 201 is gone.
    assert.match(moved.query, /&change=5:0\.6&change=13:[\d.]+&step=13$/);
    const again = await t.open(browser, '', { url: await page.$eval('#link', (e) => e.value) });
    const reopened = await t.atStep(again, 13);
    assert.equal(reopened.query, moved.query);
    assert.equal(reopened.line, moved.line);
    assert.deepEqual(reopened.status, moved.status);
    await again.close();
    await page.close();
  });

  it('takes a UTC date for the seed, as --at does', async () => {
    const page = await t.open(browser, 'at=2024-05-01+12:00:00&step=2');
    const info = await t.atStep(page, 2);
    assert.equal(info.seed, 1714564800);
    assert.equal(info.line, t.replayLines(['--at', '2024-05-01 12:00:00', '--frames', '3'])[2]);
    // The seed field takes one too.
    await page.$eval('#seed', (e) => { e.value = ''; });
    await page.type('#seed', '2024-05-01 12:00:05');
    await page.click('#model button[type=submit]');
    await page.waitForFunction(() => window.halvarine.info && window.halvarine.info.seed === 1714564805,
      { timeout: 30000 }).catch(async (e) => {
      throw new Error(e.message + ': ' + JSON.stringify(await page.evaluate(() => [document.getElementById('seed').value,
        window.halvarine.info && window.halvarine.info.seed, window.halvarine.problems, document.activeElement.outerHTML])));
    });
    await page.close();
  });

  // The form is made from the engine's table of model options: a control for
  // each of the lab's model options, with its help, holding the window's value.
  it('has a control for every model option of the lab', async () => {
    const page = await t.open(browser, 'seed=42&paused=1');
    await t.atStep(page, 0);
    const rows = await page.evaluate(() => window.halvarine.options);
    const help = execFileSync(t.LAB, ['replay', '--help'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    const declared = [...help.matchAll(/ --([a-z-]+)/g)].map((m) => m[1]);
    for (const row of rows) {
      assert.ok(declared.includes(row.name), row.name);
      assert.ok(help.includes(row.help.replace(/\s+/g, ' ')), row.name);
      const control = await page.$eval('#model-' + row.name,
        (e) => ({ tag: e.tagName, type: e.type, value: e.value, checked: e.checked, title: e.title,
          choices: [...(e.options || [])].map((o) => o.value) }));
      if (row.flag) assert.equal(control.checked, false, row.name);
      else assert.equal(control.value, row.window, row.name);
      if (row.choices.length > 0) assert.deepEqual(control.choices.filter((c) => c !== ''), row.choices, row.name);
    }
    for (const name of ['size', 'vacancy', 'threshold', 'rule', 'wrap', 'preset', 'noise'])
      assert.ok(rows.some((r) => r.name === name), name);
    await page.close();
  });

  // Each bad parameter is named, and the run goes on with that parameter's default.
  const BAD = [
    { query: 'seed=42&vacancy=2&rule=random', name: 'vacancy', falls: 'seed=42&rule=random' },
    { query: 'seed=42&rule=sideways', name: 'rule', falls: 'seed=42' },
    { query: 'seed=42&size=3', name: 'size', falls: 'seed=42' },
    { query: 'seed=42&radius=9&size=50', name: 'radius', falls: 'seed=42&size=50' },
    { query: 'seed=42&threshold=high', name: 'threshold', falls: 'seed=42' },
    { query: 'seed=42&vacancy=0', name: 'vacancy', falls: 'seed=42' },  // only the swap rule takes no empty cell
    { query: 'seed=42&change=0:0.5', name: 'change', falls: 'seed=42' },
    { query: 'seed=42&wrap=maybe', name: 'wrap', falls: 'seed=42' },
    { query: 'seed=yesterday&size=50', name: 'seed', falls: null },
    { query: 'seed=42&colour=blue', name: 'colour', falls: 'seed=42' },
  ];
  for (const bad of BAD) {
    it(`${bad.query} names ${bad.name}`, async () => {
      const page = await t.open(browser, bad.query + '&paused=1');
      const info = await t.atStep(page, 0);
      const problems = await page.$$eval('#problems li', (items) => items.map((li) => li.textContent));
      assert.equal(await page.$eval('#problems', (e) => e.hidden), false);
      assert.equal(problems.length, 1, problems.join('\n'));
      assert.ok(problems[0].startsWith(bad.name + '='), problems[0]);
      if (bad.falls) {
        assert.equal(info.query, bad.falls + '&step=0');
        assert.equal(info.line, t.replayLines([...t.labArgs(bad.falls), '--frames', '1'])[0]);
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

describe('large worlds', () => {
  // The module's memory stops at 2 GB: a world that cannot fit is refused
  // before seeding, naming the largest size that fits, and the run goes on at
  // the default size.
  it('size=10000 is refused with the largest size that fits', async () => {
    const page = await t.open(browser, 'seed=42&size=10000&paused=1');
    const info = await t.atStep(page, 0);
    const problems = await page.$$eval('#problems li', (items) => items.map((li) => li.textContent));
    assert.equal(problems.length, 1, problems.join('\n'));
    const m = problems[0].match(/^size=10000: a 10000 x 10000 world needs about ([\d.]+) GB here, more than the page's ([\d.]+) GB; the largest that fits is size=(\d+); size left at its default$/);
    assert.ok(m, problems[0]);
    assert.ok(Number(m[1]) > Number(m[2]), problems[0]);
    const largest = Number(m[3]);
    assert.ok(largest >= 2000 && largest < 10000, problems[0]);
    assert.equal(info.query, 'seed=42&step=0');
    assert.equal(info.line, t.replayLines(['--seed', '42', '--frames', '1'])[0]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // A world that takes a while to seed shows how far seeding has come, not
  // the loading line, before its first picture.
  it('seeding shows its progress before the first picture', async () => {
    const page = await browser.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
    await page.evaluateOnNewDocument(() => {
      window.titles = [];
      document.addEventListener('DOMContentLoaded', () => {
        const title = document.getElementById('title');
        new MutationObserver(() => window.titles.push(title.textContent))
          .observe(title, { childList: true, characterData: true, subtree: true });
      });
    });
    await page.goto(t.PAGE + '?seed=42&size=1500&paused=1');
    const info = await t.atStep(page, 0);
    const titles = await page.evaluate(() => window.titles);
    const seeding = titles.filter((text) => text.startsWith('seeding'));
    assert.ok(seeding.length >= 2, titles.join('\n'));
    const shares = seeding.map((text) => {
      const m = text.match(/^seeding the 1500 × 1500 world: (\d+)%$/);
      assert.ok(m, text);
      return Number(m[1]);
    });
    for (let i = 1; i < shares.length; ++i) assert.ok(shares[i - 1] <= shares[i], shares.join(' '));
    assert.ok(shares.some((s) => s > 0 && s < 100), shares.join(' '));
    // Every seeding line comes before the run's own title.
    const first = titles.indexOf(info.title);
    assert.ok(first > titles.lastIndexOf(seeding[seeding.length - 1]), titles.join('\n'));
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('the pointer and the screen', () => {
  it('hovering a cell names its kind as the replay\'s picture colours it', async () => {
    const query = 'seed=1714564800&step=30';
    const page = await t.open(browser, query);
    await t.atStep(page, 30);
    const png = t.replayFile(['--seed', '1714564800', '--png-frame', '30'], '--png', 'hover.png');
    const box = await (await page.$('#grid')).boundingBox();
    const { execFileSync } = require('node:child_process');
    for (const [x, y] of [[0, 0], [7, 3], [20, 20], [39, 39], [13, 31]]) {
      await page.mouse.move(box.x + (x + 0.5) * box.width / 40, box.y + (y + 0.5) * box.height / 40);
      await page.waitForFunction((c) => document.getElementById('cell').textContent.startsWith(c),
        { timeout: 10000 }, `cell (${x}, ${y}): `).catch(async (e) => {
        throw new Error(`${e.message}: ${await page.$eval('#cell', (c) => c.textContent)}`);
      });
      const text = await page.$eval('#cell', (e) => e.textContent);
      // The picture's square for the cell: 12 pixels a cell, 10 of them coloured.
      const colour = execFileSync('/usr/bin/python3', ['-c',
        'import sys; from PIL import Image; print(Image.open(sys.argv[1]).convert("RGB").getpixel((int(sys.argv[2]), int(sys.argv[3]))))',
        png, String(x * 12 + 5), String(y * 12 + 5)], { encoding: 'utf8' }).trim();
      const kind = { '(220, 0, 0)': 'kind 1 (red)', '(0, 150, 0)': 'kind 2 (green)', '(70, 70, 70)': 'empty' }[colour];
      assert.ok(kind, `colour ${colour}`);
      assert.ok(text.includes(kind), `${text} / ${kind}`);
      if (kind !== 'empty') assert.match(text, /likeness (0|[\d.]+: \d+ of \d+ neighbours alike|0: no occupied neighbour)/);
    }
    await page.close();
  });

  const SCREENS = [
    { name: 'a phone', viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
    { name: 'a projector', viewport: { width: 1920, height: 1080, deviceScaleFactor: 1 } },
    { name: 'a high-density laptop', viewport: { width: 1440, height: 900, deviceScaleFactor: 2 } },
  ];
  for (const screen of SCREENS) {
    it(`the whole grid fits ${screen.name}, one canvas pixel a device pixel`, async () => {
      const page = await t.open(browser, 'seed=1&size=60&step=1', { viewport: screen.viewport });
      await t.atStep(page, 1);
      await page.waitForFunction(() => document.getElementById('grid').width > 0);
      const g = await page.$eval('#grid', (c) => {
        const box = c.getBoundingClientRect();
        return { width: c.width, height: c.height, cssWidth: box.width, right: box.right, bottom: box.bottom,
          page: document.documentElement.clientWidth, ratio: window.devicePixelRatio };
      });
      assert.ok(g.width >= 60, `${g.width} pixels for 60 cells`);
      assert.ok(Math.abs(g.cssWidth * g.ratio - g.width) < 1, `${g.cssWidth} css px x ${g.ratio} vs ${g.width}`);
      assert.ok(g.right <= g.page, `the grid's right edge ${g.right} within ${g.page}`);
      // Nothing sticks out sideways.
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth));
      await page.close();
    });
  }
});
