#!/usr/bin/env bash
# Installs a built Sarvel package on a fresh Debian 12 (a debootstrap minbase chroot) the
# way a user does, with apt and its dependencies from the mirror; checks that the programs
# run, find their stubs and that the menu entries and file types are registered; then
# purges the package and checks that nothing of it stays. Needs root and a Debian mirror.
#   tools/check-deb-install.sh build-deb/sarvel_VERSION_ARCH.deb [CHROOT]
# A CHROOT made by an earlier run is reused (it is left in place for that).
set -euo pipefail
deb=$(realpath "$1")
root=${2:-/tmp/sarvel-deb-chroot}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        DEBIAN_FRONTEND=noninteractive "$@"
}

if [ ! -x "$root/usr/bin/apt-get" ]; then
    debootstrap --variant=minbase bookworm "$root" "$mirror" >/dev/null
fi
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

cp "$deb" "$root/tmp/"
package=/tmp/$(basename "$deb")
in_root apt-get update -qq
in_root apt-get install -y -qq "$package" >/dev/null
in_root dpkg -s sarvel | grep -q '^Status: install ok installed' || fail "not installed"

# The programs start and find what they need.
for program in sarvel sarvel3 qexmail; do
    missing=$(in_root ldd "/usr/bin/$program" | grep 'not found' || true)
    [ -z "$missing" ] || fail "$program: $missing"
done
in_root sarvel --version
in_root sh -c 'set -e; cd /tmp; rm -rf t; mkdir t; cd t
    printf "deb check pass\n" >pw; printf "installed\n" >a
    sarvel encrypt --sfx -o get --password-file pw -q a
    mkdir out; ./get -C out <pw >/dev/null; cmp a out/a' || fail "self-extracting output"
status=0
in_root env QT_QPA_PLATFORM=offscreen timeout 5 sarvel3 >/dev/null 2>&1 || status=$?
[ "$status" = 124 ] || fail "sarvel3 ended with status $status instead of running"

# The menu entries and file types reached the system's caches through the triggers.
grep -q '^application/x-qex$' "$root/usr/share/mime/types" || fail "file types not registered"
grep -q '^application/x-qex=.*org.sarvel.Sarvel3.desktop' \
    "$root/usr/share/applications/mimeinfo.cache" || fail "the workbench is not offered for .qex"
[ -f "$root/usr/share/man/man1/qexmail.1.gz" ] || fail "man pages"

# Removal leaves none of its files behind (folders shared with other packages stay).
files=$(in_root dpkg -L sarvel)
in_root apt-get purge -y -qq sarvel >/dev/null
for file in $files; do
    [ -d "$root$file" ] && continue
    [ ! -e "$root$file" ] || fail "left behind: $file"
done
[ ! -e "$root/usr/libexec/sarvel" ] || fail "left behind: /usr/libexec/sarvel"
! grep -q '^application/x-qex$' "$root/usr/share/mime/types" || fail "file types stay registered"
echo "$(basename "$deb"): installed with apt on Debian 12, ran, and purged cleanly"
