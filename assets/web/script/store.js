// The page's picture of the editor: the last state and types messages, replaced whole whenever the
// editor sends a new one, and the views that redraw from them.

export class Store {
  constructor() {
    this.state = null;
    this.types = null;
    this.listeners = [];
  }

  subscribe(listener) {
    this.listeners.push(listener);
  }

  setState(state) {
    this.state = state;
    this.emit('state');
  }

  setTypes(types) {
    this.types = types;
    this.emit('types');
  }

  emit(what) {
    for (const listener of this.listeners) listener(what, this);
  }

  get displays() {
    return this.state ? this.state.displays : [];
  }

  get monitors() {
    return this.state ? this.state.monitors : [];
  }

  get selectedIndex() {
    return this.state ? this.state.selectedIndex : -1;
  }

  // The selected window, or null when the selection names none (it may, after a load).
  get selected() {
    const index = this.selectedIndex;
    return index >= 0 && index < this.displays.length ? this.displays[index] : null;
  }
}
