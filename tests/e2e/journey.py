#!/usr/bin/env python3
"""The whole program as a person uses it: the real Quorvault binary, started
from a fresh trial drive under its own Xvfb, driven with xdotool (mouse and
keyboard) and xclip (a second program on the clipboard), with a screenshot
after each step.

    tests/e2e/journey.py [--build DIR] [--shots DIR] [--lang en|zh-Hans]

The program writes where its widgets are to a probe file
(QUORVAULT_WIDGET_PROBE); the driver reads it to know where to click, when a
page has come and when the screen is still, and clicks and types only with
real X input. Every launch of the program starts in English; with --lang
zh-Hans the driver chooses Chinese on the sign-in page, as a person would,
and expects the program's Chinese texts from then on.

Exit status 0 when every step passed.
"""
import argparse
import filecmp
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

PASSWORD = "FirstPass1"
NEW_PASSWORD = "SecondPass2"


class StepFailed(Exception):
    pass


def load_texts(lang):
    """The program's texts of one language by key (its Localizable.strings)."""
    path = os.path.join(REPO, "src", "Resources", lang + ".lproj", "Localizable.strings")
    texts = {}
    with open(path, encoding="utf-8") as f:
        for key, value in re.findall(r'^"([^"]+)"\s*=\s*"((?:[^"\\]|\\.)*)";', f.read(), re.M):
            texts[key] = re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), value)
    return texts


class Journey:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.shots = os.path.abspath(args.shots)
        shutil.rmtree(self.shots, ignore_errors=True)
        os.makedirs(self.shots)
        self.tmp = tempfile.mkdtemp(prefix="quorvault-e2e-")
        self.drive = os.path.join(self.tmp, "drive")
        self.home = os.path.join(self.tmp, "home")
        self.probe_file = os.path.join(self.tmp, "probe.json")
        self.opener_dir = os.path.join(self.tmp, "bin")
        self.opened = os.path.join(self.tmp, "opened")
        for d in (self.drive, self.home, os.path.join(self.home, "Desktop"),
                  os.path.join(self.home, "Documents"), os.path.join(self.home, "Downloads"),
                  self.opener_dir, self.opened):
            os.makedirs(d, exist_ok=True)
        self.write_opener()
        self.xvfb = None
        self.app = None
        self.shot_no = 0
        self.log = open(os.path.join(self.shots, "program.log"), "w")
        self.trace = open(os.path.join(self.shots, "journey.log"), "w")
        self.started = time.time()
        self.english = load_texts("en")
        # Every launch starts in English; the sign-in page switches to the
        # run's language, and the program speaks it until it ends.
        self.texts = self.english

    def t(self, key):
        return self.texts[key]

    # ---- machinery ----

    def start_x(self):
        # Xvfb picks a free display itself and writes its number on a pipe once
        # it accepts clients: it claims the number by binding the socket, so two
        # runs started together can never share one (checking for a free number
        # first and then starting a server on it can).
        read_end, write_end = os.pipe()
        errors = open(os.path.join(self.shots, "xvfb.log"), "w")
        try:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24",
                                     "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=errors, pass_fds=(write_end,))
        finally:
            os.close(write_end)
            errors.close()
        self.xvfb = xvfb
        number = b""
        end = time.time() + 20
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                left = end - time.time()
                if left <= 0 or not select.select([pipe], [], [], left)[0]:
                    raise StepFailed("Xvfb named no display in 20 s (see xvfb.log)")
                chunk = pipe.read(16)
                if not chunk:
                    raise StepFailed("Xvfb exited before naming a display (see xvfb.log)")
                number += chunk
        self.display = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.display
        self.note("display " + self.display)

    def write_opener(self):
        # The desktop's opener (xdg-open) as a stand-in that keeps a copy of
        # each file it is given, so opening a file checks what the program
        # hands over whether or not the machine has a program for it.
        path = os.path.join(self.opener_dir, "xdg-open")
        with open(path, "w") as f:
            f.write("""#!%s
import os, shutil, sys, urllib.parse
target = sys.argv[-1]
if target.startswith("file:"):
    target = urllib.parse.unquote(urllib.parse.urlparse(target).path)
kept = os.path.join(%r, os.path.basename(target))
shutil.copyfile(target, kept + ".part")
os.rename(kept + ".part", kept)
""" % (sys.executable, self.opened))
        os.chmod(path, 0o755)

    def start_app(self):
        env = dict(os.environ)
        env.update({
            "PATH": self.opener_dir + os.pathsep + os.environ.get("PATH", os.defpath),
            "QUORVAULT_TRIAL_VOLUMES": self.drive,
            "HOME": self.home,
            "QUORVAULT_WIDGET_PROBE": self.probe_file,
            "DISPLAY": self.display,
            "LANG": "zh_CN.UTF-8" if self.args.lang == "zh-Hans" else "en_US.UTF-8",
            "LANGUAGE": "zh_CN" if self.args.lang == "zh-Hans" else "en_US",
            "LC_ALL": "zh_CN.UTF-8" if self.args.lang == "zh-Hans" else "en_US.UTF-8",
        })
        env.pop("QT_QPA_PLATFORM", None)
        if os.path.exists(self.probe_file):
            os.remove(self.probe_file)
        self.app = subprocess.Popen(["sh", os.path.join(self.drive, "Quorvault.sh")], env=env,
                                    stdout=self.log, stderr=self.log, start_new_session=True)

    def app_running(self):
        return self.app is not None and self.app.poll() is None

    def wait_app_exit(self, timeout=15):
        try:
            self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise StepFailed("the program is still running")

    def widgets(self):
        try:
            with open(self.probe_file) as f:
                return json.load(f)
        except (OSError, ValueError):
            return []

    def query(self, name=None, cls=None, text=None, window=None):
        out = []
        for w in self.widgets():
            if name is not None and w["name"] != name:
                continue
            if cls is not None and w["cls"] != cls:
                continue
            if text is not None and text not in w["text"]:
                continue
            if window is not None and window not in w["window"]:
                continue
            if w["w"] <= 0 or w["h"] <= 0:
                continue
            out.append(w)
        return out

    def find(self, timeout=10, what=None, **kw):
        end = time.time() + timeout
        while time.time() < end:
            found = self.query(**kw)
            if found:
                return found[-1]
            if self.app is not None and not self.app_running():
                raise StepFailed("the program ended while waiting for %s" % (what or kw))
            time.sleep(0.1)
        self.note("not on screen: %s" % (what or kw))
        raise StepFailed("not on screen: %s" % (what or kw))

    def gone(self, timeout=10, what=None, **kw):
        end = time.time() + timeout
        while time.time() < end:
            if not self.query(**kw):
                return
            time.sleep(0.1)
        self.note("still on screen: %s" % (what or kw))
        raise StepFailed("still on screen: %s" % (what or kw))

    def xdo(self, *args):
        started = time.time()
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True)
        if time.time() - started > 1:
            self.note("xdotool %s took %.1f s" % (" ".join(str(a) for a in args), time.time() - started))

    def note(self, text):
        """A line of the driver's own log (journey.log next to the screenshots)."""
        self.trace.write("%7.2f %s\n" % (time.time() - self.started, text))
        self.trace.flush()

    def move_to(self, x, y):
        # A synchronous move to where the pointer already is waits in vain
        # for a motion event.
        at = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True).stdout
        if "X=%d\n" % x in at and "Y=%d\n" % y in at:
            return
        self.xdo("mousemove", "--sync", x, y)

    def click(self, w, button=1, double=False, dx=None, dy=None):
        # A dialog fading out still covers its controller and takes the click.
        self.still(timeout=3, writes=1, spinners=False)
        x = w["x"] + (w["w"] // 2 if dx is None else dx)
        y = w["y"] + (w["h"] // 2 if dy is None else dy)
        self.note("%s %s %r at %d,%d" % ("double-click" if double else "click", w["cls"], w["name"] or w["text"], x, y))
        self.move_to(x, y)
        time.sleep(0.05)
        if double:
            self.xdo("click", "--repeat", 2, "--delay", 80, button)
        else:
            self.xdo("click", button)
        time.sleep(0.25)  # drawn buttons act 0.1 s after mouse-up

    def click_until(self, click_kw, until_kw, double=False, tries=4):
        """Clicks until what the click should show is there (a dialog fading
        out may still take the first click)."""
        for _ in range(tries):
            self.click(self.find(**click_kw), double=double)
            try:
                return self.find(timeout=2.5, **until_kw)
            except StepFailed:
                pass
        return self.find(timeout=1, **until_kw)

    def drag(self, source, target):
        self.still(timeout=3, writes=1, spinners=False)
        sx, sy = source["x"] + 20, source["y"] + source["h"] // 2
        tx, ty = target["x"] + target["w"] // 2, target["y"] + target["h"] // 2
        self.note("drag %r from %d,%d to %d,%d" % (source["text"] or source["name"], sx, sy, tx, ty))
        self.move_to(sx, sy)
        self.xdo("mousedown", 1)
        for k in range(1, 21):
            self.move_to(sx + (tx - sx) * k // 20, sy + (ty - sy) * k // 20)
            time.sleep(0.03)
        time.sleep(0.3)
        self.xdo("mouseup", 1)
        time.sleep(0.3)

    def press(self, **kw):
        self.click(self.find(**kw))

    def type_into(self, w, text):
        self.click(w)
        self.xdo("key", "ctrl+a")
        self.xdo("type", "--delay", 15, text)

    def key(self, *keys):
        self.note("key " + " ".join(keys))
        self.xdo("key", "--delay", 60, *keys)

    def menu(self, item_id):
        """Clicks the menu-bar menu holding the item, then the item."""
        item_menus = {
            "addFile": "mainItemSubOne", "lock": "mainItemSubOne", "createDir": "mainItemSubOne",
            "copy": "mainItemSubTwo", "cut": "mainItemSubTwo", "paste": "mainItemSubTwo",
            "delete": "mainItemSubTwo", "rename": "mainItemSubTwo", "selecteAll": "mainItemSubTwo",
            "changePW": "mainItemSubFour", "backupData": "mainItemSubFour", "restoreData": "mainItemSubFour",
            "format": "mainItemSubFour", "location": "mainItemSubFour", "timeout": "mainItemSubFour",
        }
        top = item_menus.get(item_id)
        if top is None:
            raise StepFailed("no menu known for " + item_id)
        bar_items = self.query(cls="QAction", name=top)
        if not bar_items:
            raise StepFailed("menu %s not in the menu bar" % top)
        self.click(bar_items[0])
        entry = self.find(cls="QAction", name=item_id, what="menu item " + item_id)
        if not entry["enabled"]:
            raise StepFailed("menu item %s is off" % item_id)
        self.click(entry)

    def still(self, timeout=5, writes=2, spinners=True):
        """Waits until the probe shows no fade or move under way (nor a
        spinner turning, with spinners) in `writes` probe writes in a row made
        from now on."""
        marks = ("animating", "spinning") if spinners else ("animating",)
        end = time.time() + timeout
        since = time.time_ns()
        quiet, last = 0, None
        while time.time() < end and quiet < writes:
            try:
                stamp = os.stat(self.probe_file).st_mtime_ns
            except OSError:
                stamp = None
            if stamp is not None and stamp != last and stamp > since:
                last = stamp
                quiet = quiet + 1 if not any(w.get(m) for w in self.widgets() for m in marks) else 0
            time.sleep(0.03)

    def shot(self, label):
        self.still()
        time.sleep(0.1)  # the last frame reaching the X server
        self.shot_no += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.shot_no, label))
        self.note("screenshot " + os.path.basename(path))
        subprocess.run(["import", "-window", "root", path], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def reminder_ok(self, what, timeout=20):
        """Waits for a message dialog, screenshots it and presses its OK."""
        ok = self.find(timeout=timeout, name="sureBtn", window="", what=what)
        return ok

    # ---- the vault area: what it lists, and getting about in it ----

    def vault_names(self):
        table = self.query(name="folderSubFileTable")
        left = table[0]["x"] - 100 if table else 560
        return [w["text"] for w in self.query(cls="row") if w["x"] < left]

    def vault_row(self, text, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            table = self.query(name="folderSubFileTable")
            left = table[0]["x"] - 100 if table else 560
            rows = [w for w in self.query(cls="row", text=text) if w["x"] < left and w["text"] == text]
            if rows:
                return rows[-1]
            time.sleep(0.1)
        raise StepFailed("not in the vault area: %s (shown: %s)" % (text, self.vault_names()))

    def wait_vault(self, present=(), absent=(), what="the vault folder", timeout=10):
        end = time.time() + timeout
        while True:
            names = self.vault_names()
            if all(n in names for n in present) and not any(n in names for n in absent):
                return names
            if time.time() > end:
                raise StepFailed("%s shows %s, wanted %s and not %s" % (what, names, list(present), list(absent)))
            time.sleep(0.1)

    def dock_on(self, index):
        return self.find(name="dockButton%d" % index)["enabled"]

    def dock(self, index):
        """Clicks a dock button once it is on (0 back ... 2 root, 4 new folder, 5 copy, 6 cut, 7 paste)."""
        end = time.time() + 10
        while not self.dock_on(index):
            if time.time() > end:
                raise StepFailed("dock button %d is off" % index)
            time.sleep(0.1)
        self.click(self.find(name="dockButton%d" % index))

    def open_folder(self, name):
        for _ in range(4):
            self.click(self.vault_row(name), double=True)
            end = time.time() + 3
            while time.time() < end:
                if name not in self.vault_names():
                    return
                time.sleep(0.1)
        raise StepFailed("the vault folder %s did not open" % name)

    def go_to(self, *path):
        """The vault area at the top level, then down the folders of path."""
        if self.vault_names() != [self.t("String_55")]:
            self.dock(2)
        self.wait_vault([self.t("String_55")], what="the top level")
        for name in path:
            self.open_folder(name)

    def select(self, names):
        for k, name in enumerate(names):
            row = self.vault_row(name)
            if k == 0:
                self.click(row)
            else:
                self.xdo("keydown", "ctrl")
                self.click(row)
                self.xdo("keyup", "ctrl")
        end = time.time() + 5
        while sorted(w["text"] for w in self.query(cls="row", name="") if w.get("selected")) != sorted(names):
            if time.time() > end:
                raise StepFailed("could not select %s" % names)
            time.sleep(0.1)

    def reminder(self, key, shot=None, timeout=30):
        """Waits for the message dialog saying key, screenshots it when asked, presses its OK."""
        text = self.t(key)
        end = time.time() + timeout
        while True:
            labels = [w for w in self.query(name="titleLabView") if text in w["text"]]
            if labels:
                break
            if time.time() > end:
                raise StepFailed("no message %r; on screen: %s" % (text, [w["text"] for w in self.query(name="titleLabView")]))
            time.sleep(0.1)
        if shot:
            self.shot(shot)
        label = labels[-1]
        for _ in range(4):
            oks = [w for w in self.query(name="sureBtn") if w["y"] > label["y"] and abs(w["x"] + w["w"] // 2 - label["x"] - label["w"] // 2) < 200]
            if oks:
                self.click(oks[-1])
            try:
                self.gone(timeout=3, name="titleLabView", text=text, what="the message " + text)
                return
            except StepFailed:
                pass
        self.gone(timeout=1, name="titleLabView", text=text, what="the message " + text)

    def stop(self):
        if self.app_running():
            os.killpg(self.app.pid, signal.SIGTERM)
            try:
                self.app.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.app.pid, signal.SIGKILL)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def steps(j):
    """The journey, in order: (name, function)."""
    files_src = os.path.join(j.home, "Documents", "Photos")
    out_dir = os.path.join(j.home, "Desktop")
    vault_row, wait_vault = j.vault_row, j.wait_vault
    dock, go_to, select, reminder = j.dock, j.go_to, j.select, j.reminder

    def first_start():
        subprocess.run([os.path.join(REPO, "scripts", "install-to-drive"), j.drive], check=True,
                       env=dict(os.environ, QUORVAULT_PROGRAM=os.path.join(j.build, "src", "App", "Quorvault")),
                       stdout=subprocess.DEVNULL)
        j.start_app()
        j.find(timeout=20, name="acceptBox", what="the agreement page")

    def agreement():
        nxt = j.find(name="nextBtn")
        j.press(name="acceptBox")
        j.click(nxt)
        j.find(timeout=10, name="secuTextFieldOne", what="the account form")

    def create_account():
        j.type_into(j.find(name="secuTextFieldOne"), PASSWORD)
        j.type_into(j.find(name="secuTextFieldTwo"), PASSWORD)
        j.type_into(j.find(name="helpGetPWTipTextField"), "first")
        j.shot("account-form-filled")
        j.press(name="sureBtn", window="")
        j.find(timeout=15, name="secureTextField", what="the sign-in page")

    def speaks(texts, keys):
        """What on screen is not in the language of texts: (widget name, key) pairs."""
        wrong = []
        for name, key in keys:
            shown = [w["text"] for w in j.query(name=name)]
            if texts[key] not in shown:
                wrong.append("%s shows %s, not %r" % (name, shown, texts[key]))
        return wrong

    menu_keys = [("mainItemSubOne", "String_5"), ("mainItemSubTwo", "String_12"), ("mainItemSubThree", "String_20"),
                 ("mainItemSubFour", "String_25"), ("mainItemSubFive", "String_31")]
    sign_in_keys = [("sureBtn", "String_1"), ("forgetBtn", "String_3")] + menu_keys

    def wait_speaks(texts, keys, what, timeout=10):
        end = time.time() + timeout
        while speaks(texts, keys):
            if time.time() > end:
                raise StepFailed("%s not in the language expected: %s" % (what, "; ".join(speaks(texts, keys))))
            time.sleep(0.1)

    def choose_language():
        j.find(timeout=15, name="secureTextField", what="the sign-in page")
        wait_speaks(j.english, sign_in_keys, "the sign-in page of a new launch")
        if j.args.lang == "en":
            return
        listing = j.find(name="choseLanguageView", what="the language list")
        choice = None
        for _ in range(4):
            j.click(listing, dx=listing["w"] - 14)
            try:
                choice = j.find(timeout=3, cls="row", name="tableView", text="简体中文版", what="the language choices")
                break
            except StepFailed:
                pass
        if choice is None:
            raise StepFailed("the language list did not open")
        j.shot("language-choices")
        j.click(choice)
        j.texts = load_texts(j.args.lang)
        wait_speaks(j.texts, sign_in_keys, "the sign-in page after the choice")
        if j.find(name="choseLanguageView")["text"] != "简体中文版":
            raise StepFailed("the language list does not show the choice")

    def sign_in(password=PASSWORD):
        # The page keeps the language chosen until the program ends.
        wait_speaks(j.texts, sign_in_keys, "the sign-in page", timeout=15)
        # After a lock the page checks the drive first and takes no attempt meanwhile.
        for _ in range(3):
            j.type_into(j.find(timeout=15, name="secureTextField"), password)
            j.press(name="sureBtn", window="")
            try:
                j.find(timeout=6, name="QVMainViewController", what="the main view")
                break
            except StepFailed:
                j.key("Escape")
        j.find(timeout=5, name="QVMainViewController", what="the main view")
        time.sleep(0.5)

    def add_folder():
        os.makedirs(files_src, exist_ok=True)
        for i in range(5):
            with open(os.path.join(files_src, "photo%d.bin" % i), "wb") as f:
                f.write(os.urandom(50_000 + i * 7919))
        with open(os.path.join(files_src, "notes.txt"), "w") as f:
            f.write("the notes of the trip\n" * 200)
        j.click(j.find(cls="row", text="Documents", what="Documents in the computer tree"))
        photos = j.find(cls="row", text="Photos", name="folderSubFileTable", what="Photos in the computer table")
        j.drag(photos, vault_row(j.t("String_55")))
        j.find(timeout=30, name="sureBtn", what="the result of the encode")
        j.shot("encode-result")
        j.press(name="sureBtn")

    def open_vault_folder(name, expect):
        for _ in range(4):
            j.click(vault_row(name), double=True)
            try:
                return vault_row(expect, timeout=3)
            except StepFailed:
                pass
        return vault_row(expect, timeout=1)

    def browse():
        open_vault_folder(j.t("String_55"), "Photos")
        open_vault_folder("Photos", "notes.txt")
        for name in ["notes.txt"] + ["photo%d.bin" % i for i in range(5)]:
            vault_row(name)

    def search():
        field = [w for w in j.query(cls="QLineEdit") if w["y"] < 120][-1]
        j.type_into(field, "notes")
        j.key("Return")
        wait_vault(["notes.txt"], absent=["photo0.bin"], what="the search result")
        j.shot("search-result")
        # The field's clear button ends the search.
        view = j.find(name="searchView")
        clear = [w for w in j.query(cls="QVHoverImgBtn")
                 if w["x"] > view["x"] + view["w"] // 2 and view["y"] <= w["y"] <= view["y"] + view["h"]]
        if not clear:
            raise StepFailed("no clear button in the search field")
        j.click(clear[-1])
        wait_vault(["notes.txt", "photo0.bin"], what="the folder after the search")

    def open_file():
        j.click(vault_row("notes.txt"), double=True)
        opened = os.path.join(j.opened, "notes.txt")
        end = time.time() + 15
        while time.time() < end and not os.path.exists(opened):
            time.sleep(0.2)
        if not os.path.exists(opened):
            raise StepFailed("notes.txt was not handed to the opener")
        if not filecmp.cmp(opened, os.path.join(files_src, "notes.txt"), shallow=False):
            raise StepFailed("the opened notes.txt differs from the original")
        if not j.app_running():
            raise StepFailed("the program ended")

    def decode_out(row, label):
        """Drags a vault row onto the Desktop of the computer area and waits for the decode's result."""
        j.click_until(dict(cls="row", text="Desktop", name="computerFileTreeTable"),
                      dict(cls="QTableView", name="folderSubFileTable"))
        time.sleep(1.0)
        table = j.find(name="folderSubFileTable")
        for _ in range(3):
            j.drag(row, dict(table, h=table["h"] // 2))
            try:  # the decode's progress or its result
                j.find(timeout=8, name="sureBtn", what="the decode under way")
                break
            except StepFailed:
                if j.query(cls="QVProgressAlertView"):
                    break
                row = vault_row(row["text"])
        j.find(timeout=30, name="sureBtn", what="the result of the decode")
        j.shot(label)
        j.press(name="sureBtn")

    def copy_out():
        out = os.path.join(out_dir, "photo3.bin")
        decode_out(vault_row("photo3.bin"), "decode-result")
        end = time.time() + 10
        while time.time() < end and not os.path.exists(out):
            time.sleep(0.2)
        if not os.path.exists(out):
            raise StepFailed("photo3.bin did not reach the Desktop")
        if not filecmp.cmp(out, os.path.join(files_src, "photo3.bin"), shallow=False):
            raise StepFailed("the decoded photo3.bin differs from the original")

    def vault_table():
        tables = [w for w in j.query(cls="QTableView") if w["x"] < 300]
        if not tables:
            raise StepFailed("no vault page on screen")
        t = tables[-1]
        return dict(t, y=t["y"] + t["h"] - 60, h=40)

    def conflict():
        # A file of the same name into the same vault folder: "keep both" answers it.
        j.click_until(dict(cls="row", text="Documents", name="computerFileTreeTable"),
                      dict(cls="row", text="Photos", name="folderSubFileTable"))
        notes = j.click_until(dict(cls="row", text="Photos", name="folderSubFileTable"),
                              dict(cls="row", text="notes.txt", name="folderSubFileTable"), double=True)
        j.drag(notes, vault_table())
        j.find(timeout=30, name="checkBoxBtn", what="the conflict prompt")
        time.sleep(0.3)
        j.shot("conflict-prompt")
        j.press(name="sureBtn")
        j.find(timeout=30, name="sureBtn", what="the result after keep both")
        j.shot("conflict-result")
        j.press(name="sureBtn")
        end = time.time() + 10
        while time.time() < end:
            names = [w["text"] for w in j.query(cls="row") if w["x"] < 300 and w["text"].startswith("notes")]
            if len(names) >= 2:
                return
            time.sleep(0.2)
        raise StepFailed("keep both left one notes file: %s" % names)

    def keep_both(name, shot):
        """Answers the name-conflict prompt about name with its keep-both button."""
        j.find(timeout=30, name="checkBoxBtn", what="the conflict prompt")
        said = j.find(name="reminderTextView")["text"]
        if not said.startswith(name) or j.t("String_69") not in said:
            raise StepFailed("the conflict prompt says %r" % said)
        j.shot(shot)
        j.click([w for w in j.query(name="sureBtn") if w["text"] == j.t("String_67")][-1])
        j.gone(timeout=10, name="checkBoxBtn", what="the conflict prompt")

    def copy_move_inside():
        drive = j.t("String_55")
        # A second vault folder, by the dock's new-folder button.
        go_to(drive)
        dock(4)
        j.type_into(j.find(name="inputLable", what="the new-folder name field"), "Album")
        j.press(name="sureBtn")
        reminder("String_80")
        wait_vault(["Album", "Photos"], what="the vault root")
        # Copy with the Edit menu, paste with the dock.
        go_to(drive, "Photos")
        select(["photo1.bin"])
        j.menu("copy")
        go_to(drive, "Album")
        dock(7)
        reminder("String_65")
        wait_vault(["photo1.bin"], what="Album after the copy")
        # A copied clipboard pastes again; now the name is taken.
        dock(7)
        keep_both("photo1.bin", "copy-conflict-prompt")
        reminder("String_65", shot="copy-conflict-result")
        names = wait_vault(["photo1.bin"], what="Album after keep both")
        if len([n for n in names if n.startswith("photo1")]) != 2:
            raise StepFailed("keep both left Album with %s" % names)
        # Move two with the keyboard's cut and paste, one of them into a taken name.
        go_to(drive, "Photos")
        select(["photo1.bin", "photo2.bin"])
        j.key("ctrl+x")
        go_to(drive, "Album")
        j.key("ctrl+v")
        keep_both("photo1.bin", "move-conflict-prompt")
        reminder("String_65")
        names = wait_vault(["photo1.bin", "photo2.bin"], what="Album after the move")
        if len([n for n in names if n.startswith("photo1")]) != 3:
            raise StepFailed("the move with keep both left Album with %s" % names)
        go_to(drive, "Photos")
        wait_vault(["photo0.bin", "photo3.bin"], absent=["photo1.bin", "photo2.bin"], what="Photos after the move")
        if [w for w in j.query(name="dockButton7") if w["enabled"]]:
            raise StepFailed("paste is still on after a cut was pasted")

    def copies_out():
        go_to(j.t("String_55"))
        album = os.path.join(out_dir, "Album")
        decode_out(vault_row("Album"), "decode-album-result")
        names = sorted(os.listdir(album)) if os.path.isdir(album) else []
        if len(names) != 4 or len([n for n in names if n.startswith("photo1")]) != 3 or "photo2.bin" not in names:
            raise StepFailed("the decoded Album holds %s" % names)
        for name in names:
            original = os.path.join(files_src, "photo1.bin" if name.startswith("photo1") else "photo2.bin")
            if not filecmp.cmp(os.path.join(album, name), original, shallow=False):
                raise StepFailed("the decoded %s differs from its original" % name)

    def clipboard(target):
        done = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", target],
                              capture_output=True, timeout=60)
        if done.returncode != 0:
            raise StepFailed("xclip could not read %s: %s" % (target, done.stderr.decode().strip()))
        return done.stdout.decode()

    def paste_out():
        names = ["notes.txt", "photo0.bin", "photo3.bin"]
        go_to(j.t("String_55"), "Photos")
        select(names)
        j.menu("copy")
        targets = clipboard("TARGETS").split()
        for needed in ("text/uri-list", "x-special/gnome-copied-files"):
            if needed not in targets:
                raise StepFailed("the clipboard offers %s, not %s" % (targets, needed))
        urls = [line.strip() for line in clipboard("text/uri-list").splitlines()
                if line.strip() and not line.startswith("#")]
        paths = [urllib.parse.unquote(urllib.parse.urlparse(url).path) for url in urls]
        if sorted(os.path.basename(p) for p in paths) != sorted(names):
            raise StepFailed("the clipboard lists %s" % urls)
        for path in paths:
            if not filecmp.cmp(path, os.path.join(files_src, os.path.basename(path)), shallow=False):
                raise StepFailed("%s from the clipboard differs from its original" % path)
        copied = [line.strip() for line in clipboard("x-special/gnome-copied-files").splitlines() if line.strip()]
        if not copied or copied[0] != "copy" or sorted(copied[1:]) != sorted(urls):
            raise StepFailed("the copied-files list reads %s" % copied)
        reminder("String_177", shot="clipboard-copy-complete")

    def backup():
        before = set(os.listdir(os.path.join(j.home, "Documents")))
        j.menu("backupData")
        j.find(timeout=60, name="sureBtn", what="the result of the backup")
        j.shot("backup-result")
        j.press(name="sureBtn")
        if set(os.listdir(os.path.join(j.home, "Documents"))) == before:
            raise StepFailed("no backup folder in Documents")

    def change_password():
        j.menu("changePW")
        j.type_into(j.find(name="currentPWTextField", what="the change-password window"), PASSWORD)
        j.type_into(j.find(name="thisPWTextField"), NEW_PASSWORD)
        j.type_into(j.find(name="thisPWAgainTextField"), NEW_PASSWORD)
        j.type_into(j.find(name="pwTipStringLab"), "second")
        j.shot("change-password-filled")
        form_ok = j.query(name="sureBtn")[-1]
        j.click(form_ok)
        end = time.time() + 20
        reminder = None
        while time.time() < end and reminder is None:
            others = [w for w in j.query(name="sureBtn") if (w["x"], w["y"]) != (form_ok["x"], form_ok["y"])]
            reminder = others[-1] if others else None
            time.sleep(0.1)
        if reminder is None:
            raise StepFailed("no message after the change")
        time.sleep(0.3)
        j.shot("password-changed")
        for _ in range(4):
            j.click(reminder)
            try:
                j.find(timeout=4, name="secureTextField", what="the sign-in page after the lock")
                break
            except StepFailed:
                pass
        j.find(timeout=10, name="secureTextField", what="the sign-in page after the lock")

    def sign_in_new():
        sign_in(NEW_PASSWORD)

    def lock_and_sign_in():
        j.press(name="lockBtn")
        j.find(timeout=20, name="secureTextField", what="the sign-in page after the lock")
        j.shot("locked")
        sign_in(NEW_PASSWORD)

    def restore():
        j.menu("restoreData")
        before = {(w["x"], w["y"]) for w in j.query(cls="row")}
        chooser = j.find(name="selectedRsumeDesBtn")
        j.click(chooser, dx=chooser["w"] - 14)
        end = time.time() + 10
        choices = []
        while time.time() < end and not choices:
            choices = [w for w in j.query(cls="row") if (w["x"], w["y"]) not in before]
            time.sleep(0.1)
        if not choices:
            raise StepFailed("the source list did not open")
        j.shot("restore-sources")
        j.click(choices[0])  # Documents, where the backup went
        j.press(name="pageOneNextBtn")
        row = j.find(cls="row", name="pageTwoTableView", what="a backup row")
        j.click(row)
        j.press(name="pageTwoNextBtn")
        j.press(name="pageThreeRsumeBtn")
        j.find(timeout=60, name="pageFiveSureBtn", what="the restore result")
        j.shot("restore-result")
        j.press(name="pageFiveSureBtn")
        j.find(timeout=20, name="secureTextField", what="the sign-in page after the restore")
        sign_in(PASSWORD)
        open_vault_folder(j.t("String_55"), "Photos")

    def format_vault():
        j.menu("format")
        j.press(name="sureBtn", what="the format question") if False else j.press(name="sureBtn")
        j.find(timeout=30, name="sureBtn", what="the format result")
        time.sleep(0.3)
        j.shot("format-result")
        j.press(name="sureBtn")
        j.wait_app_exit()
        if os.path.exists(os.path.join(j.drive, ".Quorvault")):
            raise StepFailed("the vault folder is still on the drive")

    def start_again():
        j.start_app()
        j.find(timeout=20, name="acceptBox", what="the agreement on a drive without a vault")
        # A new launch speaks English again, whatever the last one chose.
        j.texts = j.english
        wait_speaks(j.english, [("acceptLab", "String_169"), ("titleLab", "String_161")],
                    "the agreement page of a new launch")

    def drive_goes_away():
        os.rename(j.drive, j.drive + "-gone")
        j.wait_app_exit(20)

    return [
        ("first start", first_start),
        ("agreement", agreement),
        ("create account", create_account),
        ("language on the sign-in page", choose_language),
        ("sign in", sign_in),
        ("add a folder of files", add_folder),
        ("browse", browse),
        ("search", search),
        ("open a file", open_file),
        ("copy out and compare", copy_out),
        ("add again, conflict answered", conflict),
        ("copy and move inside the vault", copy_move_inside),
        ("copy the copies out and compare", copies_out),
        ("paste out through the X clipboard", paste_out),
        ("backup", backup),
        ("change password", change_password),
        ("sign in with the new password", sign_in_new),
        ("lock and sign in again", lock_and_sign_in),
        ("restore the backup", restore),
        ("format", format_vault),
        ("start again", start_again),
        ("drive goes away", drive_goes_away),
    ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--shots", default=os.path.join(tempfile.gettempdir(), "quorvault-journey"))
    parser.add_argument("--lang", default="en", choices=["en", "zh-Hans"])
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xclip", "import"):
        if shutil.which(tool) is None:
            print("journey: %s is missing (scripts/setup installs it)" % tool)
            return 1
    j = Journey(args)
    results = []
    failed = False
    try:
        j.start_x()
        blocked = None
        for name, fn in steps(j):
            label = name.replace(" ", "-")
            j.note("step " + name)
            if blocked:
                results.append((name, "skipped", "after " + blocked))
                continue
            started = time.time()
            try:
                fn()
                j.shot(label)
                results.append((name, "pass", "%.1f s" % (time.time() - started)))
            except Exception as e:  # noqa: BLE001 - every failure is reported as a step result
                j.shot(label + "-FAILED")
                msg = str(e) if isinstance(e, StepFailed) else traceback.format_exc(limit=2)
                failed = True
                blocked = name
                results.append((name, "FAIL", msg))
                # close whatever the failed step left open
                j.key("Escape")
    finally:
        j.stop()
    width = max(len(n) for n, _, _ in results) if results else 10
    for name, status, msg in results:
        print("%-*s  %-16s %s" % (width, name, status, msg))
    print("screenshots: " + j.shots)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
