# Shared by the benchmarks that speak with the neural voices (sourced; needs $root and $tmp, a
# scratch folder of the caller's): the ONNX Runtime library of scripts/install-onnxruntime.sh
# unless PATHWEND_ONNXRUNTIME names one, and, when the voice folder holds no neural voice, the
# tests' voice (en_US-ljspeech-medium, fetched by the same script) through a data folder in $tmp,
# so that a fresh machine measures one.
if [ -z "${PATHWEND_ONNXRUNTIME:-}" ] && compgen -G "$root/.deps/onnxruntime/lib/libonnxruntime.so.*" >/dev/null; then
  PATHWEND_ONNXRUNTIME=$(compgen -G "$root/.deps/onnxruntime/lib/libonnxruntime.so.*" | head -n 1)
  export PATHWEND_ONNXRUNTIME
fi
if ! compgen -G "${XDG_DATA_HOME:-$HOME/.local/share}/pathwend/voices/*.onnx" >/dev/null &&
   compgen -G "$root/.deps/voices/*.onnx" >/dev/null; then
  mkdir -p "$tmp/data/pathwend"
  ln -s "$root/.deps/voices" "$tmp/data/pathwend/voices"
  export XDG_DATA_HOME=$tmp/data
  echo "no neural voice installed: measuring the tests' copy in $root/.deps/voices"
fi
