# Shared by the export benchmarks (sourced): measuring a command and the audio it wrote.
# Needs $tmp, a scratch folder of the caller's.

# Runs a command under /usr/bin/time -v; prints "wall-seconds cpu-seconds peak-KB". CPU time and
# the peak count the processes the command waited for too; the peak is that of the largest one.
measure() {
  if ! /usr/bin/time -v "$@" >"$tmp/out" 2>"$tmp/time"; then
    echo "failed: $*" >&2
    grep -v -P '^\t' "$tmp/time" | tail -5 >&2
    return 1
  fi
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + p[i] }
    /User time|System time/ { cpu += $2 }
    /Maximum resident set size/ { rss = $2 }
    END { printf "%.2f %.2f %d\n", wall, cpu, rss }' "$tmp/time"
}

# Seconds of audio in the files given.
audio_seconds() {
  local total=0 f
  for f in "$@"; do total=$(awk -v a="$total" -v b="$(soxi -D "$f")" 'BEGIN { printf "%.3f", a + b }'); done
  echo "$total"
}

# Sets cpus to a taskset command for two of the cores this process may use, when it may use more
# (empty otherwise): the benchmarks compare on two cores whatever the machine has. CORES names
# them instead (CORES=2,3: away from the first core, which takes most interrupts).
two_cores() {
  cpus=()
  command -v taskset >/dev/null || return 0
  [ -z "${CORES:-}" ] || { cpus=(taskset -c "$CORES"); return 0; }
  local allowed
  read -r -a allowed < <(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) printf "%d ", c } END { print "" }')
  [ "${#allowed[@]}" -gt 2 ] && cpus=(taskset -c "${allowed[0]},${allowed[1]}")
  return 0
}

# Writes the book's first N chapters to a new RTF file: the book cut before the heading of the
# chapter after the last (the whole book when it has no such chapter).
first_chapters() { # book n out
  python3 - "$1" "$2" >"$3" <<'PY'
import sys
rtf = open(sys.argv[1], encoding="latin-1").read()
numerals = ["I","II","III","IV","V","VI","VII","VIII","IX","X","XI","XII","XIII","XIV","XV","XVI","XVII"]
cut = rtf.find("CHAPTER " + numerals[int(sys.argv[2])] + "\\")
if cut < 0: cut = rtf.find("CHAPTER " + numerals[int(sys.argv[2])])
print(rtf if cut < 0 else rtf[:rtf.rfind("\\par", 0, cut)] + "}")
PY
}

# Cuts a text file of one text a line into two halves of about the same number of characters,
# cut between lines, so that two processes of an engine's own program take as long each.
halves() { # text first second
  awk -v first="$2" -v second="$3" '{ line[NR] = $0; at[NR] = total += length($0) + 1 }
    END { for (i = 1; i <= NR; i++) print line[i] > (at[i] <= total / 2 || i == 1 ? first : second) }' "$1"
}

# The median and range of the numbers on stdin: "median low high count".
median_range() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "0 0 0 0"; exit }
    printf "%.3f %.3f %.3f %d\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR], NR }'
}
