"""An X server of its own (Xvfb), on whatever display number is free: for
the end-to-end tests and the benchmarks, which must not depend on a display
of the machine's."""
import os
import select
import subprocess
import time

import processes


class Xvfb:
    """Xvfb with one screen of `width` by `height`, `depth` bits deep (24
    unless told); `name` is its display (":N"). `preexec_fn` runs in the
    child before Xvfb; `arguments` go to Xvfb after the usual ones."""

    def __init__(self, width, height, patience=10.0, preexec_fn=None, arguments=(), depth=24):
        self.process = None
        read_end, write_end = os.pipe()
        try:
            # -noreset: a server that resets when its last client leaves
            # starts the next one more slowly.
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 f"{width}x{height}x{depth}", "-noreset", "-nolisten", "tcp", *arguments],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=preexec_fn)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + patience
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise RuntimeError("Xvfb did not say which display it took")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("Xvfb ended before it took a display")
                number += chunk
            self.name = ":" + number.decode().strip()
        except BaseException:
            if self.process is not None:
                self.process.kill()
                self.process.wait()
            raise
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def close(self):
        processes.end(self.process)
