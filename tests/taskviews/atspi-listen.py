#!/usr/bin/python3
"""Prints, one JSON line each, the AT-SPI object events one process sends:
children added and removed, names changed, states changed, each with its
source's name and role. As a screen
reader does, it reads them from the accessibility bus through pyatspi.
   atspi-listen.py PID
"ready" is printed once the listeners are registered."""
import json
import sys

import pyatspi

pid = int(sys.argv[1])


def text(value):
    if value is None or isinstance(value, (bool, int, float, str)):
        return value
    try:
        return value.name  # an accessible: its name
    except Exception:
        return str(value)


def heard(event):
    try:
        if event.host_application.get_process_id() != pid:
            return
    except Exception:
        return
    try:
        source = event.source.name
        role = event.source.getRoleName()
    except Exception:
        source = role = None
    print(json.dumps({"type": event.type, "detail1": event.detail1, "source": source, "role": role,
                      "data": text(event.any_data)}), flush=True)


for kind in ("object:children-changed", "object:property-change:accessible-name", "object:state-changed",
             "object:model-changed"):
    pyatspi.Registry.registerEventListener(heard, kind)
print("ready", flush=True)
pyatspi.Registry.start()
