// The WebSocket connection to the editor: the handshake with the pre-shared key, the envelopes around
// every message, and reconnection with back-off after the connection drops.

import { SessionCrypto } from './crypto.js';

// Waits between reconnection attempts grow from the first value to the last and stay there.
export const RECONNECT_DELAYS_MS = [500, 1000, 2000, 4000, 5000];
// After this long without a connection the page tells the user.
export const CONNECTION_LOST_AFTER_MS = 30000;

export function reconnectDelay(attempt) {
  return RECONNECT_DELAYS_MS[Math.min(attempt, RECONNECT_DELAYS_MS.length - 1)];
}

// The WebSocket address for a page loaded from `location`: same host, the port the server filled in.
export function socketUrl(location, port) {
  const host = location.hostname.includes(':') && !location.hostname.startsWith('[')
    ? `[${location.hostname}]`
    : location.hostname;
  return `ws://${host}:${port}/`;
}

export class Connection {
  // options: url, backend, keys (a KeySource), onMessage(inner), onStatus(kind), onLost(lost: bool),
  // onAuthenticated()
  constructor(options) {
    this.options = options;
    this.socket = null;
    this.session = null;
    this.authenticated = false;
    this.attempt = 0;
    this.retryTimer = null;
    this.lostTimer = null;
    this.stopped = false;
    this.lastConnectedAt = Date.now();
    this.outbox = Promise.resolve();
    this.inbox = Promise.resolve();
    this.opening = false;
  }

  start() {
    this.stopped = false;
    this.attempt = 0;
    this.armLostTimer();
    this.open();
  }

  // No more reconnection: after the editor said goodbye.
  stop() {
    this.stopped = true;
    clearTimeout(this.retryTimer);
    clearTimeout(this.lostTimer);
    if (this.socket) this.socket.close();
  }

  armLostTimer() {
    clearTimeout(this.lostTimer);
    this.lostTimer = setTimeout(() => {
      // Time spent typing the key is not a lost connection.
      if (!this.authenticated && !this.stopped && !this.options.keys.pending) this.options.onLost(true);
    }, CONNECTION_LOST_AFTER_MS);
  }

  async open() {
    clearTimeout(this.retryTimer);
    if (this.opening) return;
    // The key is settled before connecting, so a user typing it never races the challenge's lifetime.
    this.opening = true;
    const key = await this.options.keys.get();
    this.opening = false;
    if (this.stopped) return;
    this.options.onStatus(this.attempt === 0 ? 'connecting' : 'reconnecting');
    const previous = this.socket;
    const socket = new WebSocket(this.options.url);
    this.socket = socket;
    this.session = new SessionCrypto(this.options.backend);
    this.authenticated = false;
    // A refused connection is closed only once its successor is open, so the editor never sees a moment
    // without any browser connected (it ends when the last one leaves).
    socket.addEventListener('open', () => {
      if (previous && previous !== socket) previous.close();
    });
    // Messages are handled one after another, in the order they arrived, although opening an envelope
    // takes asynchronous steps.
    socket.addEventListener('message', (event) => {
      this.inbox = this.inbox.then(() => this.receive(socket, key, event.data)).catch(() => {});
    });
    socket.addEventListener('close', () => this.closed(socket));
  }

  async receive(socket, key, text) {
    if (socket !== this.socket) return;
    let message;
    try {
      message = JSON.parse(text);
    } catch {
      return;
    }
    if (!message || typeof message !== 'object') return;
    if (message.type === 'challenge') {
      const response = await this.session.answerChallenge(key, message.challenge);
      socket.send(JSON.stringify({ type: 'challengeResponse', challenge: message.challenge, response }));
    } else if (message.type === 'authAck') {
      if (message.authenticated === true) {
        this.authenticated = true;
        this.attempt = 0;
        this.lastConnectedAt = Date.now();
        clearTimeout(this.lostTimer);
        this.options.keys.accepted();
        this.options.onLost(false);
        this.options.onStatus('connected');
        this.options.onAuthenticated();
      } else {
        // The key was wrong. This connection's challenge is used up: ask again, then start afresh.
        this.options.onStatus('refused');
        this.options.keys.rejected();
        this.open();
      }
    } else if (message.type === 'encrypted' && this.authenticated) {
      const inner = await this.session.open(message.envelope);
      if (inner === null) return;
      let parsed;
      try {
        parsed = JSON.parse(inner);
      } catch {
        return;
      }
      if (parsed && typeof parsed === 'object') this.options.onMessage(parsed);
    }
  }

  closed(socket) {
    if (socket !== this.socket) return;
    const wasAuthenticated = this.authenticated;
    this.authenticated = false;
    if (this.stopped) return;
    if (wasAuthenticated) this.armLostTimer();
    this.options.onStatus('reconnecting');
    const delay = reconnectDelay(this.attempt);
    this.attempt += 1;
    this.retryTimer = setTimeout(() => this.open(), delay);
  }

  // Sends one command inside an envelope. Commands go out in the order they were given.
  send(message) {
    const socket = this.socket;
    const session = this.session;
    if (!socket || !this.authenticated) return false;
    this.outbox = this.outbox.then(async () => {
      const envelope = await session.seal(JSON.stringify(message));
      if (socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify({ type: 'encrypted', envelope }));
    }).catch(() => {});
    return true;
  }
}
