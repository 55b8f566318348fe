// The monitor topology on the canvas: monitors to scale with their ids and resolutions, the panes in
// their type colours with the selected one highlighted; selecting, dragging (with snapping), corner
// resizing with mouse, pen or touch, and the editing keys while the canvas has the focus.

import { SNAP_DISTANCE_PX, snapTargets, movedRect, resizedRect } from './snapping.js';

const PADDING_PX = 24;
// A pointer this close to a pane's corner grabs the corner.
const CORNER_GRAB_PX = 14;
// Geometry messages during a drag are sent at most this often.
const SEND_INTERVAL_MS = 50;
const EDIT_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Tab', '+', '-']);

function rgba(hex, alpha) {
  const n = /^#[0-9a-fA-F]{6}$/.test(hex) ? parseInt(hex.slice(1), 16) : 0x808080;
  return `rgba(${(n >> 16) & 255},${(n >> 8) & 255},${n & 255},${alpha})`;
}

export class CanvasView {
  constructor(canvas, store, send) {
    this.canvas = canvas;
    this.store = store;
    this.send = send;
    this.context = canvas.getContext('2d');
    this.drag = null;
    this.preview = null;
    this.previewTimer = null;
    this.transform = null;
    canvas.tabIndex = 0;
    canvas.setAttribute('aria-label', 'Monitor topology');
    canvas.addEventListener('pointerdown', (e) => this.pointerDown(e));
    canvas.addEventListener('pointermove', (e) => this.pointerMove(e));
    canvas.addEventListener('pointerup', (e) => this.pointerUp(e));
    canvas.addEventListener('pointercancel', (e) => this.pointerUp(e));
    canvas.addEventListener('keydown', (e) => this.keyDown(e));
    new ResizeObserver(() => this.draw()).observe(canvas);
    store.subscribe((what) => {
      if (what !== 'state') return;
      // A pane the user just dropped keeps its dropped place until the editor confirms it.
      if (this.preview && !this.drag) {
        const d = this.store.displays[this.preview.id];
        if (!d || (d.left === this.preview.left && d.top === this.preview.top &&
                   d.width === this.preview.width && d.height === this.preview.height)) {
          this.preview = null;
        }
      }
      this.draw();
    });
  }

  // The displays as drawn: the editor's, with the pane being dragged at its dragged place.
  displays() {
    const list = this.store.displays;
    if (!this.preview) return list;
    return list.map((d) => (d.id === this.preview.id ? { ...d, ...this.preview } : d));
  }

  // Desktop-to-canvas scale and offset fitting every monitor and pane; kept while a drag runs so the
  // picture does not move under the pointer.
  computeTransform(width, height) {
    const rects = [
      ...this.store.monitors.map((m) => ({ x: m.x, y: m.y, w: m.width, h: m.height })),
      ...this.store.displays.map((d) => ({ x: d.left, y: d.top, w: d.width, h: d.height })),
    ];
    if (rects.length === 0) rects.push({ x: 0, y: 0, w: 1920, h: 1080 });
    const minX = Math.min(...rects.map((r) => r.x));
    const minY = Math.min(...rects.map((r) => r.y));
    const maxX = Math.max(...rects.map((r) => r.x + r.w));
    const maxY = Math.max(...rects.map((r) => r.y + r.h));
    const spanX = Math.max(1, maxX - minX);
    const spanY = Math.max(1, maxY - minY);
    const scale = Math.max(1e-4, Math.min((width - 2 * PADDING_PX) / spanX, (height - 2 * PADDING_PX) / spanY));
    const offsetX = (width - spanX * scale) / 2 - minX * scale;
    const offsetY = (height - spanY * scale) / 2 - minY * scale;
    return { scale, offsetX, offsetY };
  }

  toScreen(x, y) {
    const t = this.transform;
    return [x * t.scale + t.offsetX, y * t.scale + t.offsetY];
  }

  // Pointer position in CSS pixels of the canvas.
  localPoint(event) {
    const box = this.canvas.getBoundingClientRect();
    return [event.clientX - box.left, event.clientY - box.top];
  }

  screenRect(d) {
    const [x, y] = this.toScreen(d.left, d.top);
    return { x, y, w: d.width * this.transform.scale, h: d.height * this.transform.scale };
  }

  // The topmost pane under a point, and the corner grabbed, if any.
  hitTest(px, py) {
    const list = this.displays();
    for (let i = list.length - 1; i >= 0; i -= 1) {
      const r = this.screenRect(list[i]);
      const grab = Math.min(CORNER_GRAB_PX, r.w / 3, r.h / 3);
      if (px < r.x - 2 || px > r.x + r.w + 2 || py < r.y - 2 || py > r.y + r.h + 2) continue;
      let corner = null;
      const nearW = px - r.x <= grab;
      const nearE = r.x + r.w - px <= grab;
      const nearN = py - r.y <= grab;
      const nearS = r.y + r.h - py <= grab;
      if ((nearN || nearS) && (nearW || nearE)) corner = (nearN ? 'n' : 's') + (nearW ? 'w' : 'e');
      return { display: list[i], corner };
    }
    return null;
  }

  pointerDown(event) {
    if (event.button !== 0 || !this.store.state) return;
    this.canvas.focus();
    try {
      // Keeps the drag going when the pointer leaves the canvas.
      this.canvas.setPointerCapture(event.pointerId);
    } catch {
      // A pointer the browser no longer knows cannot be captured; the drag works inside the canvas.
    }
    const [px, py] = this.localPoint(event);
    const hit = this.hitTest(px, py);
    if (!hit) {
      if (this.store.selectedIndex >= 0) this.send({ type: 'select', id: -1 });
      return;
    }
    const d = hit.display;
    if (d.id !== this.store.selectedIndex) this.send({ type: 'select', id: d.id });
    // With a mouse a corner resizes while Shift is held; fingers and pens have no Shift key, so for
    // them a corner always resizes.
    const resize = hit.corner && (event.shiftKey || event.pointerType !== 'mouse');
    this.drag = {
      pointerId: event.pointerId,
      id: d.id,
      corner: resize ? hit.corner : null,
      startX: px,
      startY: py,
      start: { left: d.left, top: d.top, width: d.width, height: d.height },
      targets: snapTargets(this.store.monitors, this.store.displays, d.id),
      lastSent: null,
      sendTimer: null,
      moved: false,
    };
    clearTimeout(this.previewTimer);
    event.preventDefault();
  }

  pointerMove(event) {
    const drag = this.drag;
    if (!drag || event.pointerId !== drag.pointerId) {
      this.updateCursor(event);
      return;
    }
    const [px, py] = this.localPoint(event);
    const scale = this.transform.scale;
    if (!drag.moved && Math.hypot(px - drag.startX, py - drag.startY) < 3) return;
    drag.moved = true;
    const dx = (px - drag.startX) / scale;
    const dy = (py - drag.startY) / scale;
    // Alt drags freely; otherwise edges within a few screen pixels snap together.
    const limit = event.altKey ? 0 : SNAP_DISTANCE_PX / scale;
    const rect = drag.corner
      ? resizedRect(drag.start, drag.corner, dx, dy, drag.targets, limit)
      : movedRect(drag.start, dx, dy, drag.targets, limit);
    this.preview = { id: drag.id, ...rect };
    this.draw();
    if (!drag.sendTimer) {
      drag.sendTimer = setTimeout(() => {
        drag.sendTimer = null;
        this.sendPreview(drag);
      }, SEND_INTERVAL_MS);
    }
  }

  pointerUp(event) {
    const drag = this.drag;
    if (!drag || event.pointerId !== drag.pointerId) return;
    clearTimeout(drag.sendTimer);
    this.drag = null;
    if (drag.moved) this.sendPreview(drag);
    // Should the editor not confirm (for example a refused id), the editor's own state shows again.
    this.previewTimer = setTimeout(() => {
      this.preview = null;
      this.draw();
    }, 1500);
    this.draw();
  }

  sendPreview(drag) {
    const p = this.preview;
    if (!p || p.id !== drag.id) return;
    const key = `${p.left},${p.top},${p.width},${p.height}`;
    if (key === drag.lastSent) return;
    drag.lastSent = key;
    this.send({ type: 'geometry', id: p.id, left: p.left, top: p.top, width: p.width, height: p.height });
  }

  updateCursor(event) {
    if (!this.transform || !this.store.state) return;
    const [px, py] = this.localPoint(event);
    const hit = this.hitTest(px, py);
    let cursor = 'crosshair';
    if (hit && hit.corner && event.shiftKey) cursor = hit.corner === 'nw' || hit.corner === 'se' ? 'nwse-resize' : 'nesw-resize';
    else if (hit) cursor = 'move';
    this.canvas.style.cursor = cursor;
  }

  keyDown(event) {
    if (!EDIT_KEYS.has(event.key) || !this.store.state) return;
    event.preventDefault();
    this.send({ type: 'key', key: event.key, ctrl: event.ctrlKey, shift: event.shiftKey, alt: event.altKey });
  }

  draw() {
    const canvas = this.canvas;
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    if (width === 0 || height === 0) return;
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
    }
    if (!this.drag || !this.transform) this.transform = this.computeTransform(width, height);
    // The desktop-to-canvas mapping, readable for diagnosis and by the browser tests.
    canvas.dataset.transform = JSON.stringify(this.transform);
    const g = this.context;
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, width, height);
    const scale = this.transform.scale;

    g.font = '12px system-ui, sans-serif';
    g.textBaseline = 'top';
    for (const m of this.store.monitors) {
      const [x, y] = this.toScreen(m.x, m.y);
      const w = m.width * scale;
      const h = m.height * scale;
      g.fillStyle = 'rgba(255,255,255,0.035)';
      g.fillRect(x, y, w, h);
      g.strokeStyle = 'rgba(127,190,246,0.55)';
      g.lineWidth = 1.5;
      g.setLineDash([6, 4]);
      g.strokeRect(x + 0.5, y + 0.5, w - 1, h - 1);
      g.setLineDash([]);
      g.fillStyle = 'rgba(159,179,200,0.9)';
      g.fillText(`Monitor ${m.id} · ${m.width}×${m.height}`, x + 6, y + 6);
    }

    const selected = this.store.selectedIndex;
    for (const d of this.displays()) {
      const r = this.screenRect(d);
      const isSelected = d.id === selected;
      g.fillStyle = rgba(d.color, isSelected ? 0.7 : 0.5);
      g.fillRect(r.x, r.y, r.w, r.h);
      g.strokeStyle = isSelected ? '#ffffff' : rgba(d.color, 0.95);
      g.lineWidth = isSelected ? 2.5 : 1.25;
      g.strokeRect(r.x, r.y, r.w, r.h);
      g.save();
      g.beginPath();
      g.rect(r.x, r.y, r.w, r.h);
      g.clip();
      g.fillStyle = '#ffffff';
      g.font = `${isSelected ? 'bold ' : ''}12px system-ui, sans-serif`;
      const label = d.sdPageName ? `${d.name} · ${d.sdPageName}` : d.name || `#${d.id}`;
      g.fillText(label, r.x + 5, r.y + 5);
      g.fillStyle = 'rgba(255,255,255,0.75)';
      g.font = '11px system-ui, sans-serif';
      g.fillText(`${d.width}×${d.height}`, r.x + 5, r.y + 20);
      g.restore();
      if (isSelected) {
        g.fillStyle = '#ffffff';
        for (const [cx, cy] of [[r.x, r.y], [r.x + r.w, r.y], [r.x, r.y + r.h], [r.x + r.w, r.y + r.h]]) {
          g.fillRect(cx - 4, cy - 4, 8, 8);
        }
      }
    }
  }
}
