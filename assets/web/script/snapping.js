// Pure geometry of canvas drags: moving and corner-resizing a pane in desktop pixels, with its edges
// drawn to nearby monitor and pane edges.

// Edges within this many screen pixels snap together.
export const SNAP_DISTANCE_PX = 8;
// Smallest width and height a drag can make, the same as the keyboard's.
export const MIN_SIZE = 30;

// The candidate edges: every monitor's and every other pane's left/right (xs) and top/bottom (ys).
export function snapTargets(monitors, displays, excludeId) {
  const xs = [];
  const ys = [];
  for (const m of monitors) {
    xs.push(m.x, m.x + m.width);
    ys.push(m.y, m.y + m.height);
  }
  for (const d of displays) {
    if (d.id === excludeId) continue;
    xs.push(d.left, d.left + d.width);
    ys.push(d.top, d.top + d.height);
  }
  return { xs, ys };
}

// The smallest correction that brings one of `edges` onto one of `targets`, when it is within
// `limit`; 0 otherwise.
export function nearestOffset(edges, targets, limit) {
  let best = 0;
  let bestDistance = Infinity;
  for (const edge of edges) {
    for (const target of targets) {
      const distance = Math.abs(target - edge);
      if (distance <= limit && distance < bestDistance) {
        best = target - edge;
        bestDistance = distance;
      }
    }
  }
  return best;
}

// A pane moved by (dx, dy) desktop pixels; `limit` is the snap distance in desktop pixels (0: free).
export function movedRect(start, dx, dy, targets, limit) {
  let left = Math.round(start.left + dx);
  let top = Math.round(start.top + dy);
  if (limit > 0) {
    left += nearestOffset([left, left + start.width], targets.xs, limit);
    top += nearestOffset([top, top + start.height], targets.ys, limit);
  }
  return { left, top, width: start.width, height: start.height };
}

// One axis of a corner resize: the dragged edge moves and the opposite edge stays, keeping at least
// MIN_SIZE between them. Returns [start, length].
function resizeSpan(edge, low0, high0, movesLow) {
  if (movesLow) {
    const low = Math.min(edge, high0 - MIN_SIZE);
    return [low, high0 - low];
  }
  const high = Math.max(edge, low0 + MIN_SIZE);
  return [low0, high - low0];
}

// A pane resized by dragging one corner (`corner` is one of 'nw', 'ne', 'sw', 'se') by (dx, dy); the
// opposite corner stays where it is.
export function resizedRect(start, corner, dx, dy, targets, limit) {
  const west = corner.includes('w');
  const north = corner.includes('n');
  const right0 = start.left + start.width;
  const bottom0 = start.top + start.height;
  let x = Math.round((west ? start.left : right0) + dx);
  let y = Math.round((north ? start.top : bottom0) + dy);
  if (limit > 0) {
    x += nearestOffset([x], targets.xs, limit);
    y += nearestOffset([y], targets.ys, limit);
  }
  const [left, width] = resizeSpan(x, start.left, right0, west);
  const [top, height] = resizeSpan(y, start.top, bottom0, north);
  return { left, top, width, height };
}
