#!/usr/bin/env bash
# Makes the Debian package from a Release build folder, installs it with dpkg, checks
# the installed programs and manual page, removes it again, and runs lintian on it
# (failing on its errors). Needs root, or sudo.
#
#   scripts/check-deb.sh [BUILD_FOLDER]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

fail() { printf 'check-deb: %s\n' "$*" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    fail "installing the package needs root or sudo"
fi
# Installing and removing must not touch a Kestrum that someone installed on purpose.
if dpkg -s kestrum >/dev/null 2>&1; then
    fail "a kestrum package is installed already; remove it first (dpkg -r kestrum)"
fi

rm -f "$build"/kestrum_*.deb
(cd "$build" && cpack -G DEB >/dev/null 2>&1) || fail "cpack -G DEB failed in $build"
deb=$(ls "$build"/kestrum_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "check-deb: $deb (version $version)"

removed=0
remove() { [ "$removed" = 1 ] || "${as_root[@]}" dpkg -r kestrum >/dev/null; removed=1; }
trap remove EXIT
"${as_root[@]}" dpkg -i "$deb" >/dev/null

[ "$(/usr/games/kestrum --version)" = "Kestrum $version" ] ||
    fail "/usr/games/kestrum --version prints '$(/usr/games/kestrum --version)', the package is $version"
[ "$(readlink /usr/games/kestrum-uci)" = kestrum ] || fail "/usr/games/kestrum-uci is not a link to kestrum"
answer=$(printf 'uci\nquit\n' | /usr/games/kestrum-uci)
for line in "option name Ponder type check default false" "option name MultiPV type spin default 1 min 1 max 256" uciok; do
    grep -qxF "$line" <<<"$answer" || fail "kestrum-uci's answer to uci lacks '$line': $answer"
done
if ! page=$(man -w kestrum) || [ "$page" != /usr/share/man/man6/kestrum.6.gz ] || ! man -w kestrum-uci >/dev/null; then
    grep -rs 'path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/ &&
        fail "dpkg here leaves manual pages out (see the lines above)"
    fail "man -w kestrum finds '${page:-nothing}', not /usr/share/man/man6/kestrum.6.gz"
fi
man 6 kestrum 2>/dev/null | grep -q 'Move Overhead' || fail "man 6 kestrum does not read as the manual page"
for doc in README.md copyright changelog.gz; do
    [ -f /usr/share/doc/kestrum/$doc ] || fail "/usr/share/doc/kestrum/$doc missing"
done

remove
for file in /usr/games/kestrum /usr/games/kestrum-uci /usr/share/man/man6/kestrum.6.gz /usr/share/doc/kestrum; do
    [ ! -e "$file" ] && [ ! -L "$file" ] || fail "$file is left after dpkg -r kestrum"
done
echo "check-deb: installed, checked and removed"

# Root is not needed to read a package; lintian warns when run as root.
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$report" || true
[ "$status" -eq 0 ] || fail "lintian found errors in $deb (status $status)"
echo "check-deb: lintian found no errors"
