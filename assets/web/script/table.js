// The displays table: one row per window with its number, name and exact position and size. Clicking a
// row selects the window; the four numbers can be typed and are sent as one geometry change on Enter.

import { el } from './dom.js';

const FIELDS = ['left', 'top', 'width', 'height'];

export class DisplayTable {
  constructor(body, store, send) {
    this.body = body;
    this.store = store;
    this.send = send;
    this.rows = [];
    store.subscribe((what) => {
      if (what === 'state') this.render();
    });
  }

  render() {
    const displays = this.store.displays;
    if (this.rows.length !== displays.length) this.rebuild(displays.length);
    displays.forEach((d, i) => this.fill(this.rows[i], d));
  }

  rebuild(count) {
    this.body.replaceChildren();
    this.rows = [];
    for (let i = 0; i < count; i += 1) {
      const inputs = {};
      for (const field of FIELDS) {
        inputs[field] = el('input', {
          className: 'geo-input',
          type: 'number',
          step: '1',
          inputmode: 'numeric',
          'aria-label': field,
          dataset: { field },
        });
        const input = inputs[field];
        // While the user types, incoming states leave the field alone.
        input.addEventListener('input', () => { input.dataset.editing = '1'; });
        input.addEventListener('keydown', (e) => this.inputKey(e, i, inputs));
        input.addEventListener('blur', () => {
          delete input.dataset.editing;
          this.render();
        });
      }
      const swatch = el('span', { className: 'type-swatch' });
      const name = el('span', { className: 'display-name' });
      const row = el('tr', { dataset: { id: String(i) } },
        el('td', { className: 'display-id', text: String(i) }),
        el('td', {}, swatch, name),
        el('td', {}, el('div', { className: 'geo-pair' }, inputs.left, inputs.top)),
        el('td', {}, el('div', { className: 'geo-pair' }, inputs.width, inputs.height)));
      row.addEventListener('click', () => {
        if (this.store.selectedIndex !== i) this.send({ type: 'select', id: i });
      });
      this.body.append(row);
      this.rows.push({ row, swatch, name, inputs });
    }
  }

  fill(entry, d) {
    entry.row.classList.toggle('selected', d.id === this.store.selectedIndex);
    entry.swatch.style.background = d.color;
    entry.name.textContent = d.sdPageName ? `${d.name} (${d.sdPageName})` : d.name;
    for (const field of FIELDS) {
      const input = entry.inputs[field];
      if (input.dataset.editing) continue;
      const value = String(d[field]);
      if (input.value !== value) input.value = value;
    }
  }

  inputKey(event, index, inputs) {
    if (event.key === 'Escape') {
      for (const field of FIELDS) delete inputs[field].dataset.editing;
      this.render();
      return;
    }
    if (event.key !== 'Enter') return;
    event.preventDefault();
    const values = {};
    for (const field of FIELDS) {
      const text = inputs[field].value.trim();
      if (!/^-?\d+$/.test(text)) {
        inputs[field].classList.add('is-invalid');
        return;
      }
      inputs[field].classList.remove('is-invalid');
      values[field] = Number(text);
    }
    for (const field of FIELDS) delete inputs[field].dataset.editing;
    this.send({ type: 'geometry', id: index, ...values });
  }
}
