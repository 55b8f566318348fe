// The page's pure parts in node: the two cryptography implementations against each other and against
// published HMAC-SHA256 results, the snapping of canvas drags, the file dialog's path handling and
// ordering, and where the key comes from.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac, createCipheriv } from 'node:crypto';

import { backends, SessionCrypto, toHex, fromHex, chooseBackend } from '../../assets/web/script/crypto.js';
import { snapTargets, movedRect, resizedRect, nearestOffset } from '../../assets/web/script/snapping.js';
import { folderOf, joinPath, sortEntries } from '../../assets/web/script/file_dialog.js';
import { KeySource, STORAGE_KEY } from '../../assets/web/script/keys.js';
import { socketUrl, reconnectDelay } from '../../assets/web/script/connection.js';

const implementations = [backends.webCrypto(globalThis.crypto.subtle), backends.noble()];
const bytes = (text) => new TextEncoder().encode(text);

test('both implementations compute HMAC-SHA256 like OpenSSL', async () => {
  // RFC 4231 test case 2, an empty key, and a long key that is hashed first.
  const cases = [
    ['Jefe', 'what do ya want for nothing?', '5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843'],
    ['', 'challenge', createHmac('sha256', '').update('challenge').digest('hex')],
    ['k'.repeat(100), 'm', createHmac('sha256', 'k'.repeat(100)).update('m').digest('hex')],
  ];
  for (const backend of implementations) {
    for (const [key, message, expected] of cases) {
      assert.equal(toHex(await backend.hmacSha256(bytes(key), bytes(message))), expected, `${backend.name} ${key.length}`);
    }
  }
});

test('a session answers, derives its key and seals envelopes the way the editor expects', async () => {
  const psk = 'vivozezaz-default-key';
  const challenge = 'ab'.repeat(32);
  for (const backend of implementations) {
    const session = new SessionCrypto(backend);
    const response = await session.answerChallenge(psk, challenge);
    assert.equal(response, createHmac('sha256', psk).update(challenge).digest('hex'));
    const sessionKey = createHmac('sha256', psk).update(challenge + response).digest();
    assert.deepEqual(Buffer.from(session.sessionKey), sessionKey);

    // Check an envelope with an independent implementation (OpenSSL through node).
    const plaintext = '{"type":"ping","text":"Grüße"}';
    const envelope = await session.seal(plaintext);
    const match = /^\{"encrypted":"([0-9a-f]+)","signature":"([0-9a-f]{64})"\}$/.exec(envelope);
    assert.ok(match, envelope);
    assert.equal(match[2], createHmac('sha256', sessionKey).update(match[1]).digest('hex'));
    const data = Buffer.from(match[1], 'hex');
    const iv = data.subarray(0, 12);
    const decipher = (await import('node:crypto')).createDecipheriv('aes-256-gcm', sessionKey, iv);
    decipher.setAuthTag(data.subarray(data.length - 16));
    const opened = Buffer.concat([decipher.update(data.subarray(12, data.length - 16)), decipher.final()]);
    assert.equal(opened.toString('utf8'), plaintext);
    assert.notEqual(await session.seal(plaintext), envelope, 'a fresh IV every time');
  }
});

test('envelopes from the editor open; altered ones do not', async () => {
  const key = Buffer.alloc(32, 7);
  const seal = (plaintext, signWith = key) => {
    const iv = Buffer.alloc(12, 3);
    const cipher = createCipheriv('aes-256-gcm', key, iv);
    const body = Buffer.concat([cipher.update(plaintext, 'utf8'), cipher.final()]);
    const e = Buffer.concat([iv, body, cipher.getAuthTag()]).toString('hex');
    return { e, text: `{"encrypted":"${e}","signature":"${createHmac('sha256', signWith).update(e).digest('hex')}"}` };
  };
  for (const backend of implementations) {
    const session = new SessionCrypto(backend);
    session.sessionKey = new Uint8Array(key);
    const good = seal('{"type":"pong"}');
    assert.equal(await session.open(good.text), '{"type":"pong"}');
    assert.equal(await session.open(seal('{"type":"pong"}', Buffer.alloc(32, 8)).text), null, 'wrong signing key');
    const flipped = good.e.slice(0, 30) + (good.e[30] === '0' ? '1' : '0') + good.e.slice(31);
    const resigned = `{"encrypted":"${flipped}","signature":"${createHmac('sha256', key).update(flipped).digest('hex')}"}`;
    assert.equal(await session.open(resigned), null, 'tag must fail');
    assert.equal(await session.open('{"encrypted":"00","signature":"' + createHmac('sha256', key).update('00').digest('hex') + '"}'), null);
    assert.equal(await session.open('not json'), null);
  }
});

test('web crypto only in secure contexts', () => {
  const subtle = globalThis.crypto.subtle;
  assert.equal(chooseBackend({ isSecureContext: true, crypto: { subtle } }).name, 'webcrypto');
  assert.equal(chooseBackend({ isSecureContext: false, crypto: { subtle } }).name, 'noble');
  assert.equal(chooseBackend({ isSecureContext: true, crypto: {} }).name, 'noble');
  assert.throws(() => fromHex('abc'));
  assert.throws(() => fromHex('zz'));
});

test('drags snap to monitor and pane edges within the limit, and not beyond it', () => {
  const monitors = [{ x: 0, y: 0, width: 1920, height: 1080 }, { x: 1920, y: 0, width: 1280, height: 1024 }];
  const displays = [
    { id: 0, left: 100, top: 100, width: 400, height: 300 },
    { id: 1, left: 600, top: 500, width: 200, height: 200 },
  ];
  const targets = snapTargets(monitors, displays, 1);
  assert.deepEqual(targets.xs, [0, 1920, 1920, 3200, 100, 500]);
  const start = displays[1];
  const cases = [
    // [dx, dy, limit, expected left, expected top, why]
    [-96, 0, 8, 500, 500, 'left edge meets the other pane\'s right edge'],
    [-93, 0, 8, 500, 500, 'seven pixels away snaps'],
    [1114, 0, 8, 1720, 500, 'right edge meets the monitor boundary'],
    [-88, 0, 8, 512, 500, 'twelve pixels away stays free'],
    [-96, 0, 0, 504, 500, 'no limit: free drag'],
    [0, 383, 8, 600, 880, 'bottom edge meets the monitor bottom'],
  ];
  for (const [dx, dy, limit, left, top, why] of cases) {
    const r = movedRect(start, dx, dy, targets, limit);
    assert.deepEqual([r.left, r.top, r.width, r.height], [left, top, 200, 200], why);
  }
  assert.equal(nearestOffset([10, 50], [0, 53], 8), 3, 'the nearest of several candidates wins');
});

test('corner resizing keeps the opposite corner and the minimum size, and snaps the moving corner', () => {
  const start = { left: 100, top: 100, width: 400, height: 300 };
  const targets = { xs: [0, 1920], ys: [0, 1080] };
  assert.deepEqual(resizedRect(start, 'se', 50, 20, targets, 0), { left: 100, top: 100, width: 450, height: 320 });
  assert.deepEqual(resizedRect(start, 'nw', -95, -96, targets, 8), { left: 0, top: 0, width: 500, height: 400 });
  assert.deepEqual(resizedRect(start, 'ne', -1000, 0, targets, 0), { left: 100, top: 100, width: 30, height: 300 });
  assert.deepEqual(resizedRect(start, 'sw', 1000, 0, targets, 0), { left: 470, top: 100, width: 30, height: 300 });
});

test('file dialog paths and ordering', () => {
  const table = [
    ['/home/user/layouts/QDA_config.xml', '/home/user/layouts'],
    ['/QDA_config.xml', '/'],
    ['C:\\QDA\\QDA_config.xml', 'C:\\QDA'],
    ['C:\\QDA_config.xml', 'C:\\'],
    ['QDA_config.xml', ''],
  ];
  for (const [path, folder] of table) assert.equal(folderOf(path), folder, path);
  assert.equal(joinPath('/tmp/x', 'a.xml'), '/tmp/x/a.xml');
  assert.equal(joinPath('/', 'a.xml'), '/a.xml');
  assert.equal(joinPath('C:\\QDA', 'a.xml'), 'C:\\QDA\\a.xml');
  assert.equal(joinPath('C:\\', 'a.xml'), 'C:\\a.xml');
  const sorted = sortEntries([
    { name: 'b.xml', directory: false }, { name: 'Zeta', directory: true },
    { name: 'A.xml', directory: false }, { name: 'alpha', directory: true },
  ]);
  assert.deepEqual(sorted.map((e) => e.name), ['alpha', 'Zeta', 'A.xml', 'b.xml']);
});

class MemoryStorage {
  constructor(entries = {}) { this.map = new Map(Object.entries(entries)); }
  getItem(k) { return this.map.has(k) ? this.map.get(k) : null; }
  setItem(k, v) { this.map.set(k, String(v)); }
  removeItem(k) { this.map.delete(k); }
}

function scriptedDialog(...answers) {
  const asked = [];
  return { asked, ask: async (showError) => { asked.push(showError); return answers.shift(); } };
}

test('the key: page first, then this device, then the dialog; refused keys are forgotten', async () => {
  {
    const dialog = scriptedDialog();
    const source = new KeySource({ pageKey: 'from-page', storage: new MemoryStorage({ [STORAGE_KEY]: 'stored' }), dialog });
    assert.equal(await source.get(), 'from-page');
    assert.deepEqual(dialog.asked, []);
  }
  {
    const storage = new MemoryStorage({ [STORAGE_KEY]: 'stale' });
    const dialog = scriptedDialog({ key: 'wrong', remember: true }, { key: 'right', remember: true });
    const source = new KeySource({ pageKey: '', storage, dialog });
    assert.equal(await source.get(), 'stale');
    source.rejected();
    assert.equal(storage.getItem(STORAGE_KEY), null, 'a refused stored key is removed');
    assert.equal(await source.get(), 'wrong');
    source.rejected();
    assert.equal(storage.getItem(STORAGE_KEY), null, 'a refused typed key is never stored');
    const [a, b] = await Promise.all([source.get(), source.get()]);
    assert.deepEqual([a, b], ['right', 'right'], 'waiting callers share one dialog');
    source.accepted();
    assert.equal(storage.getItem(STORAGE_KEY), 'right');
    assert.deepEqual(dialog.asked, [true, true], 'the dialog says the last key failed');
  }
  {
    const storage = new MemoryStorage();
    const source = new KeySource({ pageKey: '', storage, dialog: scriptedDialog({ key: 'k', remember: false }) });
    assert.equal(await source.get(), 'k');
    source.accepted();
    assert.equal(storage.getItem(STORAGE_KEY), null, 'not remembered unless asked');
  }
});

test('socket address and reconnection back-off', () => {
  assert.equal(socketUrl({ hostname: '192.168.1.5' }, '8080'), 'ws://192.168.1.5:8080/');
  assert.equal(socketUrl({ hostname: '::1' }, '8080'), 'ws://[::1]:8080/');
  assert.equal(socketUrl({ hostname: '[::1]' }, '8080'), 'ws://[::1]:8080/');
  assert.deepEqual([0, 1, 2, 3, 4, 5, 50].map(reconnectDelay), [500, 1000, 2000, 4000, 5000, 5000, 5000]);
});
