"""A home of its own for the programs an end-to-end test starts, so that
the test sees only what they wrote and the machine's own desktop never
answers them:

- HOME and the XDG folders (configuration, data, cache, runtime) and TMPDIR
  lie in one fresh folder: the registry store, "Err.log" and the archives
  the programs make are the test's own, and go with remove();
- xdg-open on PATH is a recording one: it opens nothing and writes down
  each page, folder or mail link it is given (opened()); xdg-email, on no
  desktop of its own, hands its mailto link to xdg-open, and the home's
  mailto handler is that same recorder, so the machine's own mail client
  never answers either;
- no desktop environment, no browser to fall back on, the C locale.

Start the programs with home.env (extra variables go to the constructor).
"""

import os
import shutil
import tempfile


def _script(path, text):
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + text)
    os.chmod(path, 0o700)


class FakeHome:
    def __init__(self, work=None, prefix="velmora-e2e-", **extra_env):
        """work: the folder to make it in (made when missing), or a fresh
        temporary folder named with prefix."""
        if work is None:
            work = tempfile.mkdtemp(prefix=prefix)
        self.work = os.path.abspath(work)
        self.home = os.path.join(self.work, "home")
        self.bin = os.path.join(self.work, "bin")
        self._opened = os.path.join(self.work, "opened.txt")
        self.env = dict(
            os.environ, HOME=self.home, XDG_CONFIG_HOME=self.home + "/.config",
            XDG_DATA_HOME=self.home + "/.local/share", XDG_CACHE_HOME=self.home + "/.cache",
            XDG_RUNTIME_DIR=os.path.join(self.work, "run"), TMPDIR=os.path.join(self.work, "tmp"),
            PATH=self.bin + ":" + os.environ.get("PATH", ""),
            # xdg-utils on no desktop of their own, with no browser to fall back on.
            BROWSER="/nonexistent/velmora-e2e-browser", XDG_CURRENT_DESKTOP="",
            DESKTOP_SESSION="", MAILER="", KDE_FULL_SESSION="", GNOME_DESKTOP_SESSION_ID="",
            LANG="C.UTF-8", LC_ALL="", LC_MESSAGES="", LANGUAGE="")
        self.env.update(extra_env)
        for d in (self.env["XDG_CONFIG_HOME"], self.env["XDG_DATA_HOME"],
                  self.env["XDG_CACHE_HOME"], self.env["TMPDIR"], self.bin):
            os.makedirs(d, exist_ok=True)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        opener = os.path.join(self.bin, "xdg-open")
        _script(opener, "printf '%%s\\n' \"$1\" >> '%s'\n" % self._opened)
        applications = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "velmora-e2e-opener.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recording opener\n"
                    "Exec=%s %%u\nMimeType=x-scheme-handler/mailto;\n" % opener)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/mailto=velmora-e2e-opener.desktop\n")

    @property
    def data_dir(self):
        """The product's data folder, where "Err.log" lies."""
        return os.path.join(self.env["XDG_DATA_HOME"], "Velmora Free")

    def opened(self):
        """The pages, folders and mail links given to xdg-open so far, in order."""
        try:
            with open(self._opened) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def error_log(self, encoding="utf-8"):
        """The lines of "Err.log" without their indent ([] when there is none)."""
        try:
            with open(os.path.join(self.data_dir, "Err.log"), "rb") as f:
                text = f.read().decode(encoding, "replace")
        except FileNotFoundError:
            return []
        return [line.strip() for line in text.splitlines()]

    def mail_links(self):
        """The mailto links handed to the desktop so far."""
        return [line for line in self.opened() if line.startswith("mailto:")]

    def remove(self):
        shutil.rmtree(self.work, ignore_errors=True)
