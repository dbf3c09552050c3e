#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, -DEMBERCOVE_FUZZ=ON) in build-fuzz/
# and runs one of them, or all one after the other, for SECONDS each:
#
#   tools/fuzz.sh [TARGET|all] [SECONDS]        (defaults: all, 600)
#   tools/fuzz.sh until [TARGET|all] [EXECUTIONS]
#       (runs of an hour each, FUZZ_RUN_SECONDS to change it, until the ledger
#        holds EXECUTIONS for the target, default 10000000; a finding ends
#        that target's runs)
#   tools/fuzz.sh totals                        (the ledger added up per target)
#   tools/fuzz.sh merge [TARGET|all]            (a corpus cut down to the inputs
#                                                that keep all of its coverage)
#
# Targets: fuzz_image fuzz_state fuzz_script fuzz_cpu fuzz_machine fuzz_ofs fuzz_args fuzz_hunk
# (tests/fuzz/ says what each one drives). Each runs as one process on one
# core. Corpora live in build-fuzz/corpus/<target> and grow from run to run;
# the seeds in them are rewritten from the project's own fixtures first.
# Findings (crash-*, leak-*, timeout-*, oom-*) go to build-fuzz/artifacts/<target>/
# and logs to build-fuzz/logs/<target>.log; every run adds a line (date, target,
# executions, seconds, result) to build-fuzz/logs/runs.txt, so the executions
# of several runs can be added up. Reproduce a finding with
#   build-fuzz/<target> build-fuzz/artifacts/<target>/crash-...
# Exit status 1 when any target crashed, leaked, timed out or ran out of memory.
# Ctrl-C (or SIGTERM to the script) ends the running target early; its run is
# recorded as "stopped", its executions count, and the script exits with 130.
set -euo pipefail
cd "$(dirname "$0")/.."

all=(fuzz_image fuzz_state fuzz_script fuzz_cpu fuzz_machine fuzz_ofs fuzz_args fuzz_hunk)
which="${1:-all}"
ledger=build-fuzz/logs/runs.txt
if [ "$which" = totals ]; then
  if [ ! -f "$ledger" ]; then
    echo "tools/fuzz.sh: $ledger: no runs recorded yet" >&2
    exit 1
  fi
  # Lines: date, target, executions, "runs", seconds with an "s", result.
  awk '{ runs[$2] += $3; secs[$2] += $5 + 0; n[$2]++; if ($6 != "ok" && $6 != "stopped") bad[$2]++ }
       END { for (t in runs) printf "%-13s %12d runs %8ds %4d run(s) %d failed\n", t, runs[t], secs[t], n[t], bad[t] }' \
    "$ledger" | sort
  exit 0
fi
mode=run
seconds=3600
goal=0
if [ "$which" = merge ]; then
  mode=merge
  which="${2:-all}"
elif [ "$which" = until ]; then
  mode=until
  which="${2:-all}"
  seconds="${FUZZ_RUN_SECONDS:-3600}"
  goal="${3:-10000000}"
  if ! [[ "$goal" =~ ^[0-9]+$ ]] || [ "$goal" -lt 1 ]; then
    echo "tools/fuzz.sh: EXECUTIONS must be a positive number" >&2
    exit 2
  fi
else
  seconds="${2:-600}"
fi
if [ "$which" = all ]; then
  targets=("${all[@]}")
elif [[ " ${all[*]} " == *" $which "* ]]; then
  targets=("$which")
else
  echo "usage: tools/fuzz.sh [TARGET|all] [SECONDS] | tools/fuzz.sh until [TARGET|all] [EXECUTIONS]" \
    "| tools/fuzz.sh totals | tools/fuzz.sh merge [TARGET|all]; targets: ${all[*]}" >&2
  exit 2
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "tools/fuzz.sh: SECONDS must be a positive number" >&2
  exit 2
fi

bash tools/install-deps.sh

dir=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DEMBERCOVE_FUZZ=ON -DEMBERCOVE_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz
mkdir -p "$dir/corpus" "$dir/logs"
"$dir/fuzz_seeds" "$dir/corpus"

# Per target: the time one input may take at most (seconds) and the longest input.
declare -A timeout=([fuzz_image]=20 [fuzz_state]=20 [fuzz_script]=30 [fuzz_cpu]=10 [fuzz_machine]=20 [fuzz_ofs]=10
  [fuzz_args]=10 [fuzz_hunk]=10)
declare -A max_len=([fuzz_image]=1048576 [fuzz_state]=4096 [fuzz_script]=4096 [fuzz_cpu]=4096 [fuzz_machine]=16384
  [fuzz_ofs]=901168 [fuzz_args]=4096 [fuzz_hunk]=65536)

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# A grown corpus slows every run (libFuzzer's per-input bookkeeping, and the
# replay of the whole corpus at start); merging keeps one input per feature.
# The old corpus is replaced only once the merge has finished.
if [ "$mode" = merge ]; then
  for t in "${targets[@]}"; do
    corpus="$dir/corpus/$t"
    merged="$dir/corpus/$t.merging"
    log="$dir/logs/$t.merge.log"
    rm -rf "$merged"
    mkdir -p "$merged"
    before=$(find "$corpus" -type f | wc -l)
    if ! "$dir/$t" -merge=1 -timeout="${timeout[$t]}" -rss_limit_mb=4096 -max_len="${max_len[$t]}" \
        "$merged" "$corpus" >"$log" 2>&1; then
      rm -rf "$merged"
      echo "tools/fuzz.sh: merging $corpus failed; it is left as it was (log $log)" >&2
      exit 1
    fi
    rm -rf "$corpus"
    mv "$merged" "$corpus"
    echo "== $t: corpus merged from $before to $(find "$corpus" -type f | wc -l) inputs"
  done
  exit 0
fi

failed=()
summary=()
stop=0
child=
trap 'stop=1; [ -n "$child" ] && kill -INT "$child" 2>/dev/null || true' INT TERM

# One run of target $1 for $2 seconds, recorded in the ledger and the
# summary; sets status (0 when nothing was found).
run_target() {
  local t="$1" secs="$2"
  local artifacts="$dir/artifacts/$t" log="$dir/logs/$t.log"
  mkdir -p "$artifacts"
  local extra=()
  [ -f "tests/fuzz/$t.dict" ] && extra+=("-dict=tests/fuzz/$t.dict")
  echo "== $t: ${secs}s, log $log"
  local start
  start=$(date +%s)
  "$dir/$t" "$dir/corpus/$t" -max_total_time="$secs" -timeout="${timeout[$t]}" -rss_limit_mb=4096 \
    -detect_leaks=1 -max_len="${max_len[$t]}" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "${extra[@]}" >"$log" 2>&1 &
  child=$!
  # A trapped signal ends the wait early; wait again for the fuzzer's own status.
  while :; do
    wait "$child" && status=0 || status=$?
    kill -0 "$child" 2>/dev/null || break
  done
  child=
  local took=$(( $(date +%s) - start ))
  local runs rate result=ok
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  # libFuzzer exits with 72 when interrupted.
  if [ "$stop" -eq 1 ] && { [ "$status" -eq 0 ] || [ "$status" -eq 72 ]; }; then
    result=stopped
    status=0
  elif [ "$status" -ne 0 ]; then
    result=FAILED
    failed+=("$t")
    echo "!! $t failed (exit $status); the report:"
    local report
    report=$(grep -E -A 30 '^==[0-9]+==|runtime error|ERROR: libFuzzer|fuzz set-up' "$log" | head -n 60 || true)
    if [ -n "$report" ]; then echo "$report"; else tail -n 40 "$log"; fi
    ls -1 "$artifacts" | sed "s|^|   $artifacts/|"
  fi
  printf '%s %-13s %10s runs %6ss %s\n' "$(date -u +%FT%TZ)" "$t" "${runs:-?}" "$took" "$result" >>"$ledger"
  summary+=("$(printf '%-13s %-7s %10s runs %8s exec/s %6ss' "$t" "$result" "${runs:-?}" "${rate:-?}" "$took")")
}

# The executions the ledger holds for target $1.
ledger_runs() {
  [ -f "$ledger" ] || { echo 0; return; }
  awk -v t="$1" '$2 == t { n += $3 } END { printf "%d\n", n }' "$ledger"
}

for t in "${targets[@]}"; do
  [ "$stop" -eq 1 ] && break
  if [ "$mode" = run ]; then
    run_target "$t" "$seconds"
    continue
  fi
  while [ "$stop" -eq 0 ] && [ "$(ledger_runs "$t")" -lt "$goal" ]; do
    echo "== $t: $(ledger_runs "$t") of $goal executions"
    run_target "$t" "$seconds"
    [ "$status" -eq 0 ] || break
  done
  if [ "$(ledger_runs "$t")" -ge "$goal" ]; then
    echo "== $t: $(ledger_runs "$t") executions recorded, at least $goal"
  fi
done

if [ ${#summary[@]} -gt 0 ]; then
  echo "== fuzzing summary"
  printf '%s\n' "${summary[@]}"
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "tools/fuzz.sh: findings in ${failed[*]}" >&2
  exit 1
fi
if [ "$stop" -eq 1 ]; then
  echo "tools/fuzz.sh: stopped" >&2
  exit 130
fi
