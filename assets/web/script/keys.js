// Where the pre-shared key comes from: the page itself (filled in by the editor only for a browser on
// the same machine while the built-in key is in force), this device's storage when the user asked to
// remember it, or the key dialog.

export const STORAGE_KEY = 'vivozezaz.key';

export class KeySource {
  // dialog: { ask(showError) -> Promise<{ key, remember }> }
  constructor({ pageKey, storage, dialog }) {
    this.storage = storage;
    this.dialog = dialog;
    this.remember = false;
    this.failed = false;
    this.pending = null;
    this.key = null;
    this.origin = null;
    if (pageKey) {
      this.key = pageKey;
      this.origin = 'page';
    } else {
      const stored = this.read();
      if (stored !== null) {
        this.key = stored;
        this.origin = 'storage';
      }
    }
  }

  read() {
    try {
      return this.storage ? this.storage.getItem(STORAGE_KEY) : null;
    } catch {
      return null;
    }
  }

  // The key to answer the next challenge with; asks the user when none is known. Calls made while the
  // dialog is open share its answer.
  get() {
    if (this.key !== null) return Promise.resolve(this.key);
    if (!this.pending) {
      this.pending = this.dialog.ask(this.failed).then(({ key, remember }) => {
        this.pending = null;
        this.key = key;
        this.origin = 'dialog';
        this.remember = remember;
        return key;
      });
    }
    return this.pending;
  }

  // The editor accepted the key: keep it for reconnections, and on this device when asked to.
  accepted() {
    this.failed = false;
    if (this.origin === 'dialog' && this.remember) {
      try {
        this.storage.setItem(STORAGE_KEY, this.key);
      } catch {
        // Storage may be disabled (private browsing); the key still serves this page.
      }
    }
  }

  // The editor refused the key: forget it everywhere, so the next attempt asks the user.
  rejected() {
    if (this.origin === 'storage') {
      try {
        this.storage.removeItem(STORAGE_KEY);
      } catch {
        // Nothing stored that could be removed.
      }
    }
    this.key = null;
    this.origin = null;
    this.failed = true;
  }
}
