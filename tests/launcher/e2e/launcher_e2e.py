#!/usr/bin/python3
"""VelmoraFreeLauncher as a user meets it, driven through AT-SPI on a real X
server (run inside tests/e2e/xsession.sh, with DISPLAY set).

usage: launcher_e2e.py BIN_DIR [SCREENSHOT_DIR]

BIN_DIR holds VelmoraFreeLauncher-test (the launcher with the test seams:
settings address and certificate authority from the environment),
velmora-cli and launcher_record_start (a stand-in for the main program and
the installer that records its start). Each scenario gets a home of its own.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e"))
import atspi  # noqa: E402
from fakehome import FakeHome  # noqa: E402

BIN = os.path.abspath(sys.argv[1])
shot = atspi.shooter(sys.argv[2] if len(sys.argv) > 2 else None)
PASSWORD = "pelvin_Quorat"
QUESTION = "New version of Velmora Free available."
# The homes of the runs, removed at the end.
HOMES = []


class Site:
    """https_site.py on 127.0.0.1 with a certificate of the test CA (or a rogue one)."""

    def __init__(self, pki, rogue=False):
        self.root = tempfile.mkdtemp(prefix="velmora-site-")
        prefix = "rogue-" if rogue else ""
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "..", "https_site.py"),
             os.path.join(pki, prefix + "server.pem"), os.path.join(pki, prefix + "server.key"), self.root],
            stdout=subprocess.PIPE, text=True)
        self.port = int(self.proc.stdout.readline().split()[1])
        self.routes = {}

    def url(self, path):
        return "https://127.0.0.1:%d%s" % (self.port, path)

    def put(self, name, data):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def route(self, path, behaviour):
        self.routes[path] = behaviour
        with open(os.path.join(self.root, "routes.json"), "w") as f:
            json.dump(self.routes, f)

    def requests(self):
        try:
            with open(os.path.join(self.root, "requests.log")) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def publish(self, version, setup_url):
        """settings.bin made by Info-ZIP's zip -P, as the site publishes it."""
        work = tempfile.mkdtemp()
        with open(os.path.join(work, "settings.xml"), "w") as f:
            f.write('<?xml version="1.0"?><Products><Product Name="Velmora Free" Version="%s" '
                    'SetupURL="%s"/></Products>' % (version, setup_url))
        subprocess.run(["zip", "-q", "-j", "-P", PASSWORD, os.path.join(work, "settings.bin"),
                        os.path.join(work, "settings.xml")], check=True)
        with open(os.path.join(work, "settings.bin"), "rb") as f:
            self.put("download/settings.bin", f.read())

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)


class Launch:
    """One run of the launcher in a fresh home, with the stand-in main program installed."""

    def __init__(self, settings_url, pki):
        self.home = FakeHome(prefix="velmora-launcher-e2e-", VELMORA_TEST_SETTINGS_URL=settings_url,
                             VELMORA_TEST_CA_FILE=os.path.join(pki, "ca.pem"))
        HOMES.append(self.home)
        # The product data folder's name has a blank: programs there must start all the same.
        self.data = self.home.data_dir
        install = os.path.join(self.home.home, "opt/Velmora Free")
        os.makedirs(install)
        self.main = os.path.join(install, "VelmoraFree")
        with open(os.path.join(BIN, "launcher_record_start"), "rb") as src, open(self.main, "wb") as dst:
            dst.write(src.read())
        os.chmod(self.main, 0o755)
        subprocess.run([os.path.join(BIN, "velmora-cli"), "reg", "add", r"HKCU\Software\Velmora Free",
                        "/v", "InstallPath", "/d", install, "/f"], env=self.home.env, check=True,
                       stdout=subprocess.DEVNULL)
        self.started = time.time()
        self.proc = subprocess.Popen([os.path.join(BIN, "VelmoraFreeLauncher-test")],
                                     env=self.home.env, stderr=subprocess.PIPE, text=True)

    def app(self):
        return atspi.application("VelmoraFreeLauncher", pid=self.proc.pid)

    def find(self, name, role):
        return atspi.find(self.app(), name, role, showing=False)

    def alert(self):
        return atspi.find_where(self.app(), lambda x: x.getRoleName() == "alert")

    def started_program(self, path):
        return os.path.exists(path + ".started")

    def finish(self):
        """The launcher ends by itself after starting a program."""
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise AssertionError("the launcher did not end")
        err = self.proc.stderr.read()
        assert self.proc.returncode == 0, "launcher exit %d: %s" % (self.proc.returncode, err[-3000:])

    def log(self):
        return "\n".join(self.home.error_log("utf-16-le"))


def site_unreachable(pki):
    launch = Launch("https://127.0.0.1:1/download/settings.bin", pki)
    # A plain top-level widget: AT-SPI calls its role "filler".
    splash = atspi.wait_for(lambda: launch.find("Splash", "filler"), "the splash window")
    assert atspi.is_showing(splash), "splash not showing"
    # The picture is on the screen: the 256 x 256 square at the centre is not black
    # (no compositing manager runs here, so this also proves the window's shape).
    centre = atspi.Box(384, 256, 256, 256)
    atspi.wait_for(lambda: atspi.brightness(centre) > 0.2, "the splash picture on the screen",
                   seconds=5)
    shot("launcher-splash.png")
    atspi.wait_for(lambda: launch.started_program(launch.main), "the main program's start",
                   seconds=10)
    # When the stand-in wrote its record, not when this poll saw it (a screenshot may lie between).
    took = os.stat(launch.main + ".started").st_mtime - launch.started
    assert took < 3.5, "main program started after %.1f s" % took
    launch.finish()
    print("site unreachable: splash shown, main program started after %.2f s" % took)


def offer_answered(pki, answer):
    site = Site(pki)
    try:
        installer = open(os.path.join(BIN, "launcher_record_start"), "rb").read()
        site.put("files/setup.bin", installer)
        # About three seconds of download, so that the bar can be seen moving.
        site.route("/download/VelmoraFreeSetup.bin",
                   {"file": "files/setup.bin", "chunk": max(1, len(installer) // 30), "pause": 0.1})
        site.publish("2.0.0.1", site.url("/download/VelmoraFreeSetup.bin"))
        launch = Launch(site.url("/download/settings.bin"), pki)
        alert = atspi.wait_for(launch.alert, "the update question")
        assert QUESTION in atspi.label_texts(alert), atspi.label_texts(alert)
        if answer == "Yes":
            shot("launcher-offer.png")
        button = atspi.wait_for(lambda: atspi.find_where(
            alert, lambda x: x.getRoleName() == "push button" and x.name.replace("&", "") == answer),
            "the " + answer + " button")
        atspi.press(button)
        installer_path = os.path.join(launch.data, "VelmoraFreeSetup.bin")
        if answer == "Yes":
            bar = atspi.wait_for(lambda: (lambda b: b if b and atspi.is_showing(b) else None)(
                launch.find("Download progress", "progress bar")), "the download bar")
            cancel = launch.find("Cancel", "push button")
            assert cancel and atspi.is_showing(cancel), "no Cancel beside the bar"
            assert not os.path.exists(installer_path), "installer written before its download completed"
            # Marquee: the bar's pixels change while the download runs.
            box = atspi.extents(bar)
            first = atspi.pixels(box)
            atspi.wait_for(lambda: atspi.pixels(box) != first, "the bar to move", seconds=2)
            shot("launcher-download.png")
            atspi.wait_for(lambda: launch.started_program(installer_path), "the installer's start")
            assert open(installer_path, "rb").read() == installer
            assert os.stat(installer_path).st_mode & 0o777 == 0o700
            launch.finish()
            assert not launch.started_program(launch.main), "main program started after Yes"
            print("offer answered Yes: bar shown during the download, installer started")
        else:
            atspi.wait_for(lambda: launch.started_program(launch.main), "the main program's start")
            launch.finish()
            assert not os.path.exists(installer_path)
            assert "/download/VelmoraFreeSetup.bin" not in site.requests()
            print("offer answered No: main program started, nothing downloaded")
    finally:
        site.stop()


def untrusted_site(pki):
    site = Site(pki, rogue=True)
    try:
        site.put("download/setup.bin", b"never")
        site.publish("9.0.0.0", site.url("/download/setup.bin"))
        launch = Launch(site.url("/download/settings.bin"), pki)
        atspi.wait_for(lambda: launch.started_program(launch.main), "the main program's start")
        launch.finish()
        # An offer would have kept the launcher waiting on its question: it ended.
        assert "/download/setup.bin" not in site.requests(), "installer fetched from an untrusted site"
        assert ":0001 [MainForm Error]: EDownloadError" in launch.log(), launch.log()
        assert "settings.bin" not in os.listdir(launch.data)
        print("untrusted certificate: no offer, no download, main program started")
    finally:
        site.stop()


def main():
    pki = tempfile.mkdtemp(prefix="velmora-pki-")
    try:
        subprocess.run(["sh", os.path.join(HERE, "..", "make_test_pki.sh"), pki], check=True)
        site_unreachable(pki)
        offer_answered(pki, "No")
        offer_answered(pki, "Yes")
        untrusted_site(pki)
    finally:
        shutil.rmtree(pki, ignore_errors=True)
        for home in HOMES:
            home.remove()


if __name__ == "__main__":
    main()
