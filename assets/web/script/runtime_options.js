// The layout's runtime options: position tuning, startup texts and the UDP port, with a popover that
// explains the port and lists where this machine can be reached.

import { $, el, show } from './dom.js';

export class RuntimeOptions {
  constructor(store, send) {
    this.store = store;
    this.tuning = $('optPositionTuning');
    this.noTexts = $('optNoStartupTexts');
    this.port = $('optPort');
    this.popover = $('udpPortPopover');
    const setOption = (option, value) => send({ type: 'action', action: 'setRuntimeOption', option, value });
    this.tuning.addEventListener('change', () => setOption('allowPositionTuning', this.tuning.checked));
    this.noTexts.addEventListener('change', () => setOption('noStartupTexts', this.noTexts.checked));
    const commitPort = () => {
      const text = this.port.value.trim();
      const value = Number(text);
      if (!/^\d+$/.test(text) || value < 1 || value > 65535) {
        this.port.classList.add('is-invalid');
        return;
      }
      this.port.classList.remove('is-invalid');
      if (this.store.state && value !== this.store.state.port) setOption('port', value);
      delete this.port.dataset.editing;
    };
    this.port.addEventListener('input', () => { this.port.dataset.editing = '1'; });
    this.port.addEventListener('change', commitPort);
    this.port.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') commitPort();
    });
    this.port.addEventListener('focus', () => show(this.popover, true));
    this.port.addEventListener('blur', () => {
      show(this.popover, false);
      delete this.port.dataset.editing;
      this.render();
    });
    store.subscribe((what) => {
      if (what === 'state') this.render();
    });
  }

  render() {
    const state = this.store.state;
    if (!state) return;
    this.tuning.checked = state.allowPositionTuning;
    this.noTexts.checked = state.noStartupTexts;
    if (!this.port.dataset.editing) this.port.value = state.port ? String(state.port) : '';
    this.renderPopover(state);
  }

  renderPopover(state) {
    const targets = state.networkTargets || [];
    const rows = targets.length
      ? targets.map((t) => el('div', { className: 'kv', text: `${t.interfaceName}: ${t.address} → broadcast ${t.broadcast}` }))
      : [el('div', { className: 'hint', text: 'No network interface found on this machine.' })];
    this.popover.replaceChildren(
      el('h6', { className: 'section-title', text: 'UDP port' }),
      el('p', {
        className: 'small mb-2',
        text: 'The port on which the display app listens for the simulator\'s data. Set the same port in the ' +
          'simulator\'s network output, aimed at this machine\'s address or its broadcast address.',
      }),
      el('h6', { className: 'section-title', text: 'This machine' }),
      ...rows,
      el('div', { className: 'hint mt-2', text: 'Between 1 and 65535; empty in the layout means none.' }));
  }
}
