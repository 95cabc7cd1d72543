#!/bin/bash
# TRV-LK70-MIB passes smilint (no error or warning up to level 6) and
# net-snmp's parser, and its names stand for the numbers the console
# publishes (src/station/mib_objects.h). Debian ships no SMIv2 base
# modules: mibs/base holds the project's own, written from the RFCs.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
path="$source_dir/mibs/base:$source_dir/mibs"
for tool in smilint snmptranslate; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: MIB check skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No host configuration or state for net-snmp's tool.
export SNMP_PERSISTENT_DIR="$work" SNMPCONFPATH="$work" MIBS=""

lint=$(SMIPATH="$path" smilint -l 6 -s "$source_dir/mibs/TRV-LK70-MIB.txt" 2>&1 || true)
if [ -n "$lint" ]; then
  echo "smilint:"; echo "$lint"; exit 1
fi

root=.1.3.6.1.4.1.32473.70
failed=0
while read -r name number; do
  got=$(snmptranslate -M "$path" -m TRV-LK70-MIB -On "TRV-LK70-MIB::$name" 2>"$work/errors" || true)
  if [ "$got" != "$root$number" ]; then
    echo "$name: net-snmp reads $got, the console publishes $root$number"; failed=1
  fi
done <<'TABLE'
trvLk70FaultRecorded .0.1
trvLk70CommunicationLost .0.2
trvLk70CommunicationRestored .0.3
trvLk70FaultCleared .0.4
trvLk70FaultLogCleared .0.5
trvLk70Configuration .1.1
trvLk70DeviceName .1.2.1.2
trvLk70DeviceAddress .1.2.1.3
trvLk70DeviceIdentification .1.2.1.4
trvLk70DeviceCommState .1.2.1.5
trvLk70DeviceStatusText .1.2.1.6
trvLk70DeviceFaultCount .1.2.1.7
trvLk70DeviceLineSpeed .1.2.1.8
trvLk70DeviceLineParity .1.2.1.9
trvLk70IndicatorLabel .1.3.1.2
trvLk70IndicatorState .1.3.1.3
trvLk70IndicatorText .1.3.1.4
trvLk70IndicatorFaultText .1.3.1.5
trvLk70IndicatorDevice .1.3.1.6
trvLk70ReadingLabel .1.4.1.2
trvLk70ReadingText .1.4.1.3
trvLk70ReadingUnits .1.4.1.4
trvLk70ReadingValue .1.4.1.5
trvLk70ReadingValueUnits .1.4.1.6
trvLk70ReadingDevice .1.4.1.7
trvLk70FaultCount .1.5.1
trvLk70FaultNewestDate .1.5.2
trvLk70FaultNewestTime .1.5.3
trvLk70FaultNewestEquipment .1.5.4
trvLk70FaultNewestText .1.5.5
trvLk70FaultNewestDateAndTime .1.5.6
TABLE
[ "$failed" = 0 ] && echo "TRV-LK70-MIB: smilint clean, net-snmp's names match"
exit "$failed"
