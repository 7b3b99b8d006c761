#!/usr/bin/env bash
# `cmake --install` into a DESTDIR: the layout, the menu entries, the metadata, the file
# types and the man pages pass their validators, and the installed programs work from there
# (the command line finds its extractor stubs in the helper folder).
#   install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

root=$work/root
DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$work/install.log" ||
    fail "cmake --install: $(cat "$work/install.log")"
usr=$root/usr

# The layout: programs in bin, stubs in libexec, nothing else in bin.
expected=(
    bin/sarvel bin/sarvel3 bin/qexmail
    libexec/sarvel/QEXSFX0.DAT libexec/sarvel/QEXSFX1.DAT
    libexec/sarvel/QEXSFX2.DAT libexec/sarvel/QEXSFX3.DAT
    share/applications/org.sarvel.Sarvel3.desktop
    share/applications/org.sarvel.Qexmail.desktop
    share/metainfo/org.sarvel.Sarvel3.metainfo.xml
    share/mime/packages/sarvel.xml
    share/icons/hicolor/scalable/apps/org.sarvel.Sarvel3.svg
    share/man/man1/sarvel.1.gz share/man/man1/sarvel3.1.gz share/man/man1/qexmail.1.gz
    share/bash-completion/completions/sarvel
)
for file in "${expected[@]}"; do
    [ -f "$usr/$file" ] || fail "not installed: /usr/$file"
done
for program in sarvel sarvel3 qexmail; do
    [ -x "$usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
    missing=$(ldd "$usr/bin/$program" | grep 'not found' || true)
    [ -z "$missing" ] || fail "/usr/bin/$program: $missing"
done
extra=$(cd "$usr/bin" && ls | grep -vxE 'sarvel|sarvel3|qexmail' || true)
[ -z "$extra" ] || fail "unexpected files in /usr/bin: $extra"
# The hot-key library sits in a library folder of our own, and the workbench finds it there.
hook=$(find "$usr/lib" -path '*/sarvel/libqexhook.so' | head -n1)
[ -n "$hook" ] || fail "libqexhook.so is not installed in a sarvel library folder"
resolved=$(ldd "$usr/bin/sarvel3" | awk '/libqexhook/ {print $3}')
[ -n "$resolved" ] && [ "$(realpath "$resolved")" = "$(realpath "$hook")" ] ||
    fail "the installed sarvel3 loads libqexhook from '$resolved'"
stray=$(cd "$root" && find . -type f ! -path './usr/*')
[ -z "$stray" ] || fail "installed outside /usr: $stray"

# Validators.
for desktop in "$usr"/share/applications/*.desktop; do
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate $(basename "$desktop"): $out"
done
appstreamcli validate --no-net --strict "$usr/share/metainfo/org.sarvel.Sarvel3.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$work/appstream.log")"
for page in sarvel sarvel3 qexmail; do
    # The way Debian's checker reads man pages: any warning of groff or man is a fault.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$usr/share/man/man1/$page.1.gz" 2>/dev/null |
        sed "s/.\x08//g" >"$work/$page.txt"
    grep -q "Sarvel $("$usr/bin/sarvel" --version | awk '{print $2}')" "$work/$page.txt" ||
        fail "man $page does not carry the version"
done

# Every option a command of sarvel accepts is in its man page.
for command in encrypt list decrypt test split wipe keys sign verify; do
    options=$("$usr/bin/sarvel" "$command" --help | grep -oE -- '(^|[ ,[])--?[a-zA-Z][a-z-]*' |
        sed 's/^[ ,[]//' | sort -u)
    for option in $options; do
        grep -qF -- "$option" "$work/sarvel.txt" || fail "man sarvel lacks $command $option"
    done
    grep -qE "^ +sarvel $command" "$work/sarvel.txt" || fail "man sarvel lacks the $command section"
done

# The file types: the database builds from our XML and recognises our files by content.
mime=$work/mime
mkdir -p "$mime/packages"
cp "$usr/share/mime/packages/sarvel.xml" "$mime/packages/"
out=$(XDG_DATA_DIRS=$work XDG_DATA_HOME=$work/none update-mime-database "$mime" 2>&1) || fail "update-mime-database: $out"
[ -z "$out" ] || fail "update-mime-database: $out"

# The installed command line finds the stubs beside it in the helper folder.
cd "$work"
printf 'inst4ll test pass\n' >pw
printf 'installed layout\n' >note.txt
"$usr/bin/sarvel" encrypt --sfx -m cascade -o get --password-file pw -q note.txt ||
    fail "self-extracting output from the installed sarvel"
mkdir out
printf 'inst4ll test pass\n' | ./get -C out >/dev/null 2>&1 || fail "the self-extracting file"
cmp -s note.txt out/note.txt || fail "the self-extracting file gave other bytes"
"$usr/bin/sarvel" encrypt --armor -o letter.qex --password-file pw -q note.txt
printf 'QEXKR30' >ring.ppk
printf 'PuTTY-User-Key-File-3: ssh-ed25519\n' >putty.ppk
printf -- '-----Begin QexSig30 +0123ABCD-----\nAAAA\n-----End Sarvel Signature-----\n' >signature
printf '\x89\x01\x33\x04\x00\x01\x08' >pgp.sig
"$usr/bin/sarvel" encrypt -o binary-container --password-file pw -q note.txt
cp letter.qex letter-no-extension

type_of() {
    XDG_DATA_DIRS=$work:/usr/share XDG_DATA_HOME=$work/none \
        gio info -a standard::content-type "$1" | awk '/content-type/ {print $2}'
}
while read -r file type; do
    got=$(type_of "$file")
    [ "$got" = "$type" ] || fail "$file is $got, not $type"
done <<'TYPES'
letter.qex application/x-qex
binary-container application/x-qex
letter-no-extension application/x-qex
ring.ppk application/x-qex-keyring
signature application/x-qex-signature
TYPES
for file in putty.ppk pgp.sig; do
    case $(type_of "$file") in application/x-qex*) fail "$file taken for ours" ;; esac
done

echo "install into DESTDIR: layout, validators, man pages, file types and stubs checked"
