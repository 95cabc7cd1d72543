# Sourced by the benchmark scripts: a scratch folder for the outputs of
# runs started side by side in the background, and the clean-up that stops
# them (their pids in "pids") and removes it, however the script ends.
out=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT
