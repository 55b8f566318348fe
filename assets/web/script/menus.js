// The toolbar's menus and the page's dialogs: the file menu, adding and removing displays, quitting with
// unsaved changes, the key dialog, the lost-connection notice and the farewell screen.

import { $, el, show } from './dom.js';

// Only one pop-up menu is open at a time; a click elsewhere closes it.
class MenuGroup {
  constructor() {
    this.menus = [];
    document.addEventListener('pointerdown', (e) => {
      for (const { button, menu } of this.menus) {
        if (!menu.contains(e.target) && !button.contains(e.target)) show(menu, false);
      }
    });
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') this.closeAll();
    });
  }

  add(button, menu, onOpen) {
    this.menus.push({ button, menu });
    button.addEventListener('click', () => {
      const opening = menu.classList.contains('d-none');
      this.closeAll();
      if (opening && !button.disabled) {
        if (onOpen) onOpen();
        show(menu, true);
      }
    });
  }

  closeAll() {
    for (const { menu } of this.menus) show(menu, false);
  }
}

export class Menus {
  constructor({ store, send, fileDialog, requestQuit }) {
    this.store = store;
    this.send = send;
    this.fileDialog = fileDialog;
    this.requestQuit = requestQuit;
    this.group = new MenuGroup();
    this.chosenType = null;

    this.group.add($('fileBtn'), $('fileMenu'), () => this.renderFileMenu());
    this.group.add($('addBtn'), $('addMenu'), () => this.resetAddMenu());
    this.group.add($('removeBtn'), $('removeConfirmMenu'));
    // Nothing to remove until the editor reports a selection.
    $('removeBtn').disabled = true;

    $('addCancelBtn').addEventListener('click', () => this.group.closeAll());
    $('addConfirmBtn').addEventListener('click', () => this.confirmAdd());
    $('removeCancelBtn').addEventListener('click', () => this.group.closeAll());
    $('removeConfirmBtn').addEventListener('click', () => {
      const selected = this.store.selected;
      this.group.closeAll();
      if (selected) this.send({ type: 'remove', id: selected.id });
    });

    store.subscribe((what) => {
      if (what === 'types') this.renderTypes();
      $('removeBtn').disabled = !this.store.selected;
      if (!$('fileMenu').classList.contains('d-none')) this.renderFileMenu();
    });
  }

  // ---- File menu ----

  renderFileMenu() {
    const state = this.store.state || {};
    const types = this.store.types || {};
    const item = (label, onClick, options = {}) => el('button', {
      type: 'button',
      className: `file-menu-item${options.muted ? ' file-menu-item-muted' : ''}`,
      role: 'menuitem',
      disabled: options.disabled,
      title: options.title,
      dataset: options.dataset,
      text: label,
      onClick: () => {
        this.group.closeAll();
        onClick();
      },
    });
    const action = (name, extra = {}) => this.send({ type: 'action', action: name, ...extra });
    const children = [
      item('New', () => action('new')),
      item('Open…', () => this.fileDialog.open('open', state.configPath || '', (path) => action('load', { path }))),
      item('Save', () => action('save'), { disabled: !state.configPath }),
      item('Save As…', () => this.saveAs((path) => action('saveAs', { path }))),
    ];
    const recent = types.recentFiles || [];
    if (recent.length) {
      children.push(el('div', { className: 'file-menu-sep' }), el('div', { className: 'file-menu-subheader', text: 'Recent files' }));
      for (const file of recent) {
        children.push(item(file.exists ? file.path : `${file.path} (missing)`, () => action('openRecent', { path: file.path }), {
          muted: !file.exists,
          disabled: !file.exists,
          title: file.exists ? file.path : 'This file no longer exists',
          dataset: { recent: file.path, missing: file.exists ? undefined : '1' },
        }));
      }
    }
    const templates = types.templates || [];
    if (templates.length) {
      children.push(el('div', { className: 'file-menu-sep' }), el('div', { className: 'file-menu-subheader', text: 'Templates' }));
      for (const t of templates) {
        children.push(item(`${t.name} — ${t.description}`, () => action('newFromTemplate', { template: t.name }), {
          dataset: { template: t.name },
        }));
      }
    }
    children.push(el('div', { className: 'file-menu-sep' }), item('Quit', () => this.requestQuit()));
    $('fileMenu').replaceChildren(...children);
  }

  // Save As through the file dialog, starting beside the current file.
  saveAs(onPath) {
    const state = this.store.state || {};
    this.fileDialog.open('save', state.configPath || '', onPath);
  }

  // ---- Add menu ----

  renderTypes() {
    const types = this.store.types;
    if (!types) return;
    const list = $('addTypeList');
    list.replaceChildren(...types.types.map((t) => {
      const notes = [];
      if (t.disabled) notes.push('already in the layout');
      else if (t.multipleInstancesAllowed) notes.push('can be added several times');
      if (t.supportsSdPage) notes.push('SD page');
      if (t.screenOnlyAvailable) notes.push('screenOnly available');
      const entry = el('div', {
        className: `type-item${t.disabled ? ' disabled' : ''}${this.chosenType === t.index ? ' active' : ''}`,
        role: 'option',
        'aria-disabled': t.disabled ? 'true' : undefined,
        dataset: { index: String(t.index) },
      }, el('div', { className: 'type-item-title', text: t.name }), el('div', { className: 'type-item-note', text: notes.join(' · ') }));
      entry.addEventListener('click', () => {
        if (!t.disabled) this.chooseType(t.index);
      });
      return entry;
    }));
    const select = $('addSdSelect');
    select.replaceChildren(el('option', { value: '', text: 'Default' }),
      ...types.sdPages.map((p) => el('option', { value: String(p.index), text: p.name })));
    if (this.chosenType !== null && !types.types.some((t) => t.index === this.chosenType && !t.disabled)) {
      this.chosenType = null;
    }
    this.updateAddSections();
  }

  resetAddMenu() {
    this.chosenType = null;
    $('addSdSelect').value = '';
    $('addScreenOnlyCheckbox').checked = false;
    this.renderTypes();
  }

  chooseType(index) {
    this.chosenType = index;
    for (const item of $('addTypeList').children) item.classList.toggle('active', item.dataset.index === String(index));
    this.updateAddSections();
  }

  updateAddSections() {
    const types = this.store.types;
    const type = types && types.types.find((t) => t.index === this.chosenType);
    show($('addSdSection'), Boolean(type && type.supportsSdPage));
    show($('addScreenOnlySection'), Boolean(type && type.screenOnlyAvailable));
    $('addConfirmBtn').disabled = !type;
  }

  confirmAdd() {
    const types = this.store.types;
    const type = types && types.types.find((t) => t.index === this.chosenType);
    if (!type) return;
    const message = { type: 'add', displayType: type.index };
    const page = $('addSdSelect').value;
    if (type.supportsSdPage && page !== '') message.sdPage = Number(page);
    if (type.screenOnlyAvailable) message.screenOnly = $('addScreenOnlyCheckbox').checked;
    this.group.closeAll();
    this.send(message);
  }
}

// Quitting: straight away without unsaved changes; otherwise Save / Don't Save / Cancel first.
export class QuitDialog {
  constructor({ store, send, menus }) {
    this.store = store;
    this.send = send;
    this.menus = menus;
    this.backdrop = $('quitDialogBackdrop');
    $('quitCancelBtn').addEventListener('click', () => show(this.backdrop, false));
    $('quitDiscardBtn').addEventListener('click', () => {
      show(this.backdrop, false);
      this.send({ type: 'action', action: 'quitNow' });
    });
    $('quitSaveBtn').addEventListener('click', () => {
      show(this.backdrop, false);
      const state = this.store.state || {};
      if (state.configPath) this.send({ type: 'action', action: 'quitSave' });
      else this.menus.saveAs((path) => this.send({ type: 'action', action: 'quitSaveAs', path }));
    });
  }

  request() {
    if (this.store.state && this.store.state.dirty) show(this.backdrop, true);
    else this.send({ type: 'action', action: 'quitNow' });
  }
}

// Asks for the key; resolves with what the user typed and whether to remember it.
export class KeyDialog {
  constructor() {
    this.backdrop = $('keyDialogBackdrop');
    this.input = $('keyDialogInput');
    this.remember = $('keyDialogRemember');
    this.resolve = null;
    $('keyDialogForm').addEventListener('submit', (e) => {
      e.preventDefault();
      if (!this.resolve) return;
      const resolve = this.resolve;
      this.resolve = null;
      show(this.backdrop, false);
      resolve({ key: this.input.value, remember: this.remember.checked });
    });
  }

  ask(showError) {
    show($('keyDialogError'), showError);
    this.input.value = '';
    show(this.backdrop, true);
    this.input.focus();
    return new Promise((resolve) => {
      this.resolve = resolve;
    });
  }
}
