// The file dialog for Open and Save As, browsing the editor's machine through "fsList": folders first,
// then files, each group by name; Up goes to the parent folder; Save As takes a file name.

import { $, el, show } from './dom.js';

// The folder part of a path, in whichever separator style the path uses.
export function folderOf(path) {
  const at = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (at < 0) return '';
  if (at === 0) return path.slice(0, 1);
  // A drive root keeps its separator ("C:\").
  if (at === 2 && path[1] === ':') return path.slice(0, 3);
  return path.slice(0, at);
}

export function joinPath(folder, name) {
  if (folder === '') return name;
  const separator = folder.includes('\\') && !folder.includes('/') ? '\\' : '/';
  return folder.endsWith('/') || folder.endsWith('\\') ? folder + name : folder + separator + name;
}

export function sortEntries(entries) {
  return [...entries].sort((a, b) => {
    if (a.directory !== b.directory) return a.directory ? -1 : 1;
    const x = a.name.toLowerCase();
    const y = b.name.toLowerCase();
    return x < y ? -1 : x > y ? 1 : a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
  });
}

export class FileDialog {
  constructor(send) {
    this.send = send;
    this.backdrop = $('fileDialogBackdrop');
    this.title = $('fileDialogTitle');
    this.pathLabel = $('fileDialogPath');
    this.list = $('fileEntryList');
    this.nameSection = $('fileDialogNameSection');
    this.nameInput = $('fileDialogNameInput');
    this.confirmBtn = $('fileDialogConfirmBtn');
    this.mode = null;
    this.cwd = '';
    this.parent = '';
    this.chosen = null;
    this.onChoose = null;
    $('fileDialogCloseBtn').addEventListener('click', () => this.close());
    $('fileDialogCancelBtn').addEventListener('click', () => this.close());
    $('fileDialogUpBtn').addEventListener('click', () => {
      if (this.parent) this.browse(this.parent);
    });
    this.nameInput.addEventListener('input', () => this.updateConfirm());
    this.nameInput.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && !this.confirmBtn.disabled) this.confirm();
    });
    this.confirmBtn.addEventListener('click', () => this.confirm());
    this.backdrop.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') this.close();
    });
  }

  get isOpen() {
    return !this.backdrop.classList.contains('d-none');
  }

  // mode: 'open' or 'save'; startPath: a file whose folder to start in ('' for the editor's folder).
  open(mode, startPath, onChoose) {
    this.mode = mode;
    this.onChoose = onChoose;
    this.chosen = null;
    const save = mode === 'save';
    this.title.textContent = save ? 'Save Layout As' : 'Open Layout';
    this.confirmBtn.textContent = save ? 'Save' : 'Open';
    show(this.nameSection, save);
    const start = startPath ? folderOf(startPath) : '';
    this.nameInput.value = save && startPath ? startPath.slice(start.length).replace(/^[\\/]/, '') : '';
    this.list.replaceChildren();
    this.pathLabel.textContent = '';
    this.updateConfirm();
    show(this.backdrop, true);
    this.browse(start);
    if (save) this.nameInput.focus();
  }

  close() {
    show(this.backdrop, false);
    this.onChoose = null;
  }

  browse(path) {
    this.send(path ? { type: 'fsList', path } : { type: 'fsList' });
  }

  // A "fileList" reply from the editor.
  showListing(listing) {
    if (!this.isOpen) return;
    this.cwd = listing.cwd;
    this.parent = listing.parent;
    this.pathLabel.textContent = listing.cwd;
    this.pathLabel.title = listing.cwd;
    $('fileDialogUpBtn').disabled = !listing.parent;
    this.chosen = null;
    const rows = sortEntries(listing.entries || []).map((entry) => {
      const row = el('div', {
        className: `file-entry${entry.directory ? ' file-entry-dir' : ''}`,
        role: 'option',
        dataset: { path: entry.path, name: entry.name },
        text: entry.directory ? `📁 ${entry.name}` : entry.name,
      });
      row.addEventListener('click', () => this.pick(entry, row));
      row.addEventListener('dblclick', () => {
        if (!entry.directory) this.confirm();
      });
      return row;
    });
    this.list.replaceChildren(...rows);
    this.updateConfirm();
  }

  pick(entry, row) {
    if (entry.directory) {
      this.browse(entry.path);
      return;
    }
    for (const other of this.list.children) other.classList.toggle('active', other === row);
    this.chosen = entry;
    if (this.mode === 'save') this.nameInput.value = entry.name;
    this.updateConfirm();
  }

  target() {
    if (this.mode === 'save') {
      const name = this.nameInput.value.trim();
      return name ? joinPath(this.cwd, name) : '';
    }
    return this.chosen ? this.chosen.path : '';
  }

  updateConfirm() {
    this.confirmBtn.disabled = this.target() === '';
  }

  confirm() {
    const path = this.target();
    if (!path) return;
    const onChoose = this.onChoose;
    this.close();
    if (onChoose) onChoose(path);
  }
}
