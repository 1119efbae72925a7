#!/usr/bin/env bash
# A tiny suite like suite_parallel_test.sh's through a real single-node Slurm cluster that this
# test starts and stops itself: munged as the munge user (unless one already answers), then
# slurmctld -D and slurmd -D with a private slurm.conf (SLURM_CONF) on free loopback ports;
# `suite run --slurm` submits the array job with sbatch --wait (with the time limit it derives
# from runTime and nbRepeat); `suite collect` and check_suite.py check the records. Every daemon it started is stopped by its process id.
# Needs root and Debian's slurm-wlm and munge.
# usage: suite_slurm_test.sh BUILD_DIR SOURCE_DIR        (exit 77: skipped)
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
suite="$source/scripts/suite"
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the Slurm suite test starts munged, slurmctld and slurmd, which needs root"
    exit 77
fi
for tool in munged munge slurmctld slurmd sinfo sbatch squeue scancel gpmetis; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (Debian packages slurm-wlm, munge, metis)"
        exit 77
    fi
done
if [ ! -r /etc/munge/munge.key ]; then
    echo "SKIP: no /etc/munge/munge.key (the munge package creates it)"
    exit 77
fi

work=$(mktemp -d)
chmod 755 "$work"
munged_pid=""
slurmctld_pid=""
slurmd_pid=""
stop() {
    set +e
    if [ -n "$slurmctld_pid" ]; then
        scancel --full --quiet --user=root 2>/dev/null
    fi
    for pid in $slurmd_pid $slurmctld_pid $munged_pid; do
        kill "$pid" 2>/dev/null
    done
    for pid in $slurmd_pid $slurmctld_pid $munged_pid; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap stop EXIT
show_logs() {
    for log in "$work"/log/*; do
        echo "---- $log"
        tail -n 20 "$log"
    done
}

echo "== munged"
if munge -n </dev/null 2>/dev/null | unmunge >/dev/null 2>&1; then
    echo "a munged already answers: using it"
else
    mkdir -p /run/munge && chown munge:munge /run/munge
    setpriv --reuid=munge --regid=munge --init-groups /usr/sbin/munged --foreground \
        > "$work/munged.log" 2>&1 &
    munged_pid=$!
    for _ in $(seq 50); do
        munge -n </dev/null 2>/dev/null | unmunge >/dev/null 2>&1 && break
        sleep 0.1
    done
    munge -n </dev/null | unmunge >/dev/null || { cat "$work/munged.log"; exit 1; }
fi

echo "== slurmctld and slurmd"
host=$(hostname -s)
read -r ctld_port d_port < <(/usr/bin/python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in sockets])')
memory=$(awk '/MemTotal/ { print int($2 / 1024 / 2) }' /proc/meminfo)
mkdir -p "$work/state" "$work/spool" "$work/log"
export SLURM_CONF="$work/slurm.conf"
cat > "$SLURM_CONF" <<CONF
ClusterName=local
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
SlurmUser=root
AuthType=auth/munge
MpiDefault=none
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=$memory State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -D > "$work/log/slurmctld.out" 2>&1 &
slurmctld_pid=$!
slurmd -D > "$work/log/slurmd.out" 2>&1 &
slurmd_pid=$!
state=""
for _ in $(seq 60); do
    state=$(sinfo --noheader --nodes="$host" --format=%t 2>/dev/null || true)
    [ "$state" = idle ] && break
    sleep 0.5
done
if [ "$state" != idle ]; then
    echo "FAIL: the node is '$state', not idle, after 30 seconds"
    show_logs
    exit 1
fi
sinfo

echo "== suite run --slurm"
mkdir "$work/suite" && cd "$work/suite"
mkdir graphs
"$source/scripts/make_graph.sh" 4 6 > graphs/ring4x6.graph
"$source/scripts/make_graph.sh" 3 5 > graphs/ring3x5.graph
cat > tiny.suite <<'SUITE'
seed=4000
runTime=1 nbRepeat=2 alfa=10 D=1000 T=100 L0=0.05 P0=0.8
kelvane graphs/ring4x6.graph
morsund graphs/ring4x6.graph
mollan  graphs/ring3x5.graph nbRepeat=3
kelvane graphs/ring3x5.graph runTime=0 L0=0.1
gpmetis graphs/ring3x5.graph -ufactor=100
SUITE
if ! "$suite" run --slurm --bin="$build" tiny.suite; then
    show_logs
    exit 1
fi
grep -q -- "--array=0-4" tiny.runs/suite.sbatch || { echo "FAIL: no array of 5 tasks"; exit 1; }
# the longest experiment: 1 s x 3 runs, + 10 % = 3.3 s, rounded up to 4 s, + 5 min
grep -qx -- "#SBATCH --time=0-00:05:04" tiny.runs/suite.sbatch ||
    { echo "FAIL: time limit $(grep -- --time tiny.runs/suite.sbatch)"; exit 1; }
tasks=$(ls tiny.runs/slurm/*.out | wc -l)
[ "$tasks" = 5 ] || { echo "FAIL: $tasks Slurm task logs, expected 5"; exit 1; }
"$suite" collect tiny.suite
/usr/bin/python3 "$source/tests/tools/check_suite.py" tiny.runs
