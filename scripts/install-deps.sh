#!/usr/bin/env bash
# Installs what the tests need and the machine lacks: the Debian packages listed in
# scripts/packages-*.txt (through apt-get, as root or through sudo) and the npm
# packages of the lock files of tests/e2e, npm, web and tools/analyse (npm ci).
# Says what it installs; says nothing when everything is there.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { printf 'install-deps: %s\n' "$*" >&2; exit 1; }

# A list line is "package [command]": the package counts as there when dpkg has it
# installed, or when its command is found (installed some other way).
missing=()
for list in scripts/packages-*.txt; do
    [ -e "$list" ] || continue
    while read -r package command _; do
        [ -n "$package" ] || continue
        if [ -n "$command" ] && command -v "$command" >/dev/null 2>&1; then continue; fi
        dpkg -s "$package" 2>/dev/null | grep -qx 'Status: install ok installed' || missing+=("$package")
    done < <(sed 's/#.*//' "$list")
done

if [ ${#missing[@]} -gt 0 ]; then
    # Listed in several files: once is enough.
    mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
    command -v apt-get >/dev/null 2>&1 ||
        fail "no apt-get here: install these packages by other means, then run the tests again: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        as_root=()
    elif command -v sudo >/dev/null 2>&1; then
        # Without a terminal sudo must not wait for a password nobody can type.
        if [ -t 0 ]; then as_root=(sudo); else as_root=(sudo -n); fi
    else
        fail "not root and no sudo: as root, run: apt-get install ${missing[*]}"
    fi
    printf 'install-deps: installing Debian packages: %s\n' "${missing[*]}"
    # Another apt-get on the machine holds the lock for a while: wait for it.
    apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
    "${apt[@]}" update || fail "apt-get update failed (see above)"
    "${apt[@]}" install -y --no-install-recommends "${missing[@]}" ||
        fail "apt-get could not install: ${missing[*]} (see above)"
fi

# npm ci when node_modules is absent or older than the lock file (npm leaves its own
# copy of the lock file in node_modules when it installs): the referee's packages,
# the npm package's test tools (playwright-core, which downloads no browser),
# the web page's build and test tools, and the analysis command's queue (BullMQ).
for folder in tests/e2e npm web tools/analyse; do
    if [ ! -f "$folder/node_modules/.package-lock.json" ] ||
        [ "$folder/package-lock.json" -nt "$folder/node_modules/.package-lock.json" ]; then
        printf 'install-deps: installing npm packages from %s/package-lock.json (npm ci)\n' "$folder"
        command -v npm >/dev/null 2>&1 || fail "npm not found: install Node.js with npm"
        (cd "$folder" && npm ci --no-audit --no-fund) || fail "npm ci failed in $folder (see above)"
    fi
done
