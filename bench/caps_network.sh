# Shared by the build benchmarks (sourced, not run): the network at the builder's caps and the
# timing of two commands side by side.

# Writes Hopwatch.STN (stations QQ0001 ... QQ3799 in order) and Hopwatch.LNK (4649 connections
# between random pairs, some twice, some from a station to itself) into the folder $1.
write_caps_network() {
  awk 'BEGIN {
    for (i = 1; i <= 3799; i++)
      printf "QQ%04d   ,1,OK,2401,DI,FN,TN,  438.300,  9600,QQ1XY ,JN48QM,Ort %d,Knoten %d\r\n", i, i, i
  }' > "$1/Hopwatch.STN"
  awk 'BEGIN {
    srand(4711)
    split("OK TE PL DF WI IS", status, " ")
    split("1200 2400 4800 9600 19200 38400 76800 999999", baud, " ")
    for (i = 1; i <= 4649; i++) {
      a = 1 + int(rand() * 3799); b = 1 + int(rand() * 3799)
      printf "QQ%04d   ,QQ%04d   ,%s,2401,%6d\r\n", a, b, status[1 + int(rand() * 6)], baud[1 + int(rand() * 8)]
    }
  }' > "$1/Hopwatch.LNK"
}

# Builds the network in the current folder with $1 (hopbuild) and checks that it came out whole.
build_caps_network() {
  "$1" > build.out
  grep -q "Anzahl der Eintr.ge: 3799 (max: 3800) - Anzahl der Links: 9298 (max: 9300)" build.out ||
    { echo "the generated network did not build as expected:" >&2; cat build.out >&2; exit 1; }
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# time_pair RUNS NAME_A "CMD_A" NAME_B "CMD_B": every run's time in nanoseconds into NAME_A.t
# and NAME_B.t in the current folder. With hyperfine, both without a shell, in three rounds, so
# that a noisy spell of the shared machine does not fall on one alone; otherwise, or with
# HOP_BENCH_LOOP=1, interleaved runs timed here (each with the start of its process). A failing
# status of either command is not an error (hopbuild --check ends with 1 on findings).
time_pair() {
  runs=$1; name_a=$2; cmd_a=$3; name_b=$4; cmd_b=$5
  : > "$name_a.t"; : > "$name_b.t"
  if [ "${HOP_BENCH_LOOP:-}" != 1 ] && command -v hyperfine > /dev/null 2>&1; then
    for round in 1 2 3; do
      hyperfine -N -i --warmup 3 --runs "$runs" --export-json "times$round.json" \
        -n "$name_a" "$cmd_a" -n "$name_b" "$cmd_b" > /dev/null
      # Every run's time: the "times" arrays of both commands, in order.
      tr -d ' \n' < "times$round.json" | sed 's/"times":\[/\n&/g' | sed -n '2,3p' |
        sed 's/"times":\[\([^]]*\)\].*/\1/' | awk -F, -v a="$name_a.t" -v b="$name_b.t" '
          { for (i = 1; i <= NF; i++) printf "%d\n", $i * 1e9 >> (NR == 1 ? a : b) }'
    done
  else
    i=0
    while [ "$i" -lt "$runs" ]; do
      t0=$(date +%s%N); $cmd_a > /dev/null || true; t1=$(date +%s%N); echo $((t1 - t0)) >> "$name_a.t"
      t0=$(date +%s%N); $cmd_b > /dev/null || true; t1=$(date +%s%N); echo $((t1 - t0)) >> "$name_b.t"
      i=$((i + 1))
    done
  fi
}
