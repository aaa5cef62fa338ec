"""The servers and programs that the tests and the benchmarks start: ending
them, and their peak memory."""
import os
import signal
import subprocess


def end(process, patience=5.0):
    """Asks `process` to end (SIGTERM), and kills it where it has not ended
    within `patience` seconds; reaped either way."""
    process.terminate()
    try:
        process.wait(patience)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def end_group(process, patience=5.0):
    """The same for `process` and the process group it leads (started with
    start_new_session): a compositor's helpers, a session bus, go with it."""
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(patience)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def peak_kb(pid):
    """The peak resident memory (VmHWM) of process `pid` so far, in KiB:
    its own, where wait4's figure would count a forked parent's copy too."""
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return float(line.split()[1])
    raise RuntimeError("no VmHWM")


def resident_kb(pid):
    """The resident memory (VmRSS) of process `pid` now, in KiB."""
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return float(line.split()[1])
    raise RuntimeError("no VmRSS")
