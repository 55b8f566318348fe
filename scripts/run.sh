#!/usr/bin/env bash
# Starts the editor. Without a display (no DISPLAY and no WAYLAND_DISPLAY) it runs on a virtual X
# display, so the remote-control page still works.
set -euo pipefail
program=$1
shift
if [[ ! -x "$program" ]]; then
    echo "run: $program is not built yet" >&2
    exit 1
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" "$program" "$@"
fi
exec "$program" "$@"
