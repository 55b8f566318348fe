// Saves a picture of the page with the demo template loaded, for the README:
//   node --experimental-websocket tests/web/make_screenshot.mjs path/to/qdaconfig [docs/remote-page.png]

import { startEditor, launchBrowser, waitConnected, EditorClient, DEFAULT_KEY } from './support/harness.mjs';

const [binary, output = 'docs/remote-page.png'] = process.argv.slice(2);
if (binary) process.env.QDACONFIG = binary;
const editor = await startEditor();
const browser = await launchBrowser();
let client = null;
try {
  const page = await browser.newPage(editor.url);
  await page.setViewportSize({ width: 1400, height: 860 });
  await waitConnected(page);
  client = await EditorClient.connect(editor.port, DEFAULT_KEY);
  await page.click('#fileBtn');
  await page.click('#fileMenu button[data-template="demo-dual.xml"]');
  const state = await client.stateWhere((s) => s.displays.length > 1, 'the demo template');
  await client.send({ type: 'select', id: 1 });
  await client.stateWhere((s) => s.selectedIndex === 1, 'a selection');
  await page.waitForFunction((n) => document.querySelectorAll('#displayRows tr').length === n, state.displays.length);
  await page.mouse.move(0, 0);
  await page.screenshot({ path: output });
  console.log(`saved ${output}`);
} finally {
  if (client) client.close();
  await browser.close();
  await editor.stop();
}
