#!/usr/bin/env python3
"""Finds an accessible object of a process on the accessibility bus and, when asked, does its
first action, as a screen reader does when its user presses a button:
    atspi-action.py find|press PID ROLE NAME
Exits 0 once done, 1 when there is no such object (yet), with why on standard error."""
import sys

import pyatspi


def main():
    what, pid, role, name = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.get_process_id() != pid:
            continue
        found = pyatspi.findDescendant(
            application, lambda a: a is not None and a.getRoleName() == role and a.name == name)
        if found is None:
            sys.exit("process %d has no %s named %r" % (pid, role, name))
        if what == "press":
            found.queryAction().doAction(0)
        return
    sys.exit("no application of process %d on the accessibility bus" % pid)


main()
