// The remote-control page: connects to the editor this page came from and keeps every part of the page
// in step with the editor's state; every edit goes to the editor as a command.

import { $, show } from './dom.js';
import { chooseBackend } from './crypto.js';
import { Connection, socketUrl } from './connection.js';
import { KeySource } from './keys.js';
import { Store } from './store.js';
import { CanvasView } from './canvas_view.js';
import { DisplayTable } from './table.js';
import { FileDialog } from './file_dialog.js';
import { Menus, QuitDialog, KeyDialog } from './menus.js';
import { RuntimeOptions } from './runtime_options.js';

function safeStorage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function start() {
  const body = document.body;
  const backend = chooseBackend(window);
  // Shown for diagnosis: which implementation of the cryptography this browser context uses.
  body.dataset.cryptoBackend = backend.name;

  const store = new Store();
  let connection = null;
  const send = (message) => connection !== null && connection.send(message);

  const fileDialog = new FileDialog(send);
  let quitDialog = null;
  const menus = new Menus({ store, send, fileDialog, requestQuit: () => quitDialog.request() });
  quitDialog = new QuitDialog({ store, send, menus });
  new CanvasView($('topology'), store, send);
  new DisplayTable($('displayRows'), store, send);
  new RuntimeOptions(store, send);

  const statusLine = $('statusLine');
  const setStatus = (kind) => {
    body.dataset.connection = kind;
    statusLine.classList.toggle('status-startup', kind === 'connecting' || kind === 'reconnecting');
    const texts = {
      connecting: 'Connecting...',
      reconnecting: 'Connection interrupted - reconnecting...',
      refused: 'The key was not accepted',
      connected: 'Connected',
      ended: 'Session ended',
    };
    statusLine.textContent = texts[kind] || kind;
  };

  store.subscribe((what) => {
    if (what !== 'state') return;
    const state = store.state;
    $('pathBadge').textContent = state.configPath || '(unsaved)';
    $('pathBadge').title = state.configPath || '';
    show($('dirtyBadge'), state.dirty);
    $('versionBadge').textContent = state.appVersion ? `v${state.appVersion}` : '';
    const count = state.displays.length;
    if (body.dataset.connection === 'connected') {
      statusLine.textContent = `Connected · ${count} display${count === 1 ? '' : 's'}`;
    }
  });

  const farewell = $('thankYouBackdrop');
  const onMessage = (message) => {
    switch (message.type) {
      case 'state':
        store.setState(message);
        break;
      case 'types':
        store.setTypes(message);
        break;
      case 'fileList':
        fileDialog.showListing(message);
        break;
      case 'quit':
        connection.stop();
        setStatus('ended');
        show($('thankYouReconnectText'), message.showReconnect === true);
        show($('thankYouReconnectBtn'), message.showReconnect === true);
        show(farewell, true);
        break;
      default:
        break;
    }
  };

  const keys = new KeySource({ pageKey: body.dataset.pageKey || '', storage: safeStorage(), dialog: new KeyDialog() });
  connection = new Connection({
    url: socketUrl(window.location, body.dataset.wsPort),
    backend,
    keys,
    onMessage,
    onStatus: setStatus,
    onLost: (lost) => show($('connectionLostBackdrop'), lost),
    onAuthenticated: () => {},
  });

  $('thankYouReconnectBtn').addEventListener('click', () => {
    show(farewell, false);
    connection.start();
  });
  $('connectionLostReloadBtn').addEventListener('click', () => window.location.reload());
  $('connectionLostCloseBtn').addEventListener('click', () => {
    window.close();
    // Browsers only let scripts close windows they opened; otherwise leave a blank page.
    window.location.href = 'about:blank';
  });

  setStatus('connecting');
  connection.start();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
