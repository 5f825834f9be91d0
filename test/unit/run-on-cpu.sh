#!/bin/sh
# run-on-cpu.sh QEMU MODEL KERNEL PROGRAM: PROGRAM (a unit test of this
# build) on an emulated x86 processor MODEL, as a server on an older
# machine runs the module; passes when every test passes and the dispatch
# chose KERNEL (its line "kernel chosen: ..."), or, with KERNEL
# "illegal-instruction", when the processor lacks what the build needs and
# PROGRAM stops as a server would: killed by SIGILL.  Exits 77 (skipped)
# when QEMU is not there.
qemu=$1 model=$2 kernel=$3 program=$4
if ! command -v "$qemu" >/dev/null 2>&1; then
    echo "SKIPPED: no $qemu (Debian's qemu-user-static)"
    exit 77
fi
# (no core files of the expected SIGILL)
ulimit -c 0
out=$("$qemu" -cpu "$model" "$program" 2>&1)
status=$?
printf '%s\n' "$out"
if [ "$kernel" = illegal-instruction ]; then
    # 128 + SIGILL (4)
    [ "$status" -eq 132 ] || { echo "FAILED: exit status $status on $model, not an illegal instruction"; exit 1; }
    echo "on $model: an illegal instruction, as expected"
    exit 0
fi
[ "$status" -eq 0 ] || { echo "FAILED: exit status $status on $model"; exit 1; }
printf '%s\n' "$out" | grep -qx "kernel chosen: $kernel" ||
    { echo "FAILED: on $model the kernel is not $kernel"; exit 1; }
echo "on $model: $kernel"
