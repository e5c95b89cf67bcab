#!/usr/bin/env python3
"""The file side of the real program as a user meets it, beside other
programs: a folder holding a name the vault cannot take, files offered on the
clipboard by another program, a cut read by a clipboard reader and a cut
moved to another file system, and Save To into a disk that fills up.

    tests/e2e/file_side_run.py --display :N [--build DIR] [--shots DIR] [--prefix P]

Needs an X server of its own on DISPLAY :N (`Xvfb :N -screen 0 1600x1000x24`),
xdotool, xclip and ImageMagick, and root for the small tmpfs mounts (without
root the two runs that need one are skipped). It drives the real Quorvault
from a fresh trial drive with the machinery of journey.py and leaves a
screenshot of each step in the shots folder. Exit status 0 when every run
passed.
"""
import argparse
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("journey", os.path.join(HERE, "journey.py"))
journey = importlib.util.module_from_spec(spec)
spec.loader.exec_module(journey)
StepFailed = journey.StepFailed
REPO = journey.REPO


class Run(journey.Journey):
    """The journey's machinery on a display given by the caller."""

    def __init__(self, args):
        super().__init__(args)
        self.prefix = args.prefix
        self.readers = []  # xclip processes serving the clipboard
        self.mounts = []

    def start_x(self):
        self.display = self.args.display
        os.environ["DISPLAY"] = self.display
        self.note("display " + self.display)

    def shot(self, label):
        self.still()
        time.sleep(0.1)
        self.shot_no += 1
        path = os.path.join(self.shots, "%s%02d-%s.png" % (self.prefix, self.shot_no, label))
        self.note("screenshot " + os.path.basename(path))
        subprocess.run(["import", "-window", "root", path], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def offer(self, target, data):
        """Another program takes the clipboard and offers data as target."""
        for reader in self.readers:
            if reader.poll() is None:
                reader.terminate()
                reader.wait()
        self.readers = [subprocess.Popen(["xclip", "-quiet", "-i", "-selection", "clipboard", "-t", target],
                                         stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)]
        self.readers[0].stdin.write(data.encode())
        self.readers[0].stdin.close()
        time.sleep(0.5)

    def read_clipboard(self, target):
        done = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", target],
                              capture_output=True, timeout=60)
        if done.returncode != 0:
            raise StepFailed("xclip could not read %s: %s" % (target, done.stderr.decode().strip()))
        return done.stdout.decode()

    def tmpfs(self, path, size):
        os.makedirs(path, exist_ok=True)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", path],
                          stderr=subprocess.DEVNULL).returncode != 0:
            return False
        self.mounts.append(path)
        return True

    def stop(self):
        for reader in self.readers:
            if reader.poll() is None:
                reader.terminate()
        if self.app_running():
            os.killpg(self.app.pid, journey.signal.SIGTERM)
            try:
                self.app.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.app.pid, journey.signal.SIGKILL)
        for path in reversed(self.mounts):
            subprocess.run(["umount", "-l", path], check=False)
        shutil.rmtree(self.tmp, ignore_errors=True)


def runs(j):
    docs = os.path.join(j.home, "Documents")
    downloads = os.path.join(j.home, "Downloads")

    def write(path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    vault_row, wait_vault = j.vault_row, j.wait_vault
    dock_on, dock, open_folder, go_to, select, reminder = j.dock_on, j.dock, j.open_folder, j.go_to, j.select, j.reminder

    def messages():
        return [w["text"] for w in j.query(name="titleLabView")]

    def prompt_says(*parts, timeout=30):
        j.find(timeout=timeout, name="checkBoxBtn", what="the conflict or error prompt")
        said = j.find(name="reminderTextView")["text"]
        if not all(p in said for p in parts):
            raise StepFailed("the prompt says %r, not %s" % (said, parts))
        return said

    def uris(*paths):
        return "".join(urllib.parse.urlunparse(("file", "", urllib.parse.quote(p), "", "", "")) + "\r\n"
                       for p in paths)

    # ---- the runs ----

    def start():
        subprocess.run([os.path.join(REPO, "scripts", "install-to-drive"), j.drive], check=True,
                       env=dict(os.environ, QUORVAULT_PROGRAM=os.path.join(j.build, "src", "App", "Quorvault")),
                       stdout=subprocess.DEVNULL)
        j.start_app()
        j.find(timeout=20, name="acceptBox", what="the agreement page")
        nxt = j.find(name="nextBtn")
        j.press(name="acceptBox")
        j.click(nxt)
        j.type_into(j.find(timeout=10, name="secuTextFieldOne"), journey.PASSWORD)
        j.type_into(j.find(name="secuTextFieldTwo"), journey.PASSWORD)
        j.type_into(j.find(name="helpGetPWTipTextField"), "hint")
        j.press(name="sureBtn", window="")
        j.type_into(j.find(timeout=15, name="secureTextField"), journey.PASSWORD)
        j.press(name="sureBtn", window="")
        j.find(timeout=10, name="QVMainViewController", what="the main view")
        time.sleep(0.5)

    def refused_name():
        """A folder holding what?.txt before two more files, dragged into the vault."""
        mixed = os.path.join(docs, "Mixed")
        for name in ("a.txt", "what?.txt", "x1.txt", "x2.txt"):
            write(os.path.join(mixed, name), ("the file %s\n" % name).encode())
        j.click_until(dict(cls="row", text="Documents", name="computerFileTreeTable"),
                      dict(cls="row", text="Mixed", name="folderSubFileTable"))
        j.drag(j.find(cls="row", text="Mixed", name="folderSubFileTable"), vault_row(j.t("String_55")))
        prompt_says("what?.txt", j.t("String_179"))
        j.shot("refused-name-prompt")
        j.press(name="cancelBtn")  # Skip
        reminder("String_171", shot="refused-name-skipped")
        go_to(j.t("String_55"), "Mixed")
        names = wait_vault(["a.txt", "x1.txt", "x2.txt"], absent=["what?.txt"], what="Mixed in the vault")
        j.shot("refused-name-the-rest-in-the-vault")
        return names

    def paste_from(target):
        """Files offered by another program in one format, pasted with Ctrl+V."""
        folder = "Pasted-" + target.split("/")[-1]
        names = ["风景 图片 %s.jpg" % folder[-5:], "with space %s.txt" % folder[-5:]]
        paths = [os.path.join(downloads, n) for n in names]
        for p in paths:
            write(p, os.urandom(40_000))
        j.offer("text/plain", "no files")  # what an earlier run offered goes
        go_to(j.t("String_55"))
        dock(4)
        j.type_into(j.find(name="inputLable", what="the new-folder name field"), folder)
        j.press(name="sureBtn")
        reminder("String_80")
        open_folder(folder)
        time.sleep(0.5)
        if dock_on(7):
            raise StepFailed("paste is on before anything was offered")
        listed = uris(*paths)
        j.offer(target, listed if target == "text/uri-list" else "copy\n" + listed.replace("\r\n", "\n").strip())
        end = time.time() + 5
        while not dock_on(7):
            if time.time() > end:
                raise StepFailed("paste stayed off after another program offered files as " + target)
            time.sleep(0.1)
        j.shot("paste-on-" + target.split("/")[-1])
        j.key("ctrl+v")
        reminder("String_171")
        wait_vault(names, what=folder + " after Ctrl+V")
        j.shot("pasted-" + target.split("/")[-1])

    def cut_read_three_times():
        go_to(j.t("String_55"), "Mixed")
        select(["x1.txt", "x2.txt"])
        j.key("ctrl+x")
        time.sleep(0.5)
        for _ in range(3):
            listed = [line for line in j.read_clipboard("text/uri-list").splitlines() if line.strip()]
            if len(listed) != 2:
                raise StepFailed("the cut lists %s" % listed)
        j.read_clipboard("x-special/gnome-copied-files")
        time.sleep(2)
        moved_out = [m for m in messages() if j.t("String_178") in m]
        if moved_out:
            raise StepFailed("a read of the cut said %r" % moved_out)
        wait_vault(["x1.txt", "x2.txt"], what="Mixed after three reads")
        j.shot("cut-read-three-times-no-message")

    def cut_moved_to_another_file_system():
        other = os.path.join(j.tmp, "other-fs")
        if not j.tmpfs(other, "4m"):
            return "skipped (no tmpfs: needs root)"
        paths = [urllib.parse.unquote(urllib.parse.urlparse(line.strip()).path)
                 for line in j.read_clipboard("text/uri-list").splitlines() if line.strip()]
        for p in paths:
            shutil.copy(p, other)
            os.remove(p)
        j.offer("text/plain", "the receiver's own")  # it takes the clipboard
        reminder("String_178", shot="cut-delivered-to-another-file-system")
        wait_vault(["a.txt"], absent=["x1.txt", "x2.txt"], what="Mixed after the move")
        for p in paths:
            if not os.path.exists(os.path.join(other, os.path.basename(p))):
                raise StepFailed("%s did not reach the other file system" % p)
        j.shot("cut-left-the-vault")

    def lock_and_sign_in_again():
        """A lock leaves no decoded copy behind; the moved items stay gone."""
        support = os.path.join(j.home, ".local", "share", "Quorvel")
        j.press(name="lockBtn")
        j.find(timeout=20, name="secureTextField", what="the sign-in page after the lock")
        time.sleep(1)
        left = [d for d in ("CachePasteFolder", "cacheFolder") if os.path.exists(os.path.join(support, d))]
        if left:
            raise StepFailed("after the lock %s still hold decoded copies" % left)
        targets = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"],
                                 capture_output=True, timeout=10).stdout.decode().split()
        if "customWrite.to.pasteboard" in targets:
            raise StepFailed("the clipboard still offers our export after the lock: %s" % targets)
        j.shot("locked-no-decoded-copies")
        j.type_into(j.find(timeout=15, name="secureTextField"), journey.PASSWORD)
        j.press(name="sureBtn", window="")
        j.find(timeout=10, name="QVMainViewController", what="the main view")
        time.sleep(0.5)
        go_to(j.t("String_55"), "Mixed")
        wait_vault(["a.txt"], absent=["x1.txt", "x2.txt"], what="Mixed after signing in again")
        j.shot("signed-in-again-the-cut-items-are-gone")

    def save_to_full_disk():
        small = os.path.join(j.home, "Desktop", "small")
        if not j.tmpfs(small, "1m"):
            return "skipped (no tmpfs: needs root)"
        write(os.path.join(docs, "big1m", "big.bin"), os.urandom(3 * 1024 * 1024))
        j.click_until(dict(cls="row", text="Documents", name="computerFileTreeTable"),
                      dict(cls="row", text="big1m", name="folderSubFileTable"))
        go_to()
        j.drag(j.find(cls="row", text="big1m", name="folderSubFileTable"), vault_row(j.t("String_55")))
        reminder("String_171")
        go_to(j.t("String_55"), "big1m")
        select(["big.bin"])
        j.click(j.find(cls="QAction", name="mainItemSubOne", what="the File menu"))
        entry = j.find(cls="QAction", name="saveFileTo", what="Save To in the File menu")
        if not entry["enabled"]:
            raise StepFailed("Save To is off")
        j.click(entry)
        j.find(timeout=10, cls="QFileDialog", what="the save panel")
        time.sleep(1)
        j.xdo("key", "ctrl+a")
        j.xdo("type", "--delay", 15, os.path.join(small, "out"))
        j.shot("save-to-panel")
        j.key("Return")
        prompt_says("big.bin", j.t("String_180"))
        j.shot("save-to-full-disk-prompt")
        left = sorted(os.listdir(os.path.join(small, "out")))
        if left:
            raise StepFailed("the full disk holds %s" % left)
        j.press(name="sureBtn")  # Stop
        time.sleep(0.5)
        j.shot("save-to-full-disk-nothing-left")

    return [("start", start), ("refused name", refused_name),
            ("paste uri-list", lambda: paste_from("text/uri-list")),
            ("paste gnome-copied-files", lambda: paste_from("x-special/gnome-copied-files")),
            ("cut read three times", cut_read_three_times),
            ("cut moved to another file system", cut_moved_to_another_file_system),
            ("lock and sign in again", lock_and_sign_in_again),
            ("save to a full disk", save_to_full_disk)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--display", required=True)
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--shots", default=os.path.join(tempfile.gettempdir(), "quorvault-file-side"))
    parser.add_argument("--prefix", default="")
    parser.add_argument("--lang", default="en")
    args = parser.parse_args()
    # The journey's machinery empties the shots folder first.
    if os.path.isdir(args.shots) and os.listdir(args.shots):
        print("file_side_run: %s is not empty, and it would be emptied: name a new folder" % args.shots)
        return 2
    j = Run(args)
    results, failed = [], False
    try:
        j.start_x()
        for name, fn in runs(j):
            j.note("run " + name)
            started = time.time()
            try:
                outcome = fn()
                status = outcome if isinstance(outcome, str) and outcome.startswith("skipped") else "pass"
                results.append((name, status, "%.1f s" % (time.time() - started)))
            except Exception as e:  # noqa: BLE001 - every failure is a result
                j.shot(name.replace(" ", "-") + "-FAILED")
                failed = True
                results.append((name, "FAIL", str(e) if isinstance(e, StepFailed) else traceback.format_exc(limit=3)))
                j.key("Escape")
                if name == "start":
                    break
    finally:
        j.stop()
    for name, status, msg in results:
        print("%-34s %-8s %s" % (name, status, msg))
    print("screenshots: " + j.shots)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
