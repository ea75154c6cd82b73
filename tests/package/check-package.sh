#!/usr/bin/env bash
# Builds the Debian package from a build folder into a temporary folder, checks
# that it lists the programs, the menu entry, the icons and the AppStream data,
# then unpacks it into a throwaway root and starts the unpacked client once
# with XDG_DATA_HOME in the temporary folder: the client must create its
# program directory there, with its settings file and database.
#   check-package.sh <build-dir>
set -euo pipefail
build=$1
tmp=$(mktemp -d)
client_pid=
cleanup() {
    if [ -n "$client_pid" ]; then kill "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack did not build the package"; }
debs=("$tmp"/out/*.deb)
[ -f "${debs[0]}" ] || fail "no .deb in the cpack output"
deb=${debs[0]}
listing=$(dpkg-deb -c "$deb")

expect() {
    # A path of the listing, as a file or a link.
    grep -Eq " \\.$1( -> .*)?\$" <<<"$listing" || fail "the package lacks $1"
}
for program in movari movari-demo-service movari-cli; do
    expect "/usr/lib/movari/$program"
    expect "/usr/bin/$program"
done
expect /usr/lib/movari/movari-installed
expect /usr/share/applications/movari.desktop
expect /usr/share/metainfo/io.movari.Client.metainfo.xml
expect /usr/share/icons/hicolor/scalable/apps/movari.svg
for size in 16 32 48 64 128 256; do
    expect "/usr/share/icons/hicolor/${size}x${size}/apps/movari.png"
done
grep -q '^Exec=movari$' <(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/applications/movari.desktop) ||
    fail "the menu entry does not start movari"
echo "package: $(basename "$deb") lists its programs, menu entry, icons and metainfo"

# The unpacked client, started from its bin/ link as the menu entry would.
dpkg -x "$deb" "$tmp/root"
mkdir -p "$tmp/data"
(
    unset MOVARI_HOME
    export XDG_DATA_HOME="$tmp/data" QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
    exec "$tmp/root/usr/bin/movari"
) >"$tmp/client.log" 2>&1 &
client_pid=$!
home="$tmp/data/movari"
for _ in $(seq 1 300); do
    if [ -s "$home/peizhi.ini" ] && [ -f "$home/ldb.dll" ]; then break; fi
    kill -0 "$client_pid" 2>/dev/null || { cat "$tmp/client.log" >&2; fail "the unpacked client ended before creating its files"; }
    sleep 0.1
done
[ -s "$home/peizhi.ini" ] && [ -f "$home/ldb.dll" ] || { cat "$tmp/client.log" >&2; fail "no program directory with defaults in $home"; }
[ ! -e "$tmp/root/usr/lib/movari/peizhi.ini" ] || fail "the client wrote beside its programs"
echo "package: the unpacked client created $home with $(ls "$home" | tr '\n' ' ')"
