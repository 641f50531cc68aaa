#!/usr/bin/python3
# Prints, as JSON, what a screen reader reads of one running program over
# the AT-SPI bus: each of its windows with every element below it (role,
# name, description, states, actions, the elements it is labelled by).
#   read-tree.py PID
# Run by Debian's python3, the one python3-pyatspi is installed for.
import json
import sys
import time

import pyatspi

MAX_NODES = 20000


def states(node):
    return sorted(s.value_nick for s in node.getState().getStates())


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def labelled_by(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                names.append(target.name if target is not None else "")
    return names


def value_text(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def read(node, seen):
    seen[0] += 1
    if seen[0] > MAX_NODES:
        raise RuntimeError("more than %d elements; the tree does not end" % MAX_NODES)
    children = []
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            children.append(read(child, seen))
    return {
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "states": states(node),
        "actions": actions(node),
        "labelledBy": labelled_by(node),
        "text": value_text(node),
        "children": children,
    }


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def main():
    pid = int(sys.argv[1])
    app = None
    for _ in range(100):
        app = application(pid)
        if app is not None and app.childCount > 0:
            break
        time.sleep(0.1)
    if app is None:
        print("process %d is not on the accessibility bus" % pid, file=sys.stderr)
        return 1
    windows = [app.getChildAtIndex(i) for i in range(app.childCount)]
    json.dump({"name": app.name or "", "windows": [read(w, [0]) for w in windows if w is not None]}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
