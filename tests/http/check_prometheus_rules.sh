#!/bin/bash
# The shipped Prometheus files: the rules load, their table of series gives
# the alerts expected, and the example scrape configuration is valid with
# its paths pointed at this tree.
set -euo pipefail
share="$(cd "$(dirname "$0")/../../share/trv_lk70/prometheus" && pwd)"
if ! command -v promtool >/dev/null; then
  echo "promtool is not installed (Debian's prometheus): check skipped"
  exit 77
fi
promtool check rules "$share/trv_lk70-rules.yml"
(cd "$share" && promtool test rules trv_lk70-rules.test.yml)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sed -e "s#/usr/share/trv_lk70/prometheus/#$share/#" -e "s#/etc/prometheus/#$share/#" \
  "$share/prometheus-trv_lk70.yml" >"$scratch/prometheus.yml"
promtool check config "$scratch/prometheus.yml"
