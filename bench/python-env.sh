# Shared by the benchmarks that run Python packages (sourced): each use has a private virtual
# environment under the benchmarks' cache folder (PATHWEND_BENCH_CACHE, by default
# $XDG_CACHE_HOME/pathwend-bench), made and filled by pip from the package index on first use and
# kept for the next run. Nothing is installed outside it.

# Sets python to the interpreter of the environment NAME with the packages given (pip's
# requirement specifiers), installing them when that environment was made with others; fails with
# pip's last words when they cannot be installed.
bench_python() { # name package...
  local env=${PATHWEND_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pathwend-bench}/$1
  shift
  python=$env/bin/python
  [ "$(cat "$env/packages" 2>/dev/null)" = "$*" ] && return 0
  echo "installing into $env: $* (once)" >&2
  mkdir -p "$env"
  if ! { python3 -m venv "$env" && "$python" -m pip install -q "$@"; } >"$env/pip.log" 2>&1; then
    echo "pip could not install $* into $env:" >&2
    tail -3 "$env/pip.log" >&2
    return 1
  fi
  echo "$*" >"$env/packages"
}
