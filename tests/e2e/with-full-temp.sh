#!/usr/bin/env bash
# Runs a command with KORDALIA_E2E_FULL_TEMP naming a freshly mounted 64 KB
# tmpfs, the full disk of the end-to-end tests, and unmounts it afterwards.
# Mounting needs root: otherwise the command runs without the variable and
# the test that needs the disk is skipped.
set -u
folder=$(mktemp -d "${TMPDIR:-/tmp}/kordalia-full-temp.XXXXXX") || exit 1
cleanup() {
  if [ -n "${KORDALIA_E2E_FULL_TEMP:-}" ]; then umount "$folder" 2>/dev/null || umount -l "$folder"; fi
  rmdir "$folder"
}
trap cleanup EXIT
trap 'exit 143' INT TERM
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=64k,mode=0777 kordalia-full-temp "$folder" 2>/dev/null; then
  export KORDALIA_E2E_FULL_TEMP="$folder"
else
  echo "with-full-temp.sh: no tmpfs could be mounted; the test of a full temporary disk is skipped" >&2
fi
"$@"
