// The page's side of the session security: the answer to the server's challenge, the session key, and
// the envelopes (AES-256-GCM with a fresh 12-byte IV, signed with HMAC-SHA256 over their hexadecimal
// text). Web Crypto does the work where the browser offers it (secure contexts such as localhost); the
// bundled noble libraries do the same work everywhere else, for example on a tablet that opened the
// page at http://192.168.x.x:8080. Both give byte-identical results.

import { hmac } from '@noble/hashes/hmac.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { gcm } from '@noble/ciphers/aes.js';

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });

export function toHex(bytes) {
  let hex = '';
  for (const b of bytes) hex += b.toString(16).padStart(2, '0');
  return hex;
}

// Strict: lower- or upper-case pairs only; anything else is not an envelope of ours.
export function fromHex(hex) {
  if (hex.length % 2 !== 0 || /[^0-9a-fA-F]/.test(hex)) throw new Error('bad hexadecimal text');
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = parseInt(hex.substr(i * 2, 2), 16);
  return bytes;
}

const IV_SIZE = 12;

// The primitives on Web Crypto; every call is asynchronous there.
function webCryptoBackend(subtle) {
  return {
    name: 'webcrypto',
    async hmacSha256(keyBytes, messageBytes) {
      // Web Crypto refuses an empty HMAC key, which is a valid (if weak) key of the editor.
      if (keyBytes.length === 0) return hmac(sha256, keyBytes, messageBytes);
      const key = await subtle.importKey('raw', keyBytes, { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
      return new Uint8Array(await subtle.sign('HMAC', key, messageBytes));
    },
    async aesGcmSeal(keyBytes, iv, plaintext) {
      const key = await subtle.importKey('raw', keyBytes, 'AES-GCM', false, ['encrypt']);
      return new Uint8Array(await subtle.encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, plaintext));
    },
    async aesGcmOpen(keyBytes, iv, sealed) {
      const key = await subtle.importKey('raw', keyBytes, 'AES-GCM', false, ['decrypt']);
      return new Uint8Array(await subtle.decrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, sealed));
    },
  };
}

// The same primitives on the audited pure-JavaScript libraries.
function nobleBackend() {
  return {
    name: 'noble',
    async hmacSha256(keyBytes, messageBytes) {
      return hmac(sha256, keyBytes, messageBytes);
    },
    async aesGcmSeal(keyBytes, iv, plaintext) {
      return gcm(keyBytes, iv).encrypt(plaintext);
    },
    async aesGcmOpen(keyBytes, iv, sealed) {
      return gcm(keyBytes, iv).decrypt(sealed);
    },
  };
}

// Web Crypto only exists (and only works) in secure contexts; everything else uses the libraries.
export function chooseBackend(scope = globalThis) {
  const subtle = scope.crypto && scope.crypto.subtle;
  if (scope.isSecureContext && subtle) return webCryptoBackend(subtle);
  return nobleBackend();
}

export const backends = { webCrypto: webCryptoBackend, noble: nobleBackend };

function randomBytes(n) {
  // getRandomValues is available in every context, secure or not.
  const bytes = new Uint8Array(n);
  globalThis.crypto.getRandomValues(bytes);
  return bytes;
}

// One authenticated session's keys and envelope operations.
export class SessionCrypto {
  constructor(backend) {
    this.backend = backend;
    this.sessionKey = null;
  }

  // Answers the challenge: HMAC-SHA256(key, challenge) in lower-case hex. The session key is derived
  // from the same inputs, so it is ready as soon as the server acknowledges.
  async answerChallenge(psk, challenge) {
    const key = encoder.encode(psk);
    const response = toHex(await this.backend.hmacSha256(key, encoder.encode(challenge)));
    this.sessionKey = await this.backend.hmacSha256(key, encoder.encode(challenge + response));
    return response;
  }

  // The envelope text for one outgoing message.
  async seal(plaintext) {
    const iv = randomBytes(IV_SIZE);
    const sealed = await this.backend.aesGcmSeal(this.sessionKey, iv, encoder.encode(plaintext));
    const data = new Uint8Array(iv.length + sealed.length);
    data.set(iv, 0);
    data.set(sealed, iv.length);
    const encrypted = toHex(data);
    const signature = toHex(await this.backend.hmacSha256(this.sessionKey, encoder.encode(encrypted)));
    return `{"encrypted":"${encrypted}","signature":"${signature}"}`;
  }

  // The plaintext of an incoming envelope, or null when it is malformed, its signature does not match
  // or its tag does not verify.
  async open(envelopeText) {
    try {
      const envelope = JSON.parse(envelopeText);
      const { encrypted, signature } = envelope;
      if (typeof encrypted !== 'string' || typeof signature !== 'string') return null;
      const expected = toHex(await this.backend.hmacSha256(this.sessionKey, encoder.encode(encrypted)));
      if (expected !== signature) return null;
      const data = fromHex(encrypted);
      if (data.length < IV_SIZE + 16) return null;
      const plain = await this.backend.aesGcmOpen(this.sessionKey, data.subarray(0, IV_SIZE), data.subarray(IV_SIZE));
      return decoder.decode(plain);
    } catch {
      return null;
    }
  }
}
