#!/bin/sh
# Fails unless the built plug-in exports nothing.
#   check_exports.sh elf <nm> <file>        no defined dynamic symbols
#   check_exports.sh pe  <objdump> <file>   an export directory of 0 functions and 0 names
set -eu
kind=$1 objdump=$2 file=$3
case $kind in
elf)
    out=$("$objdump" -D --defined-only "$file")
    if [ -n "$out" ]; then echo "exported symbols:"; echo "$out"; exit 1; fi ;;
pe)
    dump=$("$objdump" -p "$file")
    if echo "$dump" | grep -q "There is an export table"; then
        funcs=$(echo "$dump" | sed -n '/^Number in:/,+1p' | awk '/Export Address Table/ {print $NF}')
        names=$(echo "$dump" | sed -n '/^Number in:/,+2p' | awk '/Name Pointer\/Ordinal/ {print $NF}')
        listed=$(echo "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,$p' | grep -c '^[[:space:]]*\[ *[0-9]' || true)
        if [ "$((0x${funcs:-1}))" -ne 0 ] || [ "$((0x${names:-1}))" -ne 0 ] || [ "$listed" -ne 0 ]; then
            echo "exports: functions=$funcs names=$names listed=$listed"; exit 1
        fi
    fi ;;
*) echo "unknown kind $kind"; exit 2 ;;
esac
echo "no exports in $file"
