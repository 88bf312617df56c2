#!/bin/bash
# The full run of writers of this engine and of the independent xBase engine in
# ../shared/xbase-peer on one shared table (memo, three index files): 4 + 4 writers of
# 2,000 records each, 6 rounds, CDX/FPT and NTX/DBT, record by record and in batches under the
# table's file lock. Runs the test of the mixed writers with that size and prints its table:
# per round the records, the lost and doubled ones, refused or hung writers, the index faults
# found by both engines' checks and the notes and names not as written.
#
#   bench/xbase/mixed_writers.sh [build folder] [records per writer] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
test=$build/tests/test_platform_xbase
[ -x "$test" ] || { echo "no test executable at $test (build first)" >&2; exit 1; }
[ -x "$root/../shared/xbase-peer/hload" ] || { echo "no independent engine in $root/../shared/xbase-peer" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
start=$(date +%s)
HOME=$home TMPDIR=$home EDK_MIXED_RECORDS=${2:-2000} EDK_MIXED_ROUNDS=${3:-6} \
    "$test" --gtest_filter='Engines/MixedWriters.*' --gtest_brief=1 | grep -E '^\[ |FAILED|PASSED'
echo "time: $(( $(date +%s) - start )) s"
