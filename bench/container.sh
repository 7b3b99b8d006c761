#!/usr/bin/env bash
# `sarvel encrypt` / `sarvel decrypt` against gpg --symmetric and openssl enc with the same
# ciphers, side by side in one run (interleaved rounds, medians), then peak memory for a small
# and a large file, then compression against gzip -6 piped into gpg.
#   bench/container.sh BUILD_DIR     (programs in BUILD_DIR/bin)
# Sizes: SIZE_MIB (default 256), BIG_MIB (1024), ZIP_MIB (64), ROUNDS (3).
set -uo pipefail

build=${1:-build-bench}
sarvel="$build/bin/sarvel"
size_mib=${SIZE_MIB:-256}
big_mib=${BIG_MIB:-1024}
zip_mib=${ZIP_MIB:-64}
rounds=${ROUNDS:-3}

if [ ! -x "$sarvel" ]; then
  echo "container.sh: $sarvel not built" >&2
  exit 1
fi
have() { command -v "$1" >/dev/null 2>&1; }

# The files live in memory when there is room (BENCH_TMP overrides): the shared disk's noise
# would otherwise swamp the programs being compared.
base=${BENCH_TMP:-}
if [ -z "$base" ]; then
  base=${TMPDIR:-/tmp}
  shm_free=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 {print $4}')
  if [ -n "$shm_free" ] && [ "$shm_free" -gt $(((big_mib * 2 + size_mib * 3 + 512) * 1024)) ]; then
    base=/dev/shm
  fi
fi
work=$(mktemp -d "$base/sarvel-bench-XXXXXX") || exit 1
echo "Working in $base"
trap 'rm -rf "$work"' EXIT
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
printf 'bench password for all\n' >"$work/pw"
mkdir "$work/out"

# Runs a command; prints "wall:cpu" seconds (cpu = user + system of the command and its
# children; the machine is shared, so processor time is the steadier figure).
timed() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >/dev/null 2>&1 || { echo "FAIL"; return 1; }
    awk '{printf "%s:%.2f\n", $1, $2 + $3}' "$work/time"
  else
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "FAIL"; return 1; }
    end=$(date +%s.%N)
    w=$(echo "$end - $start" | bc -l)
    echo "$w:$w"
  fi
}
wall() { printf '%s\n' "$@" | cut -d: -f1; }
cpu() { printf '%s\n' "$@" | cut -d: -f2; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mibps() { echo "scale=1; $1 / $2" | bc -l; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }

echo "Preparing a ${size_mib} MiB random file..."
head -c $((size_mib * 1048576)) /dev/urandom >"$work/plain"

gpg_q=(gpg --batch --quiet --yes --pinentry-mode loopback --passphrase-file "$work/pw")

# One tool's encrypt and decrypt commands for a cipher, as shell words in two strings.
enc_cmd() {  # tool cipher
  case $1 in
    sarvel) echo "$sarvel encrypt -q -m $2 --force --password-file $work/pw -o $work/s.qex $work/plain" ;;
    gpg) echo "${gpg_q[*]} --symmetric --cipher-algo $2 --compress-algo none -o $work/g.gpg $work/plain" ;;
    openssl) echo "openssl enc $2 -pbkdf2 -pass file:$work/pw -in $work/plain -out $work/o.enc" ;;
  esac
}
dec_cmd() {
  case $1 in
    sarvel) echo "$sarvel decrypt -q --overwrite=all --password-file $work/pw -C $work/out $work/s.qex" ;;
    gpg) echo "${gpg_q[*]} --decrypt -o $work/out/g.plain $work/g.gpg" ;;
    openssl) echo "openssl enc -d $2 -pbkdf2 -pass file:$work/pw -in $work/o.enc -out $work/out/o.plain" ;;
  esac
}

# algorithm  gpg cipher  openssl cipher options
peers=(
  "pc1       -         -rc4 -provider legacy -provider default"
  "cast      CAST5     -cast5-cbc -provider legacy -provider default"
  "blowfish  BLOWFISH  -bf-cbc -provider legacy -provider default"
  "cascade   -         -"
)

echo
echo "Throughput, ${size_mib} MiB, no compression, median of ${rounds} interleaved rounds"
echo "(MiB/s by wall clock; ratios by wall clock and by processor time)"
printf '%-9s %-4s %8s %8s %8s | %7s %7s | %7s %7s\n' algo op sarvel gpg openssl \
  "gpg" "openssl" "gpg" "openssl"
printf '%-9s %-4s %8s %8s %8s | %15s | %15s\n' "" "" "" "" "" "wall ratio" "cpu ratio"
status=0
for row in "${peers[@]}"; do
  read -r algo gcipher ocipher <<<"$row"
  ocipher=${row#*"$gcipher"}; ocipher=$(echo $ocipher)
  for op in enc dec; do
    s=() g=() o=()
    for ((r = 0; r < rounds; r++)); do
      if [ $op = enc ]; then
        s+=("$(timed $(enc_cmd sarvel "$algo"))")
        [ "$gcipher" != "-" ] && g+=("$(timed $(enc_cmd gpg "$gcipher"))")
        [ "$ocipher" != "-" ] && o+=("$(timed $(enc_cmd openssl "$ocipher"))")
      else
        s+=("$(timed $(dec_cmd sarvel "$algo"))")
        [ "$gcipher" != "-" ] && g+=("$(timed $(dec_cmd gpg "$gcipher"))")
        [ "$ocipher" != "-" ] && o+=("$(timed $(dec_cmd openssl "$ocipher"))")
      fi
    done
    if [[ " ${s[*]} ${g[*]:-} ${o[*]:-} " == *" FAIL "* ]]; then
      echo "$algo $op: a run failed (sarvel: ${s[*]}; gpg: ${g[*]:-}; openssl: ${o[*]:-})"
      status=1
      continue
    fi
    st=$(mibps "$size_mib" "$(wall "${s[@]}" | median)")
    sc=$(mibps "$size_mib" "$(cpu "${s[@]}" | median)")
    gt=- ot=- gr=- orr=- gcr=- ocr=-
    if [ ${#g[@]} -gt 0 ]; then
      gt=$(mibps "$size_mib" "$(wall "${g[@]}" | median)"); gr=$(ratio "$st" "$gt")x
      gcr=$(ratio "$sc" "$(mibps "$size_mib" "$(cpu "${g[@]}" | median)")")x
    fi
    if [ ${#o[@]} -gt 0 ]; then
      ot=$(mibps "$size_mib" "$(wall "${o[@]}" | median)"); orr=$(ratio "$st" "$ot")x
      ocr=$(ratio "$sc" "$(mibps "$size_mib" "$(cpu "${o[@]}" | median)")")x
    fi
    printf '%-9s %-4s %8s %8s %8s | %7s %7s | %7s %7s\n' "$algo" "$op" "$st" "$gt" "$ot" \
      "$gr" "$orr" "$gcr" "$ocr"
  done
  if [ "$algo" = blowfish ] && ! cmp -s "$work/plain" "$work/out/plain"; then
    echo "blowfish: decrypted file differs"; status=1
  fi
done
rm -f "$work/out/"* "$work/g.gpg" "$work/o.enc"

echo
if [ -x /usr/bin/time ]; then
  echo "Peak resident memory of sarvel (blowfish, kB): ${size_mib} MiB vs ${big_mib} MiB"
  head -c $((big_mib * 1048576)) /dev/urandom >"$work/big"
  for file in plain big; do
    for op in encrypt decrypt; do
      if [ $op = encrypt ]; then
        cmd=("$sarvel" encrypt -q --force --password-file "$work/pw" -o "$work/m.qex" "$work/$file")
      else
        cmd=("$sarvel" decrypt -q --overwrite=all --password-file "$work/pw" -C "$work/out" "$work/m.qex")
      fi
      rss=$(/usr/bin/time -f '%M' "${cmd[@]}" 2>&1 >/dev/null | tail -1)
      printf '  %-6s %-8s %8s kB\n' "$file" "$op" "$rss"
      if [ "$rss" -gt 16384 ] 2>/dev/null; then echo "  over the 16 MiB limit"; status=1; fi
    done
    rm -f "$work/out/"*
  done
  rm -f "$work/big" "$work/m.qex"
else
  echo "/usr/bin/time missing (tools/install-deps.sh --bench): memory not measured"
fi

echo
echo "Compression, ${zip_mib} MiB of text, median of ${rounds} rounds"
awk -v n=$((zip_mib * 1048576)) 'BEGIN {
  srand(7); split("alpha beta gamma delta epsilon zeta eta theta iota kappa", w, " ");
  while (total < n) { line = sprintf("%08d %s %s %d\n", i++, w[int(rand()*10)+1], w[int(rand()*10)+1], int(rand()*100000));
    printf "%s", line; total += length(line) } }' | head -c $((zip_mib * 1048576)) >"$work/text"
s=() g=()
for ((r = 0; r < rounds; r++)); do
  s+=("$(timed "$sarvel" encrypt -q -z -m blowfish --force --password-file "$work/pw" -o "$work/z.qex" "$work/text")")
  g+=("$(timed sh -c "gzip -6 <'$work/text' | ${gpg_q[*]} --symmetric --cipher-algo BLOWFISH --compress-algo none -o '$work/z.gpg'")")
done
st=$(mibps "$zip_mib" "$(wall "${s[@]}" | median)")
gt=$(mibps "$zip_mib" "$(wall "${g[@]}" | median)")
sc=$(mibps "$zip_mib" "$(cpu "${s[@]}" | median)")
gc=$(mibps "$zip_mib" "$(cpu "${g[@]}" | median)")
sz=$(stat -c %s "$work/z.qex"); gz=$(stat -c %s "$work/z.gpg"); in=$(stat -c %s "$work/text")
printf '  sarvel -z            %8s MiB/s  output %5.1f%% of input\n' "$st" "$(echo "100 * $sz / $in" | bc -l)"
printf '  gzip -6 | gpg        %8s MiB/s  output %5.1f%% of input\n' "$gt" "$(echo "100 * $gz / $in" | bc -l)"
printf '  throughput ratio %sx by wall clock, %sx by processor time\n' "$(ratio "$st" "$gt")" \
  "$(ratio "$sc" "$gc")"
exit $status
