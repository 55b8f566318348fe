// How the page gets its key, and that it works outside a secure context. A key the user set is never in
// the page, so the page asks for it; a wrong key brings the dialog back and a fresh connection; a
// remembered key connects after a reload. Under a plain host name (not localhost, not an IP of the
// loopback range) the browser offers no Web Crypto and the bundled libraries do the work.

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { startEditor, launchBrowser, waitConnected, EditorClient, DEFAULT_KEY } from './support/harness.mjs';

const dialogShown = (page) => page.locator('#keyDialogBackdrop').isVisible();

test('a key set by the user is typed, refused keys ask again, remembered keys reconnect', { timeout: 90000 }, async () => {
  const key = 'tablet-Key-7c1';
  const editor = await startEditor({ key });
  let browser = null;
  // Connected first, so the editor keeps running while the page reconnects.
  const client = await EditorClient.connect(editor.port, key);
  try {
    browser = await launchBrowser();
    const page = await browser.newPage(editor.url);
    assert.equal(await page.getAttribute('body', 'data-page-key'), '');
    assert.equal((await page.content()).includes(key), false);
    await page.waitForSelector('#keyDialogBackdrop:not(.d-none)');
    assert.equal(await page.locator('#keyDialogError').isVisible(), false);

    await page.fill('#keyDialogInput', 'not-the-key');
    await page.click('#keyDialogConfirmBtn');
    await page.waitForSelector('#keyDialogBackdrop:not(.d-none) #keyDialogError:not(.d-none)');
    await editor.waitForOutput('Challenge response verification failed');
    assert.equal(await page.getAttribute('body', 'data-connection'), 'refused');

    await page.fill('#keyDialogInput', key);
    await page.check('#keyDialogRemember');
    await page.click('#keyDialogConfirmBtn');
    await waitConnected(page);
    assert.equal(await dialogShown(page), false);
    await page.waitForSelector('#displayRows tr');
    assert.equal(await page.evaluate(() => localStorage.getItem('vivozezaz.key')), key);

    // Reloaded, the page uses the remembered key without asking.
    await page.reload();
    await waitConnected(page);
    assert.equal(await dialogShown(page), false);

    // A built-in template from the file menu replaces the layout, unsaved.
    await page.click('#fileBtn');
    await page.click('#fileMenu button[data-template="demo-dual.xml"]');
    const state = await client.stateWhere((s) => s.displays.length > 1 && s.dirty && s.configPath === '', 'the demo template');
    await page.waitForFunction((n) => document.querySelectorAll('#displayRows tr').length === n, state.displays.length);
    assert.deepEqual(browser.errors, []);
  } finally {
    client.close();
    if (browser) await browser.close();
    await editor.stop();
  }
});

test('outside a secure context the bundled cryptography authenticates and edits', { timeout: 90000 }, async () => {
  const editor = await startEditor();
  const client = await EditorClient.connect(editor.port, DEFAULT_KEY);
  // A tablet, more or less: touch input and a plain host name.
  const browser = await launchBrowser(['--host-resolver-rules=MAP vz.test 127.0.0.1'], { hasTouch: true });
  try {
    const page = await browser.newPage(`http://vz.test:${editor.port}/`);
    assert.equal(await page.evaluate(() => window.isSecureContext), false);
    assert.equal(await page.evaluate(() => typeof (window.crypto && window.crypto.subtle)), 'undefined');
    assert.equal(await page.getAttribute('body', 'data-crypto-backend'), 'noble');
    await waitConnected(page);

    const width = page.locator('#displayRows tr[data-id="0"] input[data-field="width"]');
    await width.fill('401');
    await width.press('Enter');
    await client.stateWhere((s) => s.displays[0].width === 401, 'the width typed under vz.test');
    // Messages from the editor open too: the page shows what another client changes.
    await client.send({ type: 'geometry', id: 0, left: 10, top: 20, width: 402, height: 300 });
    await page.waitForFunction(() => document.querySelector('#displayRows tr[data-id="0"] input[data-field="width"]').value === '402');

    // Touch: a finger drags the pane, and dragging its corner resizes it (fingers have no Shift key).
    const touch = await browser.context.newCDPSession(page);
    const swipe = async (from, dx, dy) => {
      await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: from.x, y: from.y }] });
      for (let i = 1; i <= 5; i += 1) {
        await touch.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: from.x + (dx * i) / 5, y: from.y + (dy * i) / 5 }] });
      }
      await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    };
    const box = await page.locator('#topology').boundingBox();
    const t = JSON.parse(await page.locator('#topology').getAttribute('data-transform'));
    const at = (x, y) => ({ x: box.x + x * t.scale + t.offsetX, y: box.y + y * t.scale + t.offsetY });
    // Geometry goes out while the finger moves, so wait for the state of where it was lifted.
    const near = (value, expected) => Math.abs(value - expected) <= 1;
    await swipe(at(10 + 201, 20 + 150), 30, 20);
    const d0 = (await client.stateWhere((s) => s.selectedIndex === 0 &&
      near(s.displays[0].left, 10 + 30 / t.scale) && near(s.displays[0].top, 20 + 20 / t.scale), 'a touch drag')).displays[0];
    assert.deepEqual([d0.width, d0.height], [402, 300]);
    await swipe(at(d0.left + d0.width, d0.top + d0.height), 24, 12);
    const resized = (await client.stateWhere((s) => near(s.displays[0].width, d0.width + 24 / t.scale) &&
      near(s.displays[0].height, d0.height + 12 / t.scale), 'a touch resize')).displays[0];
    assert.deepEqual([resized.left, resized.top], [d0.left, d0.top]);

    // The add menu offers what each type has: screenOnly for an MCDU, the SD page for the SD.
    await page.click('#addBtn');
    await page.click('#addTypeList .type-item[data-index="6"]');
    assert.deepEqual([await page.locator('#addScreenOnlySection').isVisible(), await page.locator('#addSdSection').isVisible()], [true, false]);
    await page.click('#addTypeList .type-item[data-index="5"]');
    assert.deepEqual([await page.locator('#addScreenOnlySection').isVisible(), await page.locator('#addSdSection').isVisible()], [false, true]);
    await page.selectOption('#addSdSelect', { label: 'Hydraulic' });
    await page.click('#addConfirmBtn');
    const state = await client.stateWhere((s) => s.displays.length === 2, 'the added SD');
    assert.deepEqual([state.displays[1].name, state.displays[1].sdPageName], ['SD', 'Hydraulic']);
    await page.waitForFunction(() => document.querySelectorAll('#displayRows tr').length === 2);
    assert.match(await page.locator('#displayRows tr[data-id="1"] .display-name').innerText(), /SD \(Hydraulic\)/);
    assert.deepEqual(browser.errors, []);
  } finally {
    client.close();
    await browser.close();
    await editor.stop();
  }
});

test('a lost connection is retried, and reported after 30 seconds without a connection', { timeout: 90000 }, async () => {
  const editor = await startEditor();
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    // The page's timers run on a clock the test moves, so 30 seconds pass at once.
    await page.clock.install();
    await page.goto(editor.url);
    await waitConnected(page);
    await editor.stop();
    await page.waitForSelector('body[data-connection="reconnecting"]');
    await page.clock.runFor(29000);
    assert.equal(await page.locator('#connectionLostBackdrop').isVisible(), false);
    await page.clock.runFor(2000);
    await page.waitForSelector('#connectionLostBackdrop:not(.d-none)');
    assert.equal(await page.getAttribute('body', 'data-connection'), 'reconnecting');
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
    await editor.stop();
  }
});
