// The browser game in headless Chromium over the DevTools protocol, against a floorbreaker-server that
// serves the page: a first visit on two phone viewports with touch, played through the tutorial to the
// result screen with touches sent through the page; screenshots in four languages; a reload that keeps
// the player's progress; a second visit offline from the service worker that signs in once the network
// is back; the bot in the page, whose figures equal the server's; and the page's figures (transfer
// sizes, time to the main scene, frame times, memory after the bot).
//
//   node tests/browser/browser-test.mjs --server BIN --admin BIN --site DIR --out DIR [--quick]
//
// Exits 0 when every check passed; the figures go to OUT/figures.json, the screenshots to OUT/*.png.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, arg, i, all) => {
  if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1] && !all[i + 1].startsWith('--') ? all[i + 1] : true]);
  return pairs;
}, []));
const serverBinary = args.server;
const site = args.site;
const out = args.out || fs.mkdtempSync(path.join(os.tmpdir(), 'fb-browser-'));
const chromium = args.chromium || '/usr/bin/chromium';
const quick = !!args.quick;
const adminBinary = args.admin;
fs.mkdirSync(out, { recursive: true });

// Generous caps: CI machines are busy.
const kStartCap = 60000;
const kBattleCap = 240000;

const viewports = [
  { name: 'phone-390', width: 390, height: 844, deviceScaleFactor: 3 },
  { name: 'phone-412', width: 412, height: 915, deviceScaleFactor: 2.625 },
];
const languages = ['en-US', 'ko-KR', 'ru-RU', 'zh-TW'];

const failures = [];
const figures = { visits: [], frames: {} };
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  return ok;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- the server ---------------------------------------------------------------------------------

function startServer(dataDir, extra = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(serverBinary, ['--listen', '127.0.0.1:0', '--db', `sqlite:${path.join(dataDir, 'server.db')}`,
      '--web-root', site, '--metrics-listen', '', '--log-level', 'warn', ...extra], { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    const timer = setTimeout(() => reject(new Error(`the server did not start: ${output}`)), kStartCap);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const found = /listening on ([\d.]+):(\d+)/.exec(output);
      if (found) {
        clearTimeout(timer);
        resolve({ child, origin: `http://${found[1]}:${found[2]}` });
      }
    });
    child.stderr.on('data', (chunk) => { output += chunk; });
    child.on('exit', (code) => reject(new Error(`the server ended (${code}): ${output}`)));
  });
}

// ---- the page -------------------------------------------------------------------------------------

async function probe(page, kind, argument = '') {
  const text = await page.evaluate((k, a) => (window.floorbreaker && window.floorbreaker.state === 'running')
    ? Module.ccall('fb_web_probe', 'string', ['string', 'string'], [k, a]) : 'null', kind, argument);
  return JSON.parse(text);
}
const locate = (page, ...names) => probe(page, 'locate', JSON.stringify(names));

async function waitFor(what, condition, cap = kStartCap, every = 100) {
  const until = Date.now() + cap;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > until) throw new Error(`waited ${cap / 1000} s for ${what}`);
    await sleep(every);
  }
}

async function sceneAlone(page, scene) {
  const state = await probe(page, 'state');
  return state && state.scenes.length === 1 && state.scenes[0] === scene;
}

// A finger on the node's centre: down, held for a few frames, up, as a player taps.
async function tap(page, ...names) {
  const node = await waitFor(names.join('/'), () => locate(page, ...names));
  await page.touchscreen.touchStart(node.x, node.y);
  await sleep(80);
  await page.touchscreen.touchEnd();
  await sleep(300);
  return node;
}

async function drag(page, from, to) {
  await page.touchscreen.touchStart(from.x, from.y);
  await sleep(80);
  const steps = 12;
  for (let i = 1; i <= steps; i++) {
    await page.touchscreen.touchMove(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    await sleep(30);
  }
  await sleep(80);
  await page.touchscreen.touchEnd();
  await sleep(300);
}

// What the first response of each file sent over the wire, for the transfer figures.
function recordTransfers(client) {
  const sizes = new Map();
  const urls = new Map();
  client.on('Network.responseReceived', (event) => urls.set(event.requestId, {
    url: event.response.url, cached: event.response.fromServiceWorker || event.response.fromDiskCache,
    encoding: (event.response.headers['content-encoding'] || event.response.headers['Content-Encoding'] || ''),
  }));
  client.on('Network.loadingFinished', (event) => {
    const info = urls.get(event.requestId);
    if (info) sizes.set(info.url + '#' + event.requestId, { ...info, bytes: event.encodedDataLength });
  });
  return sizes;
}

async function newPhone(browser, viewport, language) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const client = await page.createCDPSession();
  await client.send('Network.enable');
  await client.send('Emulation.setLocaleOverride', { locale: language });
  await page.setExtraHTTPHeaders({ 'Accept-Language': language });
  // The phone's language as the page reads it.
  await page.evaluateOnNewDocument((tag) => {
    Object.defineProperty(navigator, 'language', { get: () => tag });
    Object.defineProperty(navigator, 'languages', { get: () => [tag] });
  }, language);
  await page.emulate({
    viewport: { width: viewport.width, height: viewport.height, deviceScaleFactor: viewport.deviceScaleFactor, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36',
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  return { context, page, client, errors };
}

async function openGame(page) {
  await waitFor('the game to start', () => page.evaluate(() => window.floorbreaker && window.floorbreaker.state !== 'starting' && window.floorbreaker.state));
  return page.evaluate(() => window.floorbreaker.state);
}

// Navigation to the main scene standing alone, through the guest sign-in when the start screen asks.
async function toMainScene(page) {
  await waitFor('the main scene', async () => {
    if (await sceneAlone(page, 'SceneMain') && await locate(page, 'SceneMain', 'Main')) return true;
    const guest = await locate(page, 'LoginMenu', 'GuestBtn');
    if (guest) {
      // Once: a second tap would land on whatever the next screen shows there.
      await tap(page, 'LoginMenu', 'GuestBtn');
      await waitFor('the sign-in to go on', async () => !(await locate(page, 'LoginMenu', 'GuestBtn')), kStartCap, 100);
    }
    return false;
  }, kStartCap, 200);
  return page.evaluate(() => performance.now());
}

async function shoot(page, name) {
  const file = path.join(out, `${name}.png`);
  await page.screenshot({ path: file });
  console.log(`     capture ${file}`);
  figures.captures = [...(figures.captures || []), file];
}

function stats(values) {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { count: sorted.length, median: +at(0.5).toFixed(2), p99: +at(0.99).toFixed(2), max: +sorted[sorted.length - 1].toFixed(2) };
}

async function frameTimes(page, ms) {
  await probe(page, 'frames'); // drops what came before
  await sleep(ms);
  return stats(await probe(page, 'frames'));
}

// ---- the visits -------------------------------------------------------------------------------------

async function firstVisit(browser, origin, viewport) {
  const phone = await newPhone(browser, viewport, 'en-US');
  const { page, client } = phone;
  const transfers = recordTransfers(client);
  const started = Date.now();
  await page.goto(origin + '/', { waitUntil: 'load' });
  check(await openGame(page) === 'running', `${viewport.name}: the game starts`);
  await waitFor('the start screen', () => sceneAlone(page, 'SceneStart'));
  await waitFor('the sign-in menu', () => locate(page, 'LoginMenu', 'GuestBtn'));
  await shoot(page, `${viewport.name}-start`);
  await toMainScene(page);
  const mainAt = await page.evaluate(() => window.floorbreaker.mainAt);
  const cold = { viewport: viewport.name, navigationToMainMs: Math.round(mainAt), wallMs: Date.now() - started };
  check(true, `${viewport.name}: guest sign-in, loading, main scene after ${cold.navigationToMainMs} ms`);
  await sleep(2000);
  await shoot(page, `${viewport.name}-main`);
  figures.frames[`${viewport.name}-main`] = await frameTimes(page, 3000);

  const files = [...transfers.values()].filter((f) => !f.url.includes('/v1/'));
  cold.files = files.map((f) => ({ file: new URL(f.url).pathname, bytes: f.bytes, encoding: f.encoding }));
  cold.totalBytes = files.reduce((sum, f) => sum + f.bytes, 0);
  check(cold.totalBytes <= 12 * 1024 * 1024, `${viewport.name}: first visit transfers ${cold.totalBytes} bytes (at most 12 MB)`);
  const big = files.filter((f) => f.bytes > 4096 && !f.url.endsWith('.png'));
  check(big.every((f) => f.encoding === 'gzip' || f.encoding === 'br'), `${viewport.name}: every large file is sent compressed`);
  figures.visits.push(cold);

  // The tutorial: the bag, the two starter swords dragged together, the first stage, its result.
  const tutorial = await locate(page, 'SceneMain', 'Tutorial');
  check(!!tutorial, `${viewport.name}: a new player sees the tutorial`);
  await tap(page, 'Main', 'Tabs', 'Item');
  await waitFor('the bag', () => locate(page, 'Main', 'Panels', 'Item'));
  await sleep(800);
  const cells = await probe(page, 'inventory');
  let pair = null;
  for (let a = 0; a < cells.length && !pair; a++) {
    for (let b = a + 1; b < cells.length && !pair; b++) {
      const x = cells[a], y = cells[b];
      if (x.picture === y.picture && x.grade === y.grade && x.level === y.level && !x.worn && !y.worn) pair = [x, y];
    }
  }
  if (check(!!pair, `${viewport.name}: the bag holds two matching starter pieces (${cells.length} cells)`)) {
    await shoot(page, `${viewport.name}-bag`);
    await drag(page, pair[1], pair[0]);
    await waitFor('the combine', async () => (await probe(page, 'inventory')).length === cells.length - 1, kStartCap, 250)
      .then(() => check(true, `${viewport.name}: dragging one onto the other combines them`))
      .catch((e) => check(false, `${viewport.name}: the combine: ${e.message}`));
  }
  await tap(page, 'Main', 'Tabs', 'Stage');
  await waitFor('the stage list', () => locate(page, 'Stage', 'Stages', 'Stage1'));
  await sleep(500);
  await tap(page, 'Stage', 'Stages', 'Stage1');
  await tap(page, 'StageInfo', 'Start');
  await sleep(3000);
  await shoot(page, `${viewport.name}-battle`);
  figures.frames[`${viewport.name}-battle`] = await frameTimes(page, 3000);
  const result = await waitFor('the result screen', () => locate(page, 'BattleResult', 'CloseBtn'), kBattleCap, 500)
    .catch((e) => { check(false, `${viewport.name}: ${e.message}`); return null; });
  if (result) {
    check(true, `${viewport.name}: the first battle ends on the result screen`);
    await sleep(1500);
    await shoot(page, `${viewport.name}-result`);
    figures.frames[`${viewport.name}-popup`] = await frameTimes(page, 2000);
    await tap(page, 'BattleResult', 'CloseBtn');
    await sleep(1500);
  }
  await backKeys(page, viewport);
  await lifecycle(page, viewport);
  check(phone.errors.length === 0, `${viewport.name}: no errors in the page${phone.errors.length ? ': ' + phone.errors.slice(0, 3).join(' | ') : ''}`);
  return phone;
}

// Escape and the browser's back both close the top popup, as a phone's back key does.
async function backKeys(page, viewport) {
  for (const [name, press] of [['Escape', () => page.keyboard.press('Escape')], ['the browser\'s back', () => page.evaluate(() => history.back())]]) {
    if (!(await locate(page, 'Main', 'Panels', 'Item'))) await tap(page, 'Main', 'Tabs', 'Item').catch(() => {});
    await waitFor('the bag', () => locate(page, 'Main', 'Panels', 'Item')).catch(() => {});
    await sleep(600);
    const cells = await probe(page, 'inventory');
    if (!check(cells.length > 0, `${viewport.name}: the bag has a piece to open`)) return;
    await tap(page, ...cells[0].path.split('/').slice(1));
    const opened = await waitFor('the item detail', () => locate(page, 'ItemInfo'), 15000).catch(() => null);
    if (!check(!!opened, `${viewport.name}: a tap on a piece opens its detail`)) return;
    await sleep(600);
    await press();
    const closed = await waitFor('the detail to close', async () => !(await locate(page, 'ItemInfo')), 15000).catch(() => false);
    check(closed, `${viewport.name}: ${name} closes the detail`);
    await sleep(600);
  }
}

// A hidden page runs no frames, makes no sound and writes its save; shown again it carries on.
async function lifecycle(page, viewport) {
  const audio = await page.evaluate(() => window.floorbreaker.audio);
  check(audio === 'running', `${viewport.name}: sound runs after the first touch (${audio})`);
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const savesBefore = await page.evaluate(() => window.floorbreaker.saves || 0);
  await setHidden(true);
  await sleep(500);
  const frames = (await probe(page, 'state')).frames;
  await sleep(1500);
  check((await probe(page, 'state')).frames === frames, `${viewport.name}: a hidden page runs no frames`);
  check(await page.evaluate(() => window.floorbreaker.audio) === 'suspended', `${viewport.name}: a hidden page makes no sound`);
  check(await page.evaluate(() => window.floorbreaker.saves || 0) > savesBefore, `${viewport.name}: hiding writes the save`);
  await setHidden(false);
  await sleep(1000);
  check((await probe(page, 'state')).frames > frames, `${viewport.name}: shown again, the frames go on`);
  check(await page.evaluate(() => window.floorbreaker.audio) === 'running', `${viewport.name}: shown again, the sound goes on`);
}

async function reloadKeepsProgress(phone, origin, viewport) {
  const { page, client } = phone;
  const transfers = recordTransfers(client);
  const started = Date.now();
  await page.reload({ waitUntil: 'load' });
  check(await openGame(page) === 'running', `${viewport.name}: the game starts again after a reload`);
  await toMainScene(page);
  const mainAt = await page.evaluate(() => window.floorbreaker.mainAt);
  await sleep(1500);
  const tutorial = await locate(page, 'SceneMain', 'Tutorial');
  check(!tutorial, `${viewport.name}: after the reload the tutorial is done (progress kept)`);
  const files = [...transfers.values()].filter((f) => !f.url.includes('/v1/'));
  const network = files.filter((f) => !f.cached);
  figures.visits.push({ viewport: viewport.name, visit: 'repeat', navigationToMainMs: Math.round(mainAt), wallMs: Date.now() - started,
    totalBytes: network.reduce((sum, f) => sum + f.bytes, 0), files: network.map((f) => ({ file: new URL(f.url).pathname, bytes: f.bytes })) });
  await shoot(page, `${viewport.name}-reloaded`);
}

async function offlineVisit(phone, origin, viewport) {
  const { page } = phone;
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' }).catch(() => {});
  const state = await openGame(page).catch(() => 'none');
  check(state === 'running', `${viewport.name}: offline, the page starts from the service worker's cache`);
  await waitFor('the start screen offline', () => sceneAlone(page, 'SceneStart')).catch(() => {});
  check(await sceneAlone(page, 'SceneStart'), `${viewport.name}: offline, the start screen shows`);
  const notice = await waitFor('the offline notice', () => page.evaluate(() => {
    const status = document.getElementById('status');
    return status && !status.hidden && status.textContent;
  }), 15000).catch(() => '');
  check(/cannot be reached/.test(notice), `${viewport.name}: offline, the page says the server cannot be reached ("${notice}")`);
  await shoot(page, `${viewport.name}-offline`);
  await page.setOfflineMode(false);
  await toMainScene(page).then(() => check(true, `${viewport.name}: back online, the game signs in by itself`))
    .catch((e) => check(false, `${viewport.name}: back online: ${e.message}`));
  const cleared = await page.evaluate(() => document.getElementById('status').hidden);
  check(cleared, `${viewport.name}: back online, the notice is gone`);
}

// The main screen and the settings in each language: its texts are the language's own and fit their
// boxes (the TextFits check of the screens, through the page's text layout).
async function languageShots(browser, origin) {
  const labels = {};
  for (const viewport of viewports) {
    for (const language of languages) {
      const phone = await newPhone(browser, viewport, language);
      const { page } = phone;
      await page.goto(origin + '/?sw=0', { waitUntil: 'load' });
      await openGame(page);
      await toMainScene(page);
      await sleep(2500);
      await shoot(page, `${viewport.name}-${language}-main`);
      const tab = await locate(page, 'Main', 'Tabs', 'Stage');
      const label = tab ? ((await probe(page, 'text', tab.path)) || {}).text : null;
      labels[language] = label;
      check(!!label && (language === 'en-US' || label !== labels['en-US']), `${viewport.name} ${language}: the tabs speak the language ("${label}")`);
      const overflow = await probe(page, 'fits');
      check(Array.isArray(overflow) && overflow.length === 0, `${viewport.name} ${language}: every text on the main screen fits its box${overflow && overflow.length ? ': ' + overflow.slice(0, 3).join(' | ') : ''}`);
      await phone.context.close();
    }
  }
}

async function twoTabs(browser, origin) {
  const context = await browser.createBrowserContext();
  const first = await context.newPage();
  await first.goto(origin + '/?sw=0', { waitUntil: 'load' });
  await openGame(first);
  const second = await context.newPage();
  await second.goto(origin + '/?sw=0', { waitUntil: 'load' });
  const state = await openGame(second);
  const notice = await second.evaluate(() => document.getElementById('status').textContent);
  check(state === 'elsewhere' && /another tab/.test(notice), `a second tab says the game is open elsewhere ("${notice}")`);
  await context.close();
}

// The bot in the page (?bot=400&seed=1) on a server of its own (the bot's virtual clock outruns the
// battle-time check): what its last screen showed equals the server's record, and the ledger audit passes.
async function botInPage(browser) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'fb-browser-bot-'));
  const server = await startServer(dataDir, ['--no-battle-time-check']);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const lines = [];
  const started = Date.now();
  const finished = new Promise((resolve) => page.on('console', (message) => {
    const text = message.text();
    if (text.startsWith('bot:')) { lines.push(text); console.log(`     ${text}`); }
    if (/^bot: (done|failed)/.test(text)) resolve(text);
  }));
  await page.goto(server.origin + '/?bot=400&seed=1&sw=0', { waitUntil: 'load' });
  const outcome = await Promise.race([finished, sleep(kBattleCap * 3).then(() => 'bot: timed out')]);
  figures.bot = { actions: 400, wallMs: Date.now() - started,
    memory: await page.evaluate(() => ({ wasmHeapBytes: HEAP8.length, jsHeapBytes: performance.memory ? performance.memory.usedJSHeapSize : null })) };
  check(outcome === 'bot: done', `the bot in the page plays 400 actions (${outcome})`);
  const screen = lines.map((l) => /^bot: last screen gold (-?\d+) diamonds (-?\d+) tickets (-?\d+) atk (\d+) hp (\d+) open stage (\d+) tower floor (\d+)/.exec(l)).find(Boolean);
  await context.close();
  server.child.kill('SIGTERM');
  await new Promise((resolve) => server.child.on('exit', resolve));
  if (!check(!!screen, 'the bot reports its last screen') || !adminBinary) return;
  const db = `sqlite:${path.join(dataDir, 'server.db')}`;
  const { execFileSync } = await import('node:child_process');
  const shown = execFileSync(adminBinary, ['--db', db, 'show', '1'], { encoding: 'utf8' });
  const record = /gold=(\d+) diamond=(\d+) infinityticket=(\d+)[\s\S]*?infinitystage=(\d+)\s+hp=(\d+) atk=(\d+)/.exec(shown);
  if (check(!!record, 'floorbreaker-admin show finds the bot\'s account')) {
    const [gold, diamonds, tickets, atk, hp, floor] = [screen[1], screen[2], screen[3], screen[4], screen[5], screen[7]];
    check(record[1] === gold && record[2] === diamonds && record[3] === tickets,
      `the page's gold, diamonds and tickets (${gold}, ${diamonds}, ${tickets}) equal the server's (${record[1]}, ${record[2]}, ${record[3]})`);
    check(record[5] === hp && record[6] === atk, `the page's levels (atk ${atk}, hp ${hp}) equal the server's (atk ${record[6]}, hp ${record[5]})`);
    check(record[4] === floor, `the tower floor shown (${floor}) equals the server's (${record[4]})`);
  }
  let audit = '';
  try { audit = execFileSync(adminBinary, ['--db', db, 'audit'], { encoding: 'utf8' }); } catch (e) { audit = String(e.stdout || e); }
  check(/0 mismatches/.test(audit), `the ledger audit passes (${audit.trim().split('\n').pop()})`);
}

// ---- main -------------------------------------------------------------------------------------------

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'fb-browser-server-'));
const server = await startServer(dataDir);
const browser = await puppeteer.launch({ executablePath: chromium, headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run', '--no-default-browser-check'] });
try {
  for (const viewport of args.only ? [] : quick ? viewports.slice(0, 1) : viewports) {
    const phone = await firstVisit(browser, server.origin, viewport);
    await reloadKeepsProgress(phone, server.origin, viewport);
    await offlineVisit(phone, server.origin, viewport);
    await phone.context.close();
  }
  if (!args.only) await twoTabs(browser, server.origin);
  if (!args.only || args.only === 'bot') await botInPage(browser);
  if ((!quick && !args.only) || args.only === 'languages') await languageShots(browser, server.origin);
} catch (error) {
  check(false, `the run stopped: ${error.stack || error}`);
} finally {
  await browser.close();
  server.child.kill('SIGTERM');
}
fs.writeFileSync(path.join(out, 'figures.json'), JSON.stringify(figures, null, 2));
console.log(`browser tests: ${failures.length === 0 ? 'all passed' : failures.length + ' failed'}; figures in ${path.join(out, 'figures.json')}`);
process.exit(failures.length === 0 ? 0 : 1);
