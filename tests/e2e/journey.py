#!/usr/bin/env python3
"""The whole program as a person uses it: the real Quorvault binary, started
from a fresh trial drive under its own Xvfb, driven with xdotool (mouse and
keyboard) and xclip (a second program on the clipboard), with a screenshot
after each step.

    tests/e2e/journey.py [--build DIR] [--shots DIR] [--lang en|zh-Hans]

The program writes where its widgets are to a probe file
(QUORVAULT_WIDGET_PROBE); the driver reads it to know where to click and
when a page has come, and clicks and types only with real X input.

Exit status 0 when every step passed or is marked expected-missing below.
"""
import argparse
import filecmp
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Steps that need a piece of the program that has not landed yet: their
# failure is reported but does not fail the run. Empty once all is in.
EXPECTED_MISSING = {
    "copy and move inside the vault": "the vault commands (copy, cut, paste) have not landed",
    "paste out through the X clipboard": "the vault commands (copy) have not landed",
}

PASSWORD = "FirstPass1"
NEW_PASSWORD = "SecondPass2"


class StepFailed(Exception):
    pass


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
        for d in (self.drive, self.home, os.path.join(self.home, "Desktop"),
                  os.path.join(self.home, "Documents"), os.path.join(self.home, "Downloads")):
            os.makedirs(d, exist_ok=True)
        self.xvfb = None
        self.app = None
        self.shot_no = 0
        self.log = open(os.path.join(self.shots, "program.log"), "w")

    # ---- machinery ----

    def start_x(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise StepFailed("Xvfb did not start")
            number += chunk
        os.close(r)
        self.display = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.display

    def start_app(self):
        env = dict(os.environ)
        env.update({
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
        raise StepFailed("not on screen: %s" % (what or kw))

    def gone(self, timeout=10, what=None, **kw):
        end = time.time() + timeout
        while time.time() < end:
            if not self.query(**kw):
                return
            time.sleep(0.1)
        raise StepFailed("still on screen: %s" % (what or kw))

    def xdo(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True)

    def click(self, w, button=1, double=False, dx=None, dy=None):
        x = w["x"] + (w["w"] // 2 if dx is None else dx)
        y = w["y"] + (w["h"] // 2 if dy is None else dy)
        self.xdo("mousemove", "--sync", x, y)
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
        sx, sy = source["x"] + 20, source["y"] + source["h"] // 2
        tx, ty = target["x"] + target["w"] // 2, target["y"] + target["h"] // 2
        self.xdo("mousemove", "--sync", sx, sy)
        self.xdo("mousedown", 1)
        for k in range(1, 21):
            self.xdo("mousemove", "--sync", sx + (tx - sx) * k // 20, sy + (ty - sy) * k // 20)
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

    def shot(self, label):
        time.sleep(0.4)  # let a dialog's fade end
        self.shot_no += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.shot_no, label))
        subprocess.run(["import", "-window", "root", path], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def reminder_ok(self, what, timeout=20):
        """Waits for a message dialog, screenshots it and presses its OK."""
        ok = self.find(timeout=timeout, name="sureBtn", window="", what=what)
        return ok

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

    def first_start():
        subprocess.run([os.path.join(REPO, "scripts", "install-to-drive"), j.drive], check=True,
                       env=dict(os.environ, QUORVAULT_PROGRAM=os.path.join(j.build, "src", "Screens", "Quorvault")),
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

    def sign_in(password=PASSWORD):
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
        j.drag(photos, vault_row("Quorvault Drive"))
        j.find(timeout=30, name="sureBtn", what="the result of the encode")
        j.shot("encode-result")
        j.press(name="sureBtn")

    def vault_row(text, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            table = j.query(name="folderSubFileTable")
            left = table[0]["x"] - 100 if table else 560
            rows = [w for w in j.query(cls="row", text=text) if w["x"] < left and w["text"] == text]
            if rows:
                return rows[-1]
            time.sleep(0.1)
        raise StepFailed("not in the vault area: " + text)

    def open_vault_folder(name, expect):
        for _ in range(4):
            j.click(vault_row(name), double=True)
            try:
                return vault_row(expect, timeout=3)
            except StepFailed:
                pass
        return vault_row(expect, timeout=1)

    def browse():
        open_vault_folder("Quorvault Drive", "Photos")
        open_vault_folder("Photos", "notes.txt")
        for name in ["notes.txt"] + ["photo%d.bin" % i for i in range(5)]:
            vault_row(name)

    def search():
        field = [w for w in j.query(cls="QLineEdit") if w["y"] < 120][-1]
        j.type_into(field, "notes")
        j.key("Return")
        vault_row("notes.txt")
        time.sleep(0.5)
        j.shot("search-result")
        j.xdo("key", "ctrl+a")
        j.key("BackSpace", "Return")
        vault_row("photo0.bin")

    def open_file():
        j.click(vault_row("notes.txt"), double=True)
        time.sleep(1.5)
        if not j.app_running():
            raise StepFailed("the program ended")

    def copy_out():
        j.click(j.find(cls="row", text="Desktop", name="computerFileTreeTable"))
        time.sleep(1.0)
        table = j.find(name="folderSubFileTable")
        j.drag(vault_row("photo3.bin"), dict(table, h=table["h"] // 2))
        out = os.path.join(out_dir, "photo3.bin")
        end = time.time() + 30
        while time.time() < end and not os.path.exists(out):
            time.sleep(0.2)
        j.find(timeout=30, name="sureBtn", what="the result of the decode")
        j.shot("decode-result")
        j.press(name="sureBtn")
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

    def copy_move_inside():
        j.menu("copy")
        raise StepFailed("copy and paste inside the vault")

    def paste_out():
        j.menu("copy")
        raise StepFailed("copy to the X clipboard")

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
        open_vault_folder("Quorvault Drive", "Photos")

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

    def drive_goes_away():
        os.rename(j.drive, j.drive + "-gone")
        j.wait_app_exit(20)

    return [
        ("first start", first_start),
        ("agreement", agreement),
        ("create account", create_account),
        ("sign in", sign_in),
        ("add a folder of files", add_folder),
        ("browse", browse),
        ("search", search),
        ("open a file", open_file),
        ("copy out and compare", copy_out),
        ("add again, conflict answered", conflict),
        ("copy and move inside the vault", copy_move_inside),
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
            if blocked:
                results.append((name, "skipped", "after " + blocked))
                continue
            try:
                fn()
                j.shot(label)
                results.append((name, "pass", ""))
            except Exception as e:  # noqa: BLE001 - every failure is reported as a step result
                j.shot(label + "-FAILED")
                msg = str(e) if isinstance(e, StepFailed) else traceback.format_exc(limit=2)
                status = "expected-missing" if name in EXPECTED_MISSING else "FAIL"
                if status == "FAIL":
                    failed = True
                    blocked = name
                results.append((name, status, msg + (" (" + EXPECTED_MISSING[name] + ")" if name in EXPECTED_MISSING else "")))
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
