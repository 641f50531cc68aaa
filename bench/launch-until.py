#!/usr/bin/env python3
# Starts a program with its output in a file and returns once a line of that
# output matches: prints the program's pid and the milliseconds from just
# before the exec to the line, and leaves the program running.
#   launch-until.py OUT_FILE REGEX TIMEOUT_SECONDS -- PROGRAM [ARGS...]
# Its error output goes to OUT_FILE.err. Ends with 1 (and stops the program)
# when the program ends or the time runs out first.
import re
import subprocess
import sys
import time

out, pattern, timeout = sys.argv[1], re.compile(sys.argv[2].encode(), re.M), float(sys.argv[3])
program = sys.argv[sys.argv.index("--") + 1:]
with open(out, "wb") as sink, open(out + ".err", "wb") as errors:
    began = time.monotonic()
    child = subprocess.Popen(program, stdout=sink, stderr=errors, stdin=subprocess.DEVNULL, start_new_session=True)
seen = b""
with open(out, "rb") as source:
    while True:
        seen += source.read()
        if pattern.search(seen):
            print(child.pid, f"{(time.monotonic() - began) * 1000:.1f}")
            sys.exit(0)
        if child.poll() is not None or time.monotonic() - began > timeout:
            child.kill()
            sys.exit(1)
        # Short enough not to blur a start of tens of milliseconds.
        time.sleep(0.002)
