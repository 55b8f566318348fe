#!/usr/bin/env bash
# Installs what building, running and testing vivozezaz need on Debian 12: the Debian packages below
# (only the missing ones, with one `apt-get update` first) and the pinned npm packages (when
# node_modules is missing or older than package-lock.json). Quiet when everything is in place.
# With --fuzz it also installs clang and libFuzzer's runtime for the fuzz targets.
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(
    build-essential cmake pkg-config clang-format
    libsdl2-dev python3-glad
    libboost1.81-dev libboost-json1.81-dev
    libssl-dev libspdlog-dev libfmt-dev libstb-dev
    libgtest-dev libgmock-dev
    xvfb xauth xdotool imagemagick
    chromium
    nodejs npm
)
if [[ "${1:-}" == --fuzz ]]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

# Node.js and npm may come from elsewhere than Debian (a newer Node.js bundles npm); a working npm
# on the PATH is enough.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
    filtered=()
    for package in "${missing[@]}"; do
        [[ "$package" == nodejs || "$package" == npm ]] || filtered+=("$package")
    done
    missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]} > 0)); then
    echo "setup: installing ${missing[*]}"
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm ci writes node_modules/.package-lock.json; it is newer than package-lock.json after a good
# install, so its age tells whether the tree is stale.
stamp=node_modules/.package-lock.json
if [[ ! -f "$stamp" || package-lock.json -nt "$stamp" || package.json -nt "$stamp" ]]; then
    echo "setup: installing npm packages"
    npm ci --no-audit --no-fund --loglevel=error >/dev/null
fi
