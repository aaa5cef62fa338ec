"""Ending the servers that the tests and the benchmarks start."""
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
