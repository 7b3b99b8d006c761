#!/usr/bin/env bash
# The Debian package built from this build tree: its control fields and its contents.
#   package_test.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1
build=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$build" && "$cpack" -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
    fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/sarvel_*.deb)
[ "$(basename "$deb")" = "sarvel_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "package file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = sarvel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6widgets6 libqt6network6 qt6-qpa-plugins; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

echo "Contents of $(basename "$deb"):"
dpkg-deb -c "$deb" | tee "$work/contents" | awk '{print "  " $6}'
files=$(awk '$1 !~ /^d/ {print $6}' "$work/contents" | sed 's|^\./|/|')
for file in /usr/bin/sarvel /usr/bin/sarvel3 /usr/bin/qexmail \
    /usr/libexec/sarvel/QEXSFX0.DAT /usr/libexec/sarvel/QEXSFX3.DAT \
    /usr/share/applications/org.sarvel.Sarvel3.desktop \
    /usr/share/applications/org.sarvel.Qexmail.desktop \
    /usr/share/metainfo/org.sarvel.Sarvel3.metainfo.xml /usr/share/mime/packages/sarvel.xml \
    /usr/share/man/man1/sarvel.1.gz /usr/share/man/man1/qexmail.1.gz \
    /usr/share/bash-completion/completions/sarvel; do
    grep -qx -- "$file" <<<"$files" || fail "the package lacks $file"
done
grep -qE '^/usr/lib/(.*/)?sarvel/libqexhook\.so$' <<<"$files" || fail "the package lacks libqexhook"
outside=$(grep -v '^/usr/' <<<"$files" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
tests=$(grep -E '_tests$|_replay$|/shell_' <<<"$files" || true)
[ -z "$tests" ] || fail "test programs in the package: $tests"
echo "package $(basename "$deb") checked"
