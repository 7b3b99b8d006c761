#!/usr/bin/env bash
# The speed goals in one table: each row runs our command and its peer on the same input,
# taking turns for ROUNDS rounds (at least 3), and gives the medians of wall-clock and of
# processor time (user + system) and the ratios peer time / our time (above 1.0: we are
# faster). On a shared machine the processor-time ratio is the steadier figure.
#   bench/goals.sh BUILD_DIR    (ROUNDS, ZIP_MIB = 64, WIPE_MIB = 256, LZSS_MIB = 36,
#                                CIPHER_MIB = 256, BIG_MIB = 1024)
set -uo pipefail

build=${1:-build-bench}
sarvel="$build/bin/sarvel"
rounds=${ROUNDS:-3}
[ "$rounds" -lt 3 ] && rounds=3
zip_mib=${ZIP_MIB:-64}
wipe_mib=${WIPE_MIB:-256}
lzss_mib=${LZSS_MIB:-36}
cipher_mib=${CIPHER_MIB:-256}
big_mib=${BIG_MIB:-1024}

[ -x "$sarvel" ] || { echo "goals.sh: $sarvel is not built"; exit 1; }
[ -x /usr/bin/time ] || { echo "goals.sh: /usr/bin/time is missing (tools/install-deps.sh --bench)"; exit 1; }
have() { command -v "$1" >/dev/null 2>&1; }

# The compression rows read a file in memory when there is room; the wipe row needs a disk.
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/sarvel-goals-XXXXXX") || exit 1
disk=$(mktemp -d "$build/goals-wipe.XXXXXX") || exit 1
trap 'rm -rf "$work" "$disk"' EXIT
printf 'bench password for all\n' >"$work/pw"
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"

# timed LIST COMMAND...: appends "wall cpu" (seconds) of one run to the named list.
declare -A runs
timed() {
  local list=$1
  shift
  if ! /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >/dev/null 2>&1; then
    echo "goals.sh: failed: $*" >&2
    return 1
  fi
  runs[$list]+="$(awk '{ printf "%s:%.3f", $1, $2 + $3 }' "$work/time") "
}
median() {  # LIST FIELD(1 wall, 2 cpu)
  tr ' ' '\n' <<<"${runs[$1]}" | grep . | cut -d: -f"$2" | sort -g |
    awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
ratio() { awk -v p="$1" -v o="$2" 'BEGIN { printf "%.2fx", (o > 0 ? p / o : 0) }'; }

printf '%-44s %9s %9s %9s %9s %7s %7s  %s\n' "work (medians of $rounds)" "our wall" "peer wall" \
  "our cpu" "peer cpu" "wall" "cpu" "goal"
row() {  # NAME OURS PEER GOAL
  local ow pw oc pc
  ow=$(median "$2" 1) pw=$(median "$3" 1) oc=$(median "$2" 2) pc=$(median "$3" 2)
  printf '%-44s %9s %9s %9s %9s %7s %7s  %s\n' "$1" "$ow" "$pw" "$oc" "$pc" \
    "$(ratio "$pw" "$ow")" "$(ratio "$pc" "$oc")" "$4"
}

# LZSS against zlib at level 6, in one process on the same corpus (its own table has more).
if [ -x "$build/bin/lzss_bench" ]; then
  table=$("$build/bin/lzss_bench" --mib "$lzss_mib" --rounds "$rounds")
  line=$(grep '^compress vs zlib -6' <<<"$table")
  size=$(grep '^compressed size' <<<"$table")
  read -r _ _ _ _ oc pc cr ow pw wr _ <<<"$line"
  printf '%-44s %9s %9s %9s %9s %7s %7s  %s\n' "LZSS compress vs zlib -6 (MiB/s, $lzss_mib MiB)" \
    "$ow" "$pw" "$oc" "$pc" "$wr" "$cr" ">= 1.0x cpu"
  echo "    ${size}"
fi

# sarvel encrypt -z of text against gzip -6 alone and against gzip -6 piped into gpg -c.
awk -v n=$((zip_mib * 1048576)) 'BEGIN {
  srand(7); split("alpha beta gamma delta epsilon zeta eta theta iota kappa", w, " ");
  while (total < n) { line = sprintf("%08d %s %s %d\n", i++, w[int(rand()*10)+1], w[int(rand()*10)+1], int(rand()*100000));
    printf "%s", line; total += length(line) } }' | head -c $((zip_mib * 1048576)) >"$work/text"
for ((r = 0; r < rounds; r++)); do
  timed zs "$sarvel" encrypt -q -z -m blowfish --force --password-file "$work/pw" \
    -o "$work/z.qex" "$work/text"
  timed zg sh -c "gzip -6 <'$work/text' >'$work/z.gz'"
  if have gpg; then
    timed zp sh -c "gzip -6 <'$work/text' | gpg --batch --quiet --yes --pinentry-mode loopback \
      --passphrase-file '$work/pw' --symmetric --cipher-algo BLOWFISH --compress-algo none \
      -o '$work/z.gpg'"
  fi
done
row "sarvel encrypt -z vs gzip -6 ($zip_mib MiB text, s)" zs zg ">= 1.0x (beyond)"
have gpg && row "sarvel encrypt -z vs gzip -6 | gpg -c (s)" zs zp ">= 1.0x"
echo "    output: sarvel $(stat -c %s "$work/z.qex") bytes, gzip -6 $(stat -c %s "$work/z.gz") bytes"
rm -f "$work/text" "$work/z."*

# sarvel wipe -n 1 against dd writing over the same file, each on a fresh copy.
free_kib=$(df -Pk "$disk" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -gt $((wipe_mib * 1024 * 3)) ]; then
  head -c $((wipe_mib * 1048576)) /dev/urandom >"$disk/source"
  for ((r = 0; r < rounds; r++)); do
    cp "$disk/source" "$disk/victim" && sync
    timed ws "$sarvel" wipe --yes --quiet -n 1 "$disk/victim"
    cp "$disk/source" "$disk/victim" && sync
    # dd copies random bytes (from the page cache): a disk or a virtual disk that makes
    # light work of zeros would flatter it.
    timed wd dd if="$disk/source" of="$disk/victim" bs=8K count=$((wipe_mib * 128)) \
      conv=notrunc,fsync status=none
    rm -f "$disk/victim"
  done
  row "sarvel wipe -n 1 vs dd bs=8K conv=fsync ($wipe_mib MiB, s)" ws wd ">= 0.9x wall"
else
  echo "sarvel wipe -n 1 vs dd: needs $((wipe_mib * 3)) MiB free beside $build, skipped"
fi

# sarvel encrypt / decrypt against openssl enc with the same cipher, files in memory.
if have openssl; then
  head -c $((cipher_mib * 1048576)) /dev/urandom >"$work/plain"
  mkdir -p "$work/out"
  for pair in pc1:rc4 cast:cast5-cbc blowfish:bf-cbc; do
    ours=${pair%%:*} peer=${pair#*:}
    ossl=(openssl enc "-$peer" -provider legacy -provider default -pbkdf2 -pass "file:$work/pw")
    for ((r = 0; r < rounds; r++)); do
      timed "e$ours" "$sarvel" encrypt -q -m "$ours" --force --password-file "$work/pw" \
        -o "$work/c.qex" "$work/plain"
      timed "E$ours" "${ossl[@]}" -in "$work/plain" -out "$work/c.enc"
      timed "d$ours" "$sarvel" decrypt -q --overwrite=all --password-file "$work/pw" \
        -C "$work/out" "$work/c.qex"
      timed "D$ours" "${ossl[@]}" -d -in "$work/c.enc" -out "$work/out/c.dec"
    done
    cmp -s "$work/plain" "$work/out/plain" || echo "goals.sh: $ours: decrypted file differs" >&2
    row "sarvel encrypt -m $ours vs openssl -$peer ($cipher_mib MiB, s)" "e$ours" "E$ours" ">= 1.2x"
    row "sarvel decrypt -m $ours vs openssl -d -$peer (s)" "d$ours" "D$ours" ">= 1.2x"
  done
  rm -rf "$work/plain" "$work/c."* "$work/out"
fi

# Peak resident memory encrypting and decrypting a large file (goal: at most 16 MiB, flat).
head -c $((big_mib * 1048576)) /dev/urandom >"$work/big"
mkdir -p "$work/out"
/usr/bin/time -f '%M' -o "$work/rss" "$sarvel" encrypt -q --force --password-file "$work/pw" \
  -o "$work/big.qex" "$work/big" >/dev/null 2>&1 && enc_rss=$(cat "$work/rss")
/usr/bin/time -f '%M' -o "$work/rss" "$sarvel" decrypt -q --overwrite=all --password-file \
  "$work/pw" -C "$work/out" "$work/big.qex" >/dev/null 2>&1 && dec_rss=$(cat "$work/rss")
printf '%-44s %9s %9s  %s\n' "peak memory, $big_mib MiB (KiB)" "enc ${enc_rss:-?}" \
  "dec ${dec_rss:-?}" "<= 16384"
rm -rf "$work/big" "$work/big.qex" "$work/out"
