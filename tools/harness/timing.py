"""How long the tests wait, in one place: every timeout is a time as users
run the show, scaled by the one time factor.

E2E_TIME_FACTOR tells how much slower than the show as users run it the
program under test may be: the sanitizers' build checks its memory on the
way out (CMake sets it there). It is read here alone.
"""
import os

FACTOR = float(os.environ.get("E2E_TIME_FACTOR", "1"))


def scaled(seconds):
    """A time as users run the show, `seconds`, for the program under test."""
    return seconds * FACTOR


# How long the show may take to reach a state it is expected to reach, and
# to end once it has nothing left to do.
PATIENCE = scaled(10.0)
ENDING = scaled(5.0)
