"""Running a program the way the script checks do: in a process group of its own."""

import os
import signal
import subprocess
import time


def run_in_own_group(cmd, env, timeout):
    """Runs cmd in a process group of its own, so that a hang ends it and whatever it started
    (an X server). What is left going down (xvfb-run does not wait for its server) gets time to
    clean up after itself (an X server removes its lock), then is ended: nothing may write into
    the check's folder while it is removed. Returns (exit status, or None on a time-out, stdout,
    stderr)."""
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         stdin=subprocess.DEVNULL, text=True, errors="replace",
                         start_new_session=True)
    try:
        out, err = p.communicate(timeout=timeout)
        code = p.returncode
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGTERM)
        out, err = p.communicate()
        code = None
    for _ in range(100):
        try:
            os.killpg(p.pid, 0)
        except ProcessLookupError:
            break
        time.sleep(0.1)
    else:
        os.killpg(p.pid, signal.SIGKILL)
    return code, out, err
