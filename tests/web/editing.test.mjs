// The page in a real browser against the real editor: it shows the startup layout, and adding,
// dragging (with and without snapping), typing exact values, the editing keys, runtime options,
// removing, saving through the file dialog and quitting all reach the editor, whose broadcasts a second
// client and a second browser see.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { startEditor, launchBrowser, waitConnected, EditorClient, DEFAULT_KEY, waitFor } from './support/harness.mjs';

// Desktop point -> page point on the topology canvas, from the mapping the canvas publishes.
async function canvasPoint(page, x, y) {
  const box = await page.locator('#topology').boundingBox();
  const t = JSON.parse(await page.locator('#topology').getAttribute('data-transform'));
  return { x: box.x + x * t.scale + t.offsetX, y: box.y + y * t.scale + t.offsetY, scale: t.scale };
}

async function drag(page, from, dx, dy, { alt = false, steps = 6 } = {}) {
  await page.mouse.move(from.x, from.y);
  if (alt) await page.keyboard.down('Alt');
  await page.mouse.down();
  for (let i = 1; i <= steps; i += 1) await page.mouse.move(from.x + (dx * i) / steps, from.y + (dy * i) / steps);
  await page.mouse.up();
  if (alt) await page.keyboard.up('Alt');
}

const rowInput = (page, id, field) => page.locator(`#displayRows tr[data-id="${id}"] input[data-field="${field}"]`);

test('the page edits the layout the way the desktop does', { timeout: 120000 }, async () => {
  const editor = await startEditor();
  const browsers = [];
  let client = null;
  try {
    const first = await launchBrowser();
    browsers.push(first);
    const page = await first.newPage(editor.url);
    await waitConnected(page);
    // The page came from this machine while the built-in key is in force, so it connected by itself.
    assert.equal(await page.evaluate(() => window.isSecureContext), true);
    assert.equal(await page.getAttribute('body', 'data-crypto-backend'), 'webcrypto');

    client = await EditorClient.connect(editor.port, DEFAULT_KEY);
    const initial = await client.stateWhere(() => true);
    assert.equal(initial.displays.length, 1, 'the startup template has one window');
    await waitFor(async () => (await page.locator('#displayRows tr').count()) === 1, { what: 'the startup row' });
    assert.equal((await page.locator('#displayRows tr .display-name').innerText()).trim(), initial.displays[0].name);
    assert.equal(await rowInput(page, 0, 'width').inputValue(), String(initial.displays[0].width));
    assert.equal(await page.locator('#versionBadge').innerText(), `v${initial.appVersion}`);
    assert.equal(await page.locator('#pathBadge').innerText(), '(unsaved)');

    const second = await launchBrowser();
    browsers.push(second);
    const watcher = await second.newPage(editor.url);
    await waitConnected(watcher);

    // Add a Left ND through the add menu; it is single-instance, so afterwards it is offered dimmed.
    await page.click('#addBtn');
    await page.click('#addTypeList .type-item:has-text("Left ND")');
    await page.click('#addConfirmBtn');
    let state = await client.stateWhere((s) => s.displays.length === 2, 'the added window');
    assert.equal(state.displays[1].name, 'Left ND');
    assert.equal(state.selectedIndex, 1);
    assert.equal(state.dirty, true);
    await editor.waitForOutput('Virtual pane created: Left ND');
    await waitFor(async () => (await watcher.locator('#displayRows tr').count()) === 2, { what: 'the second browser to show the new row' });
    await page.click('#addBtn');
    // The types message that says so follows the state message.
    await page.waitForSelector('#addTypeList .type-item.disabled:has-text("Left ND")');
    assert.doesNotMatch(await page.locator('#addTypeList .type-item:has-text("Right ND")').getAttribute('class'), /\bdisabled\b/);
    await page.click('#addCancelBtn');
    assert.equal(await page.locator('#dirtyBadge').isVisible(), true);

    // Drag the new pane so its left edge ends 5 screen pixels right of the monitor's left edge: it snaps
    // onto the edge. Dragged again by 5 pixels with Alt held it stays where it is dropped.
    const monitor = state.monitors[0];
    const nd = state.displays[1];
    const centre = await canvasPoint(page, nd.left + nd.width / 2, nd.top + nd.height / 2);
    const toEdge = (monitor.x - nd.left) * centre.scale + 5;
    await drag(page, centre, toEdge, 0);
    state = await client.stateWhere((s) => s.displays[1].left === monitor.x, 'the pane to snap to the monitor edge');
    assert.equal(state.displays[1].top, nd.top);
    assert.equal(state.displays[1].width, nd.width);

    const again = await canvasPoint(page, monitor.x + nd.width / 2, nd.top + nd.height / 2);
    // One step, so that no intermediate position is sent that could be taken for the result.
    await drag(page, again, 5, 0, { alt: true, steps: 1 });
    const free = Math.round(monitor.x + 5 / centre.scale);
    state = await client.stateWhere((s) => Math.abs(s.displays[1].left - free) <= 1, 'a free drag with Alt');
    assert.ok(state.displays[1].left > monitor.x);

    // An exact width typed into the table.
    await rowInput(page, 1, 'width').fill('333');
    await rowInput(page, 1, 'width').press('Enter');
    state = await client.stateWhere((s) => s.displays[1].width === 333, 'the typed width');
    await waitFor(async () => (await rowInput(watcher, 1, 'width').inputValue()) === '333', { what: 'the typed width in the second browser' });

    // The editing keys while the canvas has the focus: move by 10, by 1 with Ctrl, resize with Shift.
    const before = state.displays[1];
    await page.focus('#topology');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Control+ArrowRight');
    await page.keyboard.press('Shift+ArrowUp');
    state = await client.stateWhere((s) => s.displays[1].height === before.height - 10, 'the keys');
    assert.deepEqual([state.displays[1].left, state.displays[1].top, state.displays[1].width],
      [before.left + 1, before.top + 10, before.width]);
    await page.keyboard.press('Tab');
    await client.stateWhere((s) => s.selectedIndex === 0, 'Tab to select the next window');

    // Clicking a table row selects its window.
    await page.click('#displayRows tr[data-id="1"] .display-name');
    await client.stateWhere((s) => s.selectedIndex === 1, 'a click on the row');

    // Runtime options.
    await page.click('#optPositionTuning');
    await client.stateWhere((s) => s.allowPositionTuning === true, 'position tuning on');
    await page.fill('#optPort', '9100');
    await page.press('#optPort', 'Enter');
    await client.stateWhere((s) => s.port === 9100, 'the new UDP port');
    await page.focus('#optPort');
    assert.equal(await page.locator('#udpPortPopover').isVisible(), true);
    assert.match(await page.locator('#udpPortPopover').innerText(), /UDP PORT/i);

    // Remove asks first; Cancel keeps the window, Delete removes it.
    await page.click('#addBtn');
    await page.click('#addTypeList .type-item:has-text("EWD")');
    await page.click('#addConfirmBtn');
    await client.stateWhere((s) => s.displays.length === 3 && s.selectedIndex === 2, 'a third window');
    await page.click('#removeBtn');
    await page.click('#removeCancelBtn');
    await page.click('#removeBtn');
    assert.equal(await page.locator('#removeConfirmMenu').isVisible(), true);
    await page.click('#removeConfirmBtn');
    state = await client.stateWhere((s) => s.displays.length === 2, 'the removal');
    assert.deepEqual(state.displays.map((d) => d.name), [initial.displays[0].name, 'Left ND']);

    // Quitting with unsaved changes asks first; Cancel keeps everything running.
    await page.click('#fileBtn');
    await page.click('#fileMenu button:has-text("Quit")');
    assert.equal(await page.locator('#quitDialogBackdrop').isVisible(), true);
    await page.click('#quitCancelBtn');
    assert.equal(await page.locator('#quitDialogBackdrop').isVisible(), false);

    // Save As through the file dialog, into a folder chosen in the dialog.
    mkdirSync(join(editor.work, 'layouts'));
    await page.click('#fileBtn');
    await page.click('#fileMenu button:has-text("Save As")');
    await page.click('#fileEntryList .file-entry[data-name="layouts"]');
    await waitFor(async () => (await page.locator('#fileDialogPath').innerText()).endsWith('layouts'), { what: 'the dialog to enter the folder' });
    await page.fill('#fileDialogNameInput', 'saved.xml');
    await page.click('#fileDialogConfirmBtn');
    const savedPath = join(editor.work, 'layouts', 'saved.xml');
    state = await client.stateWhere((s) => s.configPath === savedPath && !s.dirty, 'the save');
    await waitFor(async () => (await page.locator('#pathBadge').innerText()) === savedPath, { what: 'the path badge' });
    assert.equal(await page.locator('#dirtyBadge').isVisible(), false);
    const [pfd, leftNd] = state.displays;
    assert.equal(readFileSync(savedPath, 'latin1'),
      '<network>\n  <port>9100</port>\n</network>\n<position_tuning/>\n<no_startup_texts/>\n' +
      `<screen>\n  <index>0</index>\n  <left>${pfd.left}</left>\n  <top>${pfd.top}</top>\n  <width>${pfd.width}</width>\n` +
      `  <height>${pfd.height}</height>\n  <border>${pfd.border}</border>\n  <borderless/>\n</screen>\n` +
      `<screen>\n  <index>1</index>\n  <left>${leftNd.left}</left>\n  <top>${leftNd.top}</top>\n  <width>333</width>\n` +
      `  <height>${leftNd.height}</height>\n  <border>0</border>\n  <borderless/>\n</screen>\n`);

    // Quitting with unsaved changes and "Don't Save": every page says goodbye, without Reconnect since
    // the editor ends. Removing the selected window cleared the selection; select one again first.
    await page.click('#displayRows tr[data-id="1"] .display-name');
    await client.stateWhere((s) => s.selectedIndex === 1, 'a click on the row');
    await page.focus('#topology');
    await page.keyboard.press('ArrowLeft');
    await client.stateWhere((s) => s.dirty, 'a change after saving');
    await page.click('#fileBtn');
    await page.click('#fileMenu button:has-text("Quit")');
    await page.click('#quitDiscardBtn');
    for (const p of [page, watcher]) {
      await p.waitForSelector('#thankYouBackdrop:not(.d-none)', { timeout: 10000 });
      assert.equal(await p.locator('#thankYouReconnectBtn').isVisible(), false);
    }
    assert.equal(await editor.exited, 0);
    assert.deepEqual([...first.errors, ...second.errors], []);
  } finally {
    if (client) client.close();
    for (const b of browsers) await b.close();
    await editor.stop();
  }
});
