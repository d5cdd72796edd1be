"""A damaged file's second chance, through the accessibility tree: the
sample damaged disc is mounted (velmora-faultfs over its ISO image, every
read slowed like a drive's); Photos is saved; the progress window's strip
tells a screen reader where the unreadable area is and its speed and time
labels are shown; the restore log's line of beach.raw opens that file's map
with its byte ranges; the disc is taken out and put back cleaned (the same
image mounted again without faults); "Retry damaged files" on the log page
reads just the zero-filled sectors again; the log says the file is
complete, the file equals the original, and the button is gone. Run inside
xsession.sh:

  xsession.sh python3 damage_e2e.py --bin-dir build/bin --sample-script scripts/sample-disc.sh
      [--shots DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi  # noqa: E402
import recovery_steps  # noqa: E402
from fakehome import FakeHome  # noqa: E402

SECTOR = 2048
BEACH = "Photos/Holiday 2009/beach.raw"
MOUNTAINS = "Photos/Holiday 2009/mountains.raw"
BAD = [100, 101, 102]  # beach.raw's bad sectors on the sample disc


def name_field(name):
    return name.ljust(50) + " : "


class Disc:
    """The sample disc mounted at mnt, with or without its faults."""

    def __init__(self, bin_dir, sample, mnt):
        self.bin_dir, self.sample, self.mnt = bin_dir, sample, mnt
        self.process = None

    def mount(self, faults):
        args = [os.path.join(self.bin_dir, "velmora-faultfs"), "-f",
                "--image", os.path.join(self.sample, "sample.iso"),
                "--read-delay-us", "40000"]
        if faults:
            args += ["--faults", os.path.join(self.sample, "faults")]
        args += ["-o", "subtype=iso9660", "-o", "fsname=velmora-sample-disc",
                 os.path.join(self.sample, "files"), self.mnt]
        self.process = subprocess.Popen(args)
        atspi.wait_for(lambda: atspi.is_mounted(self.mnt), "the sample disc mounted")

    def unmount(self):
        if self.process is None:
            return
        subprocess.run(["fusermount3", "-u", "-q", self.mnt])
        self.process.wait(timeout=30)
        self.process = None


def click_line(log, line):
    """A left click on the first character of a line of the restore log."""
    text = log.queryText()
    offset = text.getText(0, text.characterCount).index(line)
    x, y, w, h = text.getCharacterExtents(offset + 2, pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + w // 2, y + h // 2, "b1c")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    ap.add_argument("--sample-script", required=True)
    ap.add_argument("--shots", help="folder for screenshots of each step")
    args = ap.parse_args()
    shot = atspi.shooter(args.shots)

    work = tempfile.mkdtemp(prefix="velmora-damage-e2e-")
    sample = os.path.join(work, "sample")
    mnt = os.path.join(work, "VELMORA_SAMPLE")
    restore = os.path.join(work, "restored")
    os.makedirs(mnt)
    subprocess.run(["bash", args.sample_script, sample], check=True)
    home = FakeHome(os.path.join(work, "user"))
    env = home.env
    disc = Disc(args.bin_dir, sample, mnt)
    program = None
    try:
        disc.mount(faults=True)
        program = subprocess.Popen([os.path.join(args.bin_dir, "VelmoraFree")], env=env)
        app = atspi.application("VelmoraFree", seconds=60)
        main_window = atspi.wait_for(lambda: app.getChildAtIndex(0), "the main window")

        # The save, and the progress window's strip while beach.raw is read.
        progress, _ = recovery_steps.start_save(app, mnt, restore, ("Photos",))
        strip = atspi.wait_find(progress, "Damage map")
        area = "1 unreadable area: bytes %d to %d" % (BAD[0] * SECTOR, (BAD[-1] + 1) * SECTOR - 1)
        atspi.wait_for(lambda: strip.description == area, "the strip to show the bad area",
                       seconds=60)
        for prefix in ("Speed: ", "Elapsed: "):
            atspi.wait_for(lambda: atspi.find_all(
                progress, lambda x: x.getRoleName() == "label" and x.name.startswith(prefix)),
                "the label " + prefix)
        atspi.wait_for(lambda: atspi.find_all(
            progress, lambda x: x.name == "Reading damaged areas"),
            "the time left to give way to reading damaged areas")
        # Most of beach.raw read, its bad area behind: the picture of the strip.
        file_bar = atspi.wait_find(progress, "File progress")
        atspi.wait_for(lambda: file_bar.queryValue().currentValue >= 60, "beach.raw mostly read",
                       seconds=60)
        shot("progress-strip.png", progress)
        del progress, strip

        log = atspi.wait_find(app, "Restore log", "text")
        beach_line = name_field(BEACH) + "saved (3 unreadable sectors filled with zeros)"
        lines = [beach_line, name_field(MOUNTAINS) + "saved"]
        atspi.wait_for(lambda: atspi.text_of(log).splitlines() == lines,
                       "the restore log's lines", seconds=120)
        retry = atspi.wait_find(app, "Retry damaged files", "push button")
        atspi.wait_for(lambda: atspi.is_enabled(retry), "Retry enabled after the run")

        # The map of beach.raw from its line.
        click_line(log, name_field(BEACH))
        maps = atspi.wait_for(lambda: next((w for w in app if w.name.startswith(
            "Damage map of ") and w.getState().contains(pyatspi.STATE_SHOWING)), None),
            "the map window")
        assert maps.name == "Damage map of " + BEACH, maps.name
        ranges = atspi.wait_find(maps, "Filled with zeros:", "list")
        items = [ranges.getChildAtIndex(i).name for i in range(ranges.childCount)]
        assert items == ["bytes %d to %d (%d bytes)" % (BAD[0] * SECTOR,
                                                       (BAD[-1] + 1) * SECTOR - 1,
                                                       len(BAD) * SECTOR)], items
        shot("damage-map.png", maps)
        atspi.press(atspi.find(maps, "Close", "push button"))
        atspi.wait_for(lambda: not any(w.name.startswith("Damage map of ") and
                                       w.getState().contains(pyatspi.STATE_SHOWING)
                                       for w in app), "the map window to close")

        # The disc comes back cleaned: its bad sectors read now.
        disc.unmount()
        disc.mount(faults=False)
        atspi.press(retry)
        dialog = atspi.wait_for(lambda: next((w for w in app if w.name == "Retry damaged files"
                                              and w.getState().contains(pyatspi.STATE_SHOWING)),
                                             None), "the retry dialog")
        shot("retry-dialog.png", dialog)
        start = atspi.wait_find(dialog, "Retry", "push button")
        atspi.wait_for(lambda: atspi.is_enabled(start), "Retry enabled with the disc found")
        atspi.press(start)
        complete = name_field(BEACH) + "complete"
        atspi.wait_for(lambda: complete in atspi.text_of(log).splitlines(),
                       "the retry's line", seconds=120)
        atspi.wait_for(lambda: not atspi.find(app, "Retry damaged files", "push button"),
                       "the Retry button to go once nothing is left")
        shot("log-after-retry.png", main_window)
        assert atspi.text_of(log).splitlines()[:2] == lines, atspi.text_of(log)
        with open(os.path.join(sample, "files", BEACH), "rb") as f:
            original = f.read()
        with open(os.path.join(restore, BEACH), "rb") as f:
            assert f.read() == original, "beach.raw differs from the original after the retry"

        atspi.press(atspi.wait_find(app, "Exit", "push button"))
        assert program.wait(timeout=60) == 0
        program = None
        print("damage end-to-end: passed")
    finally:
        if program is not None:
            program.kill()
            program.wait()
        disc.unmount()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
