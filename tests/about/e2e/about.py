"""Drives the About dialog through AT-SPI as a screen reader user would.
Run inside tests/e2e/xsession.sh:

  about.py --program PROGRAM --bin-dir BIN_DIR [--shots DIR] [--lcid N]

PROGRAM is the test host or the main program (VelmoraFree): any program
named "VelmoraFree" on the accessibility bus whose Help menu has About. It
runs in a home of its own (fakehome.py) with an "Err.log", and "LCID" in its
registry store when --lcid is given (set through BIN_DIR's velmora-cli).
Help, About: the dialog shows the product, the version, the site and the
support address (mirrored when the LCID is 1025); "Send err.log file" hands
a mail link to the desktop (xdg-email, whose link the home's recording
xdg-open receives) that must name an archive that holds "Err.log" and
passes unzip -t.
"""

import argparse
import os
import subprocess
import sys
import time
import urllib.parse
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import atspi  # noqa: E402
from fakehome import FakeHome  # noqa: E402


def label_where(root, test):
    return atspi.find_where(root, lambda x: x.getRoleName() == "label" and test(x.name))


def open_about(app):
    """Help, About. A menu item that opens a modal dialog never answers its
    action: open the menu, then click the item."""
    help_menu = atspi.wait_for(lambda: atspi.find_where(
        app, lambda x: x.name in ("Help", "&Help") and x.getRoleName() in ("menu", "menu item")),
        "the Help menu")
    if not atspi.do_action(help_menu, "ShowMenu"):
        atspi.click(help_menu)
    about = atspi.wait_for(lambda: atspi.find_where(
        app, lambda x: x.name in ("About", "&About", "About...") and x.getRoleName() == "menu item"
        and atspi.extents(x).width > 0), "Help, About")
    time.sleep(0.2)  # the menu is laid out once it shows
    atspi.click(about)
    return atspi.wait_for(lambda: atspi.find(app, "About Velmora Free", "dialog", showing=False),
                          "the About dialog")


def check_dialog(app, home, mirrored, shot):
    dialog = open_about(app)
    version = atspi.wait_for(lambda: label_where(dialog, lambda t: t.startswith("Version : ")),
                             "the version line")
    assert version.name == "Version : 2.0.0.0", version.name
    site = atspi.wait_for(lambda: label_where(dialog, lambda t: t.endswith(".example")
                                              and "@" not in t), "the site link")
    mail = atspi.wait_for(lambda: label_where(dialog, lambda t: t.startswith("support@")),
                          "the support link")
    send = atspi.wait_for(lambda: atspi.find(dialog, "Send err.log file", "push button",
                                             showing=False), "the send button")
    ok = atspi.find(dialog, "Ok", "push button", showing=False)
    print("site:", site.name, "support:", mail.name)

    d, s = atspi.extents(dialog), atspi.extents(send)
    on_right = s.x + s.width / 2 > d.x + d.width / 2
    assert on_right == mirrored, f"send button at {s.x} in a dialog at {d.x}+{d.width}: " \
                                 f"mirrored={mirrored}"
    shot("about-mirrored.png" if mirrored else "about.png", dialog)

    atspi.press(send)
    link = atspi.wait_for(home.mail_links, "the mail")[0]
    print("mail link:", link)
    query = urllib.parse.parse_qs(link.split("?", 1)[1])
    assert link.startswith("mailto:" + mail.name + "?"), link
    assert query["subject"] == ["err.log file of Velmora Free"], query
    archive = query["attach"][0]
    assert archive.endswith("/err.log file of Velmora Free.zip"), archive
    with zipfile.ZipFile(archive) as z:
        infos = z.infolist()
        assert [i.filename for i in infos] == ["Err.log"], infos
        assert infos[0].compress_type == zipfile.ZIP_DEFLATED and not infos[0].flag_bits & 1
        assert z.testzip() is None
    subprocess.run(["unzip", "-tq", archive], check=True)
    print("mail received with", archive)

    # The dialog is usable again once the desktop has taken the mail.
    try:
        atspi.wait_for(lambda: atspi.is_enabled(send) and atspi.is_enabled(dialog),
                       "the button back")
    except AssertionError:
        print("button:", send.getState().getStates(), "dialog:", dialog.getState().getStates())
        raise
    atspi.press(ok)
    atspi.wait_for(lambda: atspi.find(app, "About Velmora Free", "dialog", showing=False) is None,
                   "the dialog to close")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--bin-dir", required=True, help="the folder of velmora-cli")
    ap.add_argument("--shots", help="folder for the screenshot of the dialog")
    ap.add_argument("--lcid", help="the user's language (registry value LCID)")
    args = ap.parse_args()
    shot = atspi.shooter(args.shots)

    home = FakeHome(prefix="velmora-about-e2e-")
    program = None
    try:
        os.makedirs(home.data_dir)
        with open(os.path.join(home.data_dir, "Err.log"), "wb") as f:
            f.write(b"a report of the e2e run\r\n")
        if args.lcid:
            subprocess.run([os.path.join(args.bin_dir, "velmora-cli"), "reg", "add",
                            r"HKCU\Software\Velmora Free", "/v", "LCID", "/t", "REG_DWORD",
                            "/d", args.lcid, "/f"], env=home.env, check=True)
        with open(os.path.join(home.work, "program.log"), "w") as log:
            program = subprocess.Popen([os.path.abspath(args.program)], env=home.env, stdout=log,
                                       stderr=subprocess.STDOUT)
        app = atspi.application("VelmoraFree", pid=program.pid)
        check_dialog(app, home, args.lcid == "1025", shot)
        print("ok")
    finally:
        if program is not None:
            program.kill()
            program.wait()
            with open(os.path.join(home.work, "program.log")) as log:
                sys.stdout.write(log.read())
        home.remove()


if __name__ == "__main__":
    main()
