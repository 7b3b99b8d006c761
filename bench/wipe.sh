#!/usr/bin/env bash
# `sarvel wipe` against shred and against plain sequential writes with dd, on one 512 MiB
# file on the disk of the build folder. Every run works on a fresh copy; the commands take
# turns round after round, and the medians are compared:
#   sarvel wipe -n 1 / shred -n 1 -u, sarvel wipe -n 3 / shred -n 3 -u  (goal: >= 1.0x)
#   sarvel wipe -n 1 / dd bs=8K conv=notrunc,fsync over the same file  (goal: >= 0.9x)
# Usage: bench/wipe.sh BUILD_DIR   (WIPE_BENCH_MIB and WIPE_BENCH_ROUNDS change the defaults)
set -euo pipefail

build=${1:-build-bench}
sarvel="$build/bin/sarvel"
mib=${WIPE_BENCH_MIB:-512}
rounds=${WIPE_BENCH_ROUNDS:-5}
bytes=$((mib * 1048576))

[ -x "$sarvel" ] || { echo "wipe.sh: $sarvel is not built"; exit 1; }
for tool in shred dd; do
  command -v "$tool" >/dev/null || { echo "wipe.sh: $tool is missing, skipped"; exit 0; }
done

work=$(mktemp -d "$build/wipe-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
free_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt $((mib * 1024 * 3)) ]; then
  echo "wipe.sh: needs $((mib * 3)) MiB free beside $build, skipped"
  exit 0
fi

head -c "$bytes" /dev/urandom >"$work/source"
declare -A times cpus

# run LABEL COMMAND...: times COMMAND on a fresh copy of the source at $work/victim, in
# wall-clock and in processor milliseconds (user + system).
run() {
  local label=$1
  shift
  cp "$work/source" "$work/victim"
  sync
  local TIMEFORMAT='%R %U %S' measured real user system
  if ! measured=$( { time "$@" >/dev/null 2>&1; } 2>&1 ); then
    echo "wipe.sh: $label failed"
    exit 1
  fi
  read -r real user system <<<"$measured"
  rm -f "$work/victim"
  times[$label]+="$(awk -v r="$real" 'BEGIN { printf "%d", r * 1000 }') "
  cpus[$label]+="$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1000 }') "
}

median() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

for ((round = 1; round <= rounds; round++)); do
  run sarvel1 "$sarvel" wipe --yes --quiet -n 1 "$work/victim"
  run shred1 shred -n 1 -u "$work/victim"
  run dd dd if=/dev/zero of="$work/victim" bs=8K count=$((bytes / 8192)) conv=notrunc,fsync status=none
  run sarvel3 "$sarvel" wipe --yes --quiet -n 3 "$work/victim"
  run shred3 shred -n 3 -u "$work/victim"
done

declare -A ms cpu
printf '%-28s %9s %10s %9s\n' "command ($mib MiB, $rounds rounds)" "median ms" "MiB/s" "cpu ms"
for entry in "sarvel1:sarvel wipe -n 1:1" "shred1:shred -n 1 -u:1" "dd:dd bs=8K conv=fsync:1" \
             "sarvel3:sarvel wipe -n 3:3" "shred3:shred -n 3 -u:3"; do
  IFS=: read -r label name passes <<<"$entry"
  ms[$label]=$(median "${times[$label]}")
  cpu[$label]=$(median "${cpus[$label]}")
  awk -v n="$name" -v t="${ms[$label]}" -v m="$mib" -v p="$passes" -v c="${cpu[$label]}" \
    'BEGIN { printf "%-28s %9d %10.1f %9d\n", n, t, (t > 0 ? m * p * 1000 / t : 0), c }'
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }'; }
echo "throughput sarvel/shred, 1 pass:  $(ratio "${ms[shred1]}" "${ms[sarvel1]}")  (goal >= 1.0x)"
echo "throughput sarvel/shred, 3 passes: $(ratio "${ms[shred3]}" "${ms[sarvel3]}")  (goal >= 1.0x)"
echo "throughput sarvel/dd, 1 pass:     $(ratio "${ms[dd]}" "${ms[sarvel1]}")  (goal >= 0.9x)"
# On a busy machine the wall-clock figures follow the processor share each command gets;
# these say how much processor time each one needs for the same work.
echo "processor time shred/sarvel, 1 pass:  $(ratio "${cpu[shred1]}" "${cpu[sarvel1]}")"
echo "processor time shred/sarvel, 3 passes: $(ratio "${cpu[shred3]}" "${cpu[sarvel3]}")"
echo "processor time dd/sarvel, 1 pass:     $(ratio "${cpu[dd]}" "${cpu[sarvel1]}")"
