"""What a screen reader is told about the program, read over AT-SPI.

Runs the built program on the display and the private D-Bus session it is
given (xvfb-run and dbus-run-session, see CMakeLists.txt), with Qt's
accessibility on, and walks its windows as assistive technology does:
pressing buttons and typing through the accessibility interfaces alone.
"""
import os
import subprocess
import tempfile
import time

import pyatspi
import pytest

PROGRAM = os.environ["FLEETSCAN_DEMO_PROGRAM"]
FLEETSCAN = os.environ["FLEETSCAN_PROGRAM"]


def wait_for(find, what, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    raise AssertionError("no " + what + " within %d s" % seconds)


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(node, role, name=None):
    for child in descendants(node):
        if child.getRoleName() == role and (name is None or child.name == name):
            return child
    return None


def press(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def states(node):
    return node.getState()


@pytest.fixture(scope="module")
def app():
    folder = tempfile.mkdtemp(prefix="fleetscan-atspi-")
    os.chmod(folder, 0o700)
    subprocess.run([FLEETSCAN, "create", "DEMOFILE.DAT", "--records", "500", "--last", "LAST", "--quiet"],
                   cwd=folder, check=True)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=folder)
    program = subprocess.Popen([PROGRAM], cwd=folder, env=env)
    desktop = pyatspi.Registry.getDesktop(0)

    def ours():
        for i in range(desktop.childCount):
            candidate = desktop.getChildAtIndex(i)
            if candidate is not None and candidate.name == "fleetscan-demo":
                if find(candidate, "frame", "Fleetscan for Windows Demo") is not None:
                    return candidate
        return None

    yield wait_for(ours, "program on the accessibility bus")
    program.terminate()
    program.wait(timeout=10)


def frame(app):
    return find(app, "frame", "Fleetscan for Windows Demo")


def test_the_toolbar_is_a_named_toolbar(app):
    toolbar = find(frame(app), "tool bar")
    assert toolbar is not None
    assert toolbar.name == "Toolbar"


@pytest.mark.parametrize("name, description", [
    ("Create", "Create (new) Test File"),
    ("Fleetscan", "Do Speed Test"),
    ("Info", "Shows a short text about this demonstration"),
])
def test_the_toolbar_buttons_say_what_they_do(app, name, description):
    button = find(frame(app), "push button", name)
    assert button is not None
    assert button.description == description


def gauge_range(window):
    gauge = find(window, "progress bar")
    assert gauge is not None
    value = gauge.queryValue()
    return value.minimumValue, value.maximumValue, value.currentValue


def test_the_results_window_reads_right(app):
    press(find(frame(app), "push button", "Fleetscan"))
    parameters = wait_for(lambda: find(app, "dialog", "Search Parameters"), "parameters window")
    find(parameters, "text", "Record Contains").queryEditableText().setTextContents("E")
    press(find(parameters, "push button", "OK"))
    results = wait_for(lambda: find(app, "dialog", "Fleetscan"), "results window")
    count = wait_for(lambda: find(results, "text", "Records Found"), "found count")
    wait_for(lambda: count.queryText().getText(0, -1) == "9" or None, "nine records found")
    assert not states(count).contains(pyatspi.STATE_EDITABLE)
    with pytest.raises(NotImplementedError):
        count.queryEditableText()
    low, high, value = gauge_range(results)
    assert (low, high) == (0, 100)
    assert 0 < value <= 100
    # The fields the user types into stay editable.
    assert states(find(parameters, "text", "Record Contains")).contains(pyatspi.STATE_EDITABLE)
    press(find(results, "push button", "Exit"))
    wait_for(lambda: None if find(app, "dialog", "Fleetscan") else True, "results window gone")


def test_the_creator_gauge_reads_zero_to_a_hundred(app):
    press(find(frame(app), "push button", "Create"))
    creator = wait_for(lambda: find(app, "dialog", "Creating DemoFile"), "creator window")
    low, high, value = gauge_range(creator)
    assert (low, high, value) == (0, 100, 0)
    press(find(creator, "push button", "Exit"))
