#!/usr/bin/python3
"""The reader's window as a screen reader meets it, over AT-SPI (at-spi2-core's bus, pyatspi).

    atspi-client.py OPENED_FILE [reading]        (DISPLAY and the session bus as for the reader)
    atspi-client.py actions-heard      (what the status bar says after each action; see below)
    atspi-client.py status TEXT        (waits for the status bar to say TEXT..., and prints it)

Finds the application "pathwend" on the accessibility bus and checks its tree against a table:
names, roles, descriptions, the buttons' shortcuts, the links' actions, the book view's text and
caret. Then it presses keys through the X server (xdotool) and follows the focus events: Tab and
Shift+Tab go through the view, the buttons and every link in order; the Menu key and Shift+F10
open the context menu at the caret or below the focused control; Return on a focused link and a
link's action open it (the desktop's URL handler writes the address to OPENED_FILE); Alt+R reads,
the caret moves on and the window says it is reading. Prints what it saw; exits non-zero at the
first mismatch.

With "reading", it instead listens beside the reading as a screen reader would: with the focus on
Stop, Alt+R reads a whole paragraph with no selection or focus event at all and the focus stays on
Stop; the caret moves to each sentence's start as it is heard, and Stop leaves it on the sentence
it cut; after Stop and Read pressed together, the description says "Reading aloud, ..." before the
caret moves on, and Space on the focused Stop stops.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

TITLE = "Recitron for Tolliver's \"Pathwend\""
VIEW = "Pathwend, by Tolliver"
BUTTONS = [("Read", "Alt+R"), ("Stop", "Alt+S"), ("Set Bookmark", "Alt+B"),
           ("Go To Bookmark", "Alt+G"), ("Font Size +", "Alt+F"), ("Close", "Alt+C")]
LINKS = [
    ("Tolliver", "https://tolliver.example.net/"),
    ("\"Brindlewick\" Recitron", "https://recitron.example.org/brindlewick"),
    ("\"Quillaby\" Recitron", "https://recitron.example.org/quillaby"),
    ("\"Drumlow\" Recitron", "https://recitron.example.org/drumlow"),
    ("\"Cragmoor\" Recitron", "https://recitron.example.org/cragmoor"),
    ("\"Osterfell\" Recitron", "https://recitron.example.org/osterfell"),
    ("\"Fenmarrow\" Recitron", "https://recitron.example.org/fenmarrow"),
    ("Download my novels", "https://recitron.example.org/novels"),
    ("Check out my other software", "https://recitron.example.org/programs"),
    ("Email: tolliver@example.net", "mailto:tolliver@example.net"),
]
# Tab from Read, once round the window.
TAB_ORDER = ([("push button", n) for n, _ in BUTTONS[1:4]] + [("link", n) for n, _ in LINKS] +
             [("push button", n) for n, _ in BUTTONS[4:]] + [("text", VIEW), ("push button", "Read")])
WAIT = 20  # seconds any one event may take on a loaded machine

opened_file = sys.argv[1]
mode = sys.argv[2] if len(sys.argv) > 2 else "window"
focused = []  # (role, name) of each object that gained the focus, in order
shown_menus = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def pump_until(condition, seconds=WAIT):
    """Handles AT-SPI events until condition() holds or the time is up; returns its last value."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        result = condition()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(0.02)


def press(keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers"] + keys.split(), check=True)


def on_focus(event):
    if event.detail1 == 1:
        focused.append((event.source.getRoleName(), event.source.name))


def on_showing(event):
    if event.detail1 == 1 and event.source.getRoleName() in ("popup menu", "menu"):
        shown_menus.append(event.source)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "pathwend":
            return app
    return None


def focus_to(role, name):
    if not pump_until(lambda: focused and focused[-1] == (role, name)):
        fail(f"the focus went to {focused[-1:]} instead of {(role, name)}")


def extents(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def menu_items(menu):
    children = (menu.getChildAtIndex(i) for i in range(menu.childCount))
    return [child.name for child in children if child is not None]


def expect_menu(keys, x, y, what):
    """Presses keys; a context menu holding the voice items must show with its top left corner at
    x, y (the menu stays on the screen, so it may move left, never up)."""
    before = len(shown_menus)

    def showing():
        for menu in reversed(shown_menus[before:]):
            try:
                if menu.getState().contains(pyatspi.STATE_SHOWING) and "Faster" in menu_items(menu):
                    return menu
            except Exception:  # a menu gone by now
                pass
        return None

    press(keys)
    menu = pump_until(showing)
    if not menu:
        fail(f"{keys} showed no menu with the voice items {what}")
    items = menu_items(menu)
    box = extents(menu)
    print(f"{keys} {what}: menu at {box.x},{box.y} (expected {x},{y}); items {items}")
    if abs(box.y - y) > 3 or not box.x <= x <= box.x + box.width:
        fail(f"the menu of {keys} is at {box.x},{box.y}, not at {x},{y}")
    press("Escape")
    if not pump_until(lambda: not menu.getState().contains(pyatspi.STATE_SHOWING)):
        fail("Escape left the menu open")


def opened():
    try:
        with open(opened_file) as f:
            return [line.strip() for line in f]
    except FileNotFoundError:
        return []


# Events a screen reader speaks on by itself: none may come while the reader reads.
SPOKEN_EVENTS = ["object:text-selection-changed", "object:state-changed:focused",
                 "object:selection-changed", "focus:"]


def check_reading(app):
    """Reads beside a screen reader (mode "reading"); exits non-zero at the first mismatch."""
    nodes = list(walk(app))
    by_name = {(n.getRoleName(), n.name): n for n in nodes}
    frame = by_name[("frame", TITLE)]
    view = by_name[("text", VIEW)]
    stop = by_name[("push button", "Stop")]
    text = view.queryText()
    whole = text.getText(0, -1)
    spoken = []   # (event type, source role and name)
    carets = []   # (time, offset) of each caret move of the view
    described = []  # (time, description) of the window

    def on_spoken(event):
        try:
            spoken.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))
        except Exception:
            spoken.append((event.type, "?", "?", event.detail1))

    def on_caret(event):
        if event.source == view:
            carets.append((time.monotonic(), event.detail1))

    def on_description(event):
        if event.source == frame:
            described.append((time.monotonic(), frame.description))

    def focused_on_stop():
        return stop.getState().contains(pyatspi.STATE_FOCUSED)

    stop.queryComponent().grabFocus()
    if not pump_until(focused_on_stop):
        fail("Stop did not take the focus")
    for kind in SPOKEN_EVENTS:
        pyatspi.Registry.registerEventListener(on_spoken, kind)
    pyatspi.Registry.registerEventListener(on_caret, "object:text-caret-moved")
    pyatspi.Registry.registerEventListener(on_description, "object:property-change:accessible-description")
    pump_until(lambda: False, 0.5)  # what came before is not counted
    spoken.clear()

    def paragraph(offset):
        return whole.count("\n", 0, offset)

    start = text.caretOffset
    press("alt+r")
    if not pump_until(lambda: frame.description.startswith("Reading aloud, ")):
        fail(f"while reading the window's description is {frame.description!r}")
    print(f"reading from {start}: {frame.description!r}")
    # The paragraph after the one Read started in, heard from its start to its end.
    if not pump_until(lambda: carets and paragraph(carets[-1][1]) >= paragraph(start) + 2, 180):
        fail(f"the caret did not go through a paragraph: {carets}")
    offsets = [offset for _, offset in carets]
    print(f"caret moves while reading: {offsets}")
    if spoken:
        fail(f"a screen reader was told of {len(spoken)} selection or focus events: {spoken[:5]}")
    if not focused_on_stop():
        fail("reading took the focus from Stop")
    if offsets != sorted(set(offsets)):
        fail(f"the caret did not go forward sentence by sentence: {offsets}")
    for offset in offsets:
        before = whole[:offset].rstrip(" ")
        if before and before[-1] not in ".!?\n\"':;)":
            fail(f"the caret at {offset} is not at a sentence's start: {whole[offset - 20:offset + 20]!r}")

    # Stop and Read at once, as a sentence starts: the description says so at once, not when the
    # first sentence read after them is over.
    heard = len(carets)
    if not pump_until(lambda: len(carets) > heard, 60):
        fail("the caret did not move to the next sentence")
    pressed = time.monotonic()
    described.clear()
    moved = len(carets)
    press("alt+s alt+r")
    if not pump_until(lambda: any(d.startswith("Reading aloud, ") for _, d in described), 60):
        fail(f"after Stop then Read the description was {described}")
    reading_at = next(t for t, d in described if d.startswith("Reading aloud, "))
    if not pump_until(lambda: len(carets) > moved, 60):
        fail("the caret did not move after Stop then Read")
    moved_at = carets[moved][0]
    print(f"Stop then Read: 'Reading aloud' after {1000 * (reading_at - pressed):.0f} ms, the caret "
          f"moved on after {1000 * (moved_at - pressed):.0f} ms; descriptions {[d for _, d in described]}")
    # The first sentence read after the press lasts from it to the caret's move: the description
    # that follows the press, not the sentence's end, comes early in it.
    if reading_at - pressed > (moved_at - pressed) / 2:
        fail("after Stop then Read the window said it was reading only once the sentence was over")

    # Space on the focused Stop stops; the caret stays on the sentence that was cut.
    caret_heard = text.caretOffset
    press("space")
    if not pump_until(lambda: frame.description == "Not reading", 60):
        fail(f"Space on Stop left the description {frame.description!r}")
    pump_until(lambda: False, 0.5)
    after = text.caretOffset
    print(f"Space on Stop: stopped, the caret at {after} (heard from {caret_heard})")
    # At the start of the sentence cut, or of the next one when it had been heard to its end.
    between = whole[caret_heard:after].rstrip()
    if after < caret_heard or any(mark in between[:-1] for mark in (". ", "! ", "? ")):
        fail(f"after Stop the caret is at {after}, not on the sentence heard ({caret_heard})")
    if spoken:
        fail(f"a screen reader was told of selection or focus events: {spoken[:5]}")
    print("PASS")
    return 0

def actions_heard():
    """atspi-client.py actions-heard: each action's words arrive at the status bar as a change of
    its name; Return clicks a focused button; the context menu shows with its first item that
    can be chosen selected ("Copy" is off while nothing is selected)."""
    said = []  # the status bar's names, as their change events brought them

    def on_name(event):
        if event.source.getRoleName() == "status bar":
            said.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    if not pump_until(find_app, 60):
        fail("no application 'pathwend' on the accessibility bus")

    def heard(keys, check, what):
        before = len(said)
        press(keys)
        if not pump_until(lambda: any(check(s) for s in said[before:])):
            fail(f"{keys} ({what}): the status bar said {said[before:]}")
        print(f"{keys} ({what}): heard {said[before:][-1]!r}")

    heard("alt+b", lambda s: s.startswith("Bookmark set in "), "Set Bookmark")
    heard("ctrl+Next", lambda s: s == "Preface", "next chapter: the preface, after the title lines")
    heard("ctrl+Next", lambda s: s.startswith("Chapter I: "), "next chapter")
    heard("alt+Right", lambda s: len(s.split()) >= 3 and len(s) <= 61, "a sentence forward: its first words")
    heard("ctrl+Up", lambda s: s == "Speed 200 words per minute.", "faster")
    for _ in range(3):  # from Read to Go To Bookmark
        press("Tab")
    focus_to("push button", "Go To Bookmark")
    heard("Return", lambda s: s.startswith("At the bookmark, in "), "Return on Go To Bookmark")

    before = len(shown_menus)
    press("shift+F10")
    menu = pump_until(lambda: next((m for m in shown_menus[before:] if m.childCount > 0), None))
    if not menu:
        fail("shift+F10 showed no menu")
    items = [menu.getChildAtIndex(i) for i in range(menu.childCount)]
    first = next((i for i in items if i is not None and i.name and i.getState().contains(pyatspi.STATE_ENABLED)),
                 None)
    if first is None:
        fail("the menu has no item that can be chosen")
    states = pump_until(lambda: first.getState().contains(pyatspi.STATE_SELECTED) or
                        first.getState().contains(pyatspi.STATE_FOCUSED))
    if not states:
        fail(f"the menu's first item {first.name!r} is not selected")
    print(f"shift+F10: the menu shows with {first.name!r} selected")
    press("Escape")


if len(sys.argv) > 2 and sys.argv[1] == "status":
    # atspi-client.py status TEXT: waits for the status bar to say something that starts with TEXT
    # and prints it.
    app = pump_until(find_app, 60)
    if not app:
        fail("no application 'pathwend' on the accessibility bus")
    bar = lambda: next((n for n in walk(app) if n.getRoleName() == "status bar" and
                        (n.name or "").startswith(sys.argv[2])), None)
    found = pump_until(bar, 60)
    if not found:
        fail("the status bar said " + repr([n.name for n in walk(app) if n.getRoleName() == "status bar"]))
    print(found.name)
    sys.exit(0)

if len(sys.argv) > 1 and sys.argv[1] == "actions-heard":
    actions_heard()
    print("actions heard")
    sys.exit(0)

pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
app = pump_until(find_app, 60)
if not app:
    fail("no application 'pathwend' on the accessibility bus")
if mode == "reading":
    sys.exit(check_reading(app))

# The tree.
nodes = list(walk(app))
for node in nodes:
    print(f"  {node.getRoleName()!r} {node.name!r} {node.description!r}")
by_name = {(n.getRoleName(), n.name): n for n in nodes}
frame = by_name.get(("frame", TITLE))
if not frame:
    fail(f"no frame named {TITLE!r}")
if frame.description != "Not reading":
    fail(f"the window's description is {frame.description!r}")
panel = by_name.get(("panel", "Links"))
if not panel or panel.description != "You must be online for these links to work":
    fail("no panel of links with its hint")
view = by_name.get(("text", VIEW))
if not view:
    fail(f"no text object named {VIEW!r}")
text = view.queryText()
start = text.getText(0, 400)
print(f"view: {text.characterCount} characters, caret at {text.caretOffset}, begins {start[:60]!r}")
if text.characterCount < 100000 or "by Tolliver" not in start or text.caretOffset != 0:
    fail("the view's text or caret is not the book's")
if not view.getState().contains(pyatspi.STATE_FOCUSABLE):
    fail("the view cannot take the focus")
for name, keys in BUTTONS:
    button = by_name.get(("push button", name))
    if not button:
        fail(f"no push button {name!r}")
    action = button.queryAction()
    binding = action.getKeyBinding(0)
    print(f"button {name!r}: action {action.getName(0)!r}, keys {binding!r}")
    if keys not in binding.split(";"):
        fail(f"the button {name!r} has the shortcut {binding!r}, not {keys!r}")
for name, url in LINKS:
    link = by_name.get(("link", name))
    if not link:
        fail(f"no link {name!r}")
    if link.description != url:
        fail(f"the link {name!r} is described as {link.description!r}")
    action = link.queryAction()
    if action.nActions < 1 or action.getName(0).lower() not in ("press", "click", "jump"):
        fail(f"the link {name!r} has no action that opens it")

# Follow the focus round the window with Tab, and back with Shift+Tab.
focused.append(("push button", "Read"))  # where the window opens
for role, name in TAB_ORDER:
    press("Tab")
    focus_to(role, name)
print("Tab went round:", " > ".join(n for _, n in TAB_ORDER))
press("shift+Tab")
focus_to("text", VIEW)
press("shift+Tab")
focus_to("push button", "Close")
print("Shift+Tab went back to the view and Close")

# The context menu, at the caret in the view and below a button.
press("Tab")
focus_to("text", VIEW)
caret = text.getCharacterExtents(text.caretOffset, pyatspi.DESKTOP_COORDS)
print("caret at", tuple(caret), "view at", tuple(extents(view)), "window at", tuple(extents(frame)))
expect_menu("Menu", caret[0], caret[1] + caret[3], "in the view")
press("Tab")
focus_to("push button", "Read")
press("Tab")
focus_to("push button", "Stop")
stop = extents(by_name[("push button", "Stop")])
expect_menu("shift+F10", stop.x, stop.y + stop.height, "on Stop")

# Links: Return on the focused one, and the action of another.
for name in ("Set Bookmark", "Go To Bookmark"):
    press("Tab")
    focus_to("push button", name)
press("Tab")
focus_to("link", LINKS[0][0])
press("Return")
if not pump_until(lambda: LINKS[0][1] in opened()):
    fail(f"Return on the link opened {opened()}")
by_name[("link", LINKS[2][0])].queryAction().doAction(0)
if not pump_until(lambda: LINKS[2][1] in opened()):
    fail(f"the link's action opened {opened()}")
print("opened:", opened())

# Reading: the window says so, and the caret moves on with the reading.
press("alt+r")
if not pump_until(lambda: frame.description.startswith("Reading aloud, ")):
    fail(f"while reading the window's description is {frame.description!r}")
if not pump_until(lambda: text.caretOffset > 0):
    fail("the caret did not move while reading")
print(f"reading: caret at {text.caretOffset}")
press("alt+s")
if not pump_until(lambda: frame.description == "Not reading", 60):
    fail(f"after Stop the window's description is {frame.description!r}")

# The preface is a chapter: Ctrl+PageUp at Chapter I's heading goes to the preface's.
whole = text.getText(0, -1)
chapter_one, preface = whole.find("CHAPTER I"), whole.find("P R E F A C E")
text.setCaretOffset(chapter_one)
if not pump_until(lambda: text.caretOffset == chapter_one):
    fail(f"the caret did not go to Chapter I ({chapter_one}): it is at {text.caretOffset}")
press("ctrl+Prior")
if not pump_until(lambda: text.caretOffset == preface):
    fail(f"Ctrl+PageUp at Chapter I left the caret at {text.caretOffset}, not at the preface ({preface})")
print(f"Ctrl+PageUp: from Chapter I ({chapter_one}) to the preface ({preface})")
print("PASS")
