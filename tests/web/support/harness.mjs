// What the browser tests share: the real qdaconfig in a temporary home on a free port, headless
// Debian Chromium with a fresh profile, and a node client that watches what the editor broadcasts.

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import net from 'node:net';
import { chromium } from 'playwright-core';

import { SessionCrypto, backends } from '../../../assets/web/script/crypto.js';

export const DEFAULT_KEY = 'vivozezaz-default-key';
export const CHROMIUM = '/usr/bin/chromium';
export const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run',
];

export function qdaconfigPath() {
  const path = process.env.QDACONFIG;
  if (!path) throw new Error('set QDACONFIG to the built qdaconfig program');
  return resolve(path);
}

export function tempDir(prefix) {
  return mkdtempSync(join(tmpdir(), `vz-${prefix}-`));
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function waitFor(condition, { timeout = 10000, interval = 50, what = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, interval));
  }
}

// The editor, started with SDL's offscreen driver (no window system needed, no browser opened by it)
// in a temporary folder that is its working directory and its preferences' home.
export async function startEditor({ key = null } = {}) {
  const dir = tempDir('editor');
  const port = await freePort();
  const env = { ...process.env, SDL_VIDEODRIVER: 'offscreen', HOME: dir, XDG_CONFIG_HOME: join(dir, '.config'), LOCALAPPDATA: dir };
  delete env.DISPLAY;
  delete env.APPDATA;
  delete env.USERPROFILE;
  if (key === null) delete env.VIVOZEZAZ_PSK;
  else env.VIVOZEZAZ_PSK = key;
  mkdirSync(join(dir, 'work'));
  const child = spawn(qdaconfigPath(), ['-r', '-p', String(port)], { cwd: join(dir, 'work'), env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? 128 + (signal ? 15 : 0))));
  const editor = {
    port,
    dir,
    work: join(dir, 'work'),
    url: `http://127.0.0.1:${port}/`,
    output: () => output,
    exited,
    async waitForOutput(text, timeout = 10000) {
      await waitFor(() => output.includes(text), { timeout, what: `editor output "${text}"\n${output}` });
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      await exited;
      rmSync(dir, { recursive: true, force: true });
    },
  };
  await waitFor(async () => {
    try {
      const response = await fetch(editor.url);
      return response.status === 200;
    } catch {
      return false;
    }
  }, { timeout: 20000, what: `the editor to serve its page\n${output}` });
  return editor;
}

// A headless Chromium with a fresh profile; `args` are added to the standard flags.
export async function launchBrowser(args = [], options = {}) {
  const profile = tempDir('chromium');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [...CHROMIUM_FLAGS, ...args],
    viewport: { width: 1400, height: 900 },
    ...options,
  });
  // Uncaught errors of the page script, which every test expects to stay empty.
  const errors = [];
  context.on('weberror', (error) => errors.push(String(error.error())));
  return {
    context,
    errors,
    async newPage(url) {
      const page = context.pages()[0] && context.pages()[0].url() === 'about:blank' ? context.pages()[0] : await context.newPage();
      if (url) await page.goto(url);
      return page;
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Waits until the page reports an authenticated connection.
export async function waitConnected(page) {
  await page.waitForSelector('body[data-connection="connected"]', { timeout: 15000 });
}

// A second client in node, speaking the same protocol as the page, to check what the editor broadcasts.
export class EditorClient {
  static async connect(port, key) {
    if (typeof WebSocket === 'undefined') throw new Error('run node with --experimental-websocket');
    const client = new EditorClient();
    await client.open(port, key);
    return client;
  }

  constructor() {
    this.messages = [];
    this.waiters = [];
    this.session = new SessionCrypto(backends.noble());
    this.chain = Promise.resolve();
  }

  open(port, key) {
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(`ws://127.0.0.1:${port}/`);
      this.socket = socket;
      socket.addEventListener('error', () => reject(new Error('WebSocket error')));
      socket.addEventListener('message', (event) => {
        this.chain = this.chain.then(async () => {
          const message = JSON.parse(event.data);
          if (message.type === 'challenge') {
            const response = await this.session.answerChallenge(key, message.challenge);
            socket.send(JSON.stringify({ type: 'challengeResponse', challenge: message.challenge, response }));
          } else if (message.type === 'authAck') {
            if (message.authenticated) resolve();
            else reject(new Error('key refused'));
          } else if (message.type === 'encrypted') {
            const inner = await this.session.open(message.envelope);
            if (inner === null) throw new Error('envelope did not open');
            this.push(JSON.parse(inner));
          }
        });
      });
    });
  }

  push(message) {
    this.messages.push(message);
    if (message.type === 'state') this.state = message;
    for (const waiter of [...this.waiters]) waiter();
  }

  // The latest state that satisfies `predicate`, waiting for new ones as they arrive.
  async stateWhere(predicate, what = 'state', timeout = 10000) {
    return waitFor(() => (this.state && predicate(this.state) ? this.state : null), { timeout, what: `${what}; last ${JSON.stringify(this.state)}` });
  }

  async send(message) {
    const envelope = await this.session.seal(JSON.stringify(message));
    this.socket.send(JSON.stringify({ type: 'encrypted', envelope }));
  }

  close() {
    this.socket.close();
  }
}

export function readBytes(path) {
  return readFileSync(path);
}
