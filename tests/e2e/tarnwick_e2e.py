"""End-to-end helpers: the real driver, started from an installation executable, driven through
its windows by their labels over the accessibility bus (AT-SPI), the way a user works it.

Run the tests through tests/e2e/run.sh, which gives them a private X display, window manager,
session bus and accessibility bus. See tests/e2e/README.md for the API in short.

Every wait is bounded and polls a condition; nothing here sleeps a fixed time to let things
settle. Servers and the driver are stopped by their process ids.
"""

import os
import re
import secrets
import shlex
import shutil
import signal
import socket
import string
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402

import pyatspi  # noqa: E402

# pyatspi calls functions that the accessibility library calls deprecated.
warnings.filterwarnings("ignore", category=DeprecationWarning)

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("TARNWICK_SOURCE_DIR", os.path.normpath(os.path.join(HERE, "..", "..")))
BINARY_DIR = os.environ.get("TARNWICK_BINARY_DIR", os.path.join(SOURCE_DIR, "build"))
SAMPLE = os.path.join(BINARY_DIR, "sample", "tarnwick-sample.run")

# Default bound of a wait, in seconds; E2E_TIMEOUT_SCALE stretches every bound (slow machines,
# sanitizer builds).
TIMEOUT_SCALE = float(os.environ.get("E2E_TIMEOUT_SCALE", "1"))
DEFAULT_TIMEOUT = 20


class E2EError(AssertionError):
    """A condition that did not come true in time, or a control that is not there."""


def _bound(timeout):
    return (DEFAULT_TIMEOUT if timeout is None else timeout) * TIMEOUT_SCALE


def _pump():
    # Lets libatspi handle what the bus delivered (events that update its cache).
    context = GLib.MainContext.default()
    for _ in range(100):
        if not context.iteration(False):
            break


def wait_until(condition, timeout=None, what="the condition", interval=0.05):
    """Polls condition() until it gives something true and returns that; E2EError after timeout
    seconds. Accessibility errors (a window that went meanwhile) count as not yet."""
    deadline = time.monotonic() + _bound(timeout)
    last_error = None
    while True:
        _pump()
        try:
            value = condition()
            if value:
                return value
        except (GLib.Error, RuntimeError, LookupError) as error:
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise E2EError(f"timed out after {_bound(timeout):.0f} s waiting for {what}{detail}")
        time.sleep(interval)


def plain(label):
    """A label as compared: mnemonic markers (& and _) dropped, white space collapsed."""
    text = re.sub(r"&(.)", r"\1", label or "")
    text = re.sub(r"_(?=\w)", "", text)
    return " ".join(text.split())


def _matches(name, label):
    if label is None:
        return True
    if isinstance(label, re.Pattern):
        return label.search(plain(name)) is not None
    return plain(name) == plain(label)


# ---------------------------------------------------------------------------------------------
# Servers on loopback


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


# Every process spawn() started, so that a test stopped from outside (SIGTERM) stops them too.
_started = []


def spawn(argv, output=None, **options):
    """Starts argv in a session (and process group) of its own, its output appended to the file
    output (None: discarded), no input."""
    out = open(output, "ab") if output else subprocess.DEVNULL
    try:
        process = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                   start_new_session=True, **options)
    finally:
        if output:
            out.close()
    _started.append(process)
    return process


def _stop_everything(signum, _frame):
    for process in reversed(_started):
        stop_process(process, grace=1)
    os._exit(128 + signum)


def stop_process(process, grace=3):
    """SIGTERM to the process group a helper started (its own session), SIGKILL after grace
    seconds; waits for the process."""
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


class PhpServer:
    """php -S on 127.0.0.1 serving root: url(relative) is the address of a file below it."""

    def __init__(self, root, log=None, settings=()):
        self.root, self.log, self.settings = root, log, list(settings)
        self.process, self.port = None, None

    def start(self):
        for _ in range(5):
            self.port = free_port()
            argv = ["/usr/bin/php"]
            for setting in self.settings:
                argv += ["-d", setting]
            argv += ["-S", f"127.0.0.1:{self.port}", "-t", self.root]
            self.process = spawn(argv, self.log)
            try:
                wait_until(lambda: _listening(self.port) or self.process.poll() is not None, 10, "php -S")
            except E2EError:
                pass
            if self.process.poll() is None and _listening(self.port):
                return self
            stop_process(self.process)
        raise E2EError("php -S did not start")

    def url(self, relative=""):
        return f"http://127.0.0.1:{self.port}/{relative}"

    def stop(self):
        stop_process(self.process)


class LoaderHost(PhpServer):
    """The stand-in for the vendor's Loader download hosts (fixtures/php/vendor), served by php -S
    from folder. env() names it as both hosts for the driver (plain http, as the address says)."""

    def __init__(self, folder, log=None):
        os.makedirs(folder, exist_ok=True)
        shutil.copy(os.path.join(SOURCE_DIR, "fixtures", "php", "vendor", "loader-controller-3.php"), folder)
        super().__init__(folder, log)

    def env(self):
        return {"TARNWICK_LOADER_HOST_PRIMARY": self.url().rstrip("/"),
                "TARNWICK_LOADER_HOST_SECONDARY": self.url().rstrip("/")}


class FtpServer:
    """A real vsftpd on 127.0.0.1 (needs root): anonymous login with any password, and upload,
    folder and delete rights in account_folder (the login's folder "pub"). extra_config adds
    vsftpd.conf lines ("anon_max_rate=20000\\n" throttles transfers)."""

    user = "anonymous"
    password = "tarnwick@test"
    login_folder = "pub"
    host = "127.0.0.1"

    def __init__(self, folder, extra_config=""):
        self.folder, self.extra_config = folder, extra_config
        self.account_folder = os.path.join(folder, "anon", "pub")
        self.process, self.port = None, None

    def _config(self):
        p = self.port
        return (f"listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port={p}\n"
                "background=NO\nanonymous_enable=YES\nlocal_enable=NO\nno_anon_password=NO\n"
                "write_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
                f"anon_other_write_enable=YES\nanon_umask=022\nanon_root={self.folder}/anon\n"
                f"pasv_enable=YES\npasv_address=127.0.0.1\npasv_min_port={p + 1}\npasv_max_port={min(p + 60, 65535)}\n"
                "port_enable=YES\nconnect_from_port_20=NO\nseccomp_sandbox=NO\n"
                "xferlog_enable=YES\nlog_ftp_protocol=YES\ndual_log_enable=NO\nsyslog_enable=NO\n"
                f"vsftpd_log_file={self.folder}/vsftpd.log\nsecure_chroot_dir={self.folder}/empty\n"
                "hide_ids=NO\nidle_session_timeout=60\nmax_per_ip=0\nmax_clients=0\n" + self.extra_config)

    def start(self):
        import pwd
        if os.geteuid() != 0:
            raise unittest.SkipTest("vsftpd needs root to chroot")
        ftp = pwd.getpwnam("ftp")
        os.makedirs(self.account_folder, exist_ok=True)
        os.makedirs(os.path.join(self.folder, "empty"), exist_ok=True)
        os.chmod(self.folder, 0o711)
        os.chmod(os.path.join(self.folder, "anon"), 0o755)
        os.chown(self.account_folder, ftp.pw_uid, ftp.pw_gid)
        for _ in range(5):
            self.port = free_port()
            with open(os.path.join(self.folder, "vsftpd.conf"), "w") as f:
                f.write(self._config())
            self.process = spawn(["/usr/sbin/vsftpd", os.path.join(self.folder, "vsftpd.conf")],
                                 os.path.join(self.folder, "vsftpd.out"))
            try:
                wait_until(lambda: _listening(self.port) or self.process.poll() is not None, 10, "vsftpd")
            except E2EError:
                pass
            if self.process.poll() is None and _listening(self.port):
                return self
            stop_process(self.process)
        raise E2EError("vsftpd did not start")

    def stop(self):
        _stop_with_sessions(self.process)


def _stop_with_sessions(process):
    """Stops a server that makes each session a process session of its own (vsftpd, sshd): the
    daemon's children first, then the daemon."""
    if process is not None and process.poll() is None:
        for child in _children(process.pid):
            for pid in [child] + _descendants(child):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
    stop_process(process)


class SshServer:
    """A real OpenSSH server on 127.0.0.1 (needs root and the sshd of scripts/fetch-sshd.sh, else
    the test skips; TARNWICK_SSHD names another): one SFTP-only account, chrooted, with a password
    made anew at each start and a host key of its own. The account's passwd, group and shadow
    entries and the server's /run exist only in a mount namespace of the server's own, as in the
    C++ tests' SshDaemon. user, password, host, port; account_folder (on disk, "/home" to the
    login); fingerprint() the host key's SHA-256 fingerprint as ssh-keygen prints it."""

    user = "tarnwick-sftp"
    host = "127.0.0.1"
    login_folder = "home"

    def __init__(self, folder):
        self.folder = folder
        self.account_folder = os.path.join(folder, "run", "sftp", "home")
        self.process, self.port, self.password, self.uid = None, None, None, None

    def _accounts(self):
        with open("/etc/passwd") as f:
            passwd = f.read()
        with open("/etc/group") as f:
            group = f.read()
        with open("/etc/shadow") as f:
            shadow = f.read()
        taken = set()
        for line in passwd.splitlines():
            fields = line.split(":")
            taken.update(int(v) for v in fields[2:4] if v.isdigit())
        self.uid = 64100
        while self.uid in taken or self.uid + 1 in taken:
            self.uid += 2
        alphabet = string.ascii_letters + string.digits
        self.password = "pw:@/" + "".join(secrets.choice(alphabet) for _ in range(16))
        hashed = subprocess.run(["openssl", "passwd", "-6", "-stdin"], input=self.password, text=True,
                                capture_output=True, check=True).stdout.strip()
        uid = str(self.uid)
        lines = {"passwd": passwd.rstrip("\n") + f"\n{self.user}:x:{uid}:{uid}::/home:/usr/sbin/nologin\n",
                 "group": group.rstrip("\n") + f"\n{self.user}:x:{uid}:\n",
                 "shadow": shadow.rstrip("\n") + f"\n{self.user}:{hashed}:20000:0:99999:7:::\n"}
        if not re.search(r"^sshd:", passwd, re.M):
            lines["passwd"] += f"sshd:x:{self.uid + 1}:65534::/run/sshd:/usr/sbin/nologin\n"
        os.makedirs(os.path.join(self.folder, "etc"), exist_ok=True)
        for name, text in lines.items():
            with open(os.path.join(self.folder, "etc", name), "w") as f:
                f.write(text)
        os.chmod(os.path.join(self.folder, "etc", "shadow"), 0o600)

    def _config(self):
        return (f"ListenAddress 127.0.0.1:{self.port}\nHostKey {self.folder}/host_key\nPidFile none\n"
                "UsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                f"PermitEmptyPasswords no\nPermitRootLogin no\nAllowUsers {self.user}\n"
                "AuthorizedKeysFile /run/keys/%u\nStrictModes yes\n"
                "Subsystem sftp internal-sftp\nForceCommand internal-sftp\nChrootDirectory /run/sftp\n"
                "AllowTcpForwarding no\nAllowAgentForwarding no\nX11Forwarding no\nPermitTTY no\n"
                "MaxStartups 100\nMaxSessions 20\nLogLevel VERBOSE\n")

    def start(self):
        sshd = os.environ.get("TARNWICK_SSHD") or "/var/cache/tarnwick/openssh-server/usr/sbin/sshd"
        if os.geteuid() != 0:
            raise unittest.SkipTest("sshd needs root for password logins and the chroot")
        if not os.access(sshd, os.X_OK):
            raise unittest.SkipTest(f"no sshd at {sshd} (run scripts/fetch-sshd.sh)")
        for sub in ("run/sshd", "run/sftp/home", "run/keys"):
            os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
        # sshd refuses a chroot or a folder of its own that anyone but root may change.
        for sub in ("", "run", "run/sshd", "run/sftp", "run/keys"):
            os.chmod(os.path.join(self.folder, sub), 0o755)
        self._accounts()
        open(os.path.join(self.folder, "run", "keys", self.user), "w").close()
        self.give_to_account("")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "tarnwick-test-host", "-f",
                        os.path.join(self.folder, "host_key")], stdin=subprocess.DEVNULL, check=True)
        mounts = "set -e\n" + "".join(
            f"mount --bind {shlex.quote(os.path.join(self.folder, 'etc', n))} /etc/{n}\n"
            for n in ("passwd", "group", "shadow"))
        mounts += f"mount --bind {shlex.quote(os.path.join(self.folder, 'run'))} /run\n"
        config = os.path.join(self.folder, "sshd_config")
        for _ in range(5):
            self.port = free_port()
            with open(config, "w") as f:
                f.write(self._config())
            script = mounts + f"exec {shlex.quote(sshd)} -D -e -f {shlex.quote(config)}"
            self.process = spawn(["/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script],
                                 os.path.join(self.folder, "sshd.log"))
            try:
                wait_until(lambda: _listening(self.port) or self.process.poll() is not None, 10, "sshd")
            except E2EError:
                pass
            if self.process.poll() is None and _listening(self.port):
                return self
            stop_process(self.process)
        raise E2EError("sshd did not start")

    def give_to_account(self, relative):
        os.chown(os.path.join(self.account_folder, relative), self.uid, self.uid)

    def fingerprint(self):
        out = subprocess.run(["ssh-keygen", "-l", "-E", "sha256", "-f", os.path.join(self.folder, "host_key.pub")],
                             capture_output=True, text=True, check=True).stdout
        return out.split()[1]

    def stop(self):
        _stop_with_sessions(self.process)


def _children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def _descendants(pid):
    found = []
    for child in _children(pid):
        found += [child] + _descendants(child)
    return found


class RecordingOpener:
    """Stands in for the desktop's opener: env() names a script as TARNWICK_OPENER that writes
    each target the driver opens (a web page, the log, a folder) as a line of a file in folder;
    opened() reads them back, oldest first."""

    def __init__(self, folder):
        os.makedirs(folder, exist_ok=True)
        self.script = os.path.join(folder, "opener.sh")
        self.record = os.path.join(folder, "opened.txt")
        with open(self.script, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >>"{self.record}"\n')
        os.chmod(self.script, 0o755)

    def env(self):
        return {"TARNWICK_OPENER": self.script}

    def opened(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            return f.read().splitlines()


# ---------------------------------------------------------------------------------------------
# The driver


def _all_windows_of(app):
    try:
        return [app.getChildAtIndex(i) for i in range(app.childCount)]
    except GLib.Error:
        return []


def _walk(node, depth=0):
    """The node and everything shown below it, depth first, in the toolkit's order (a hidden
    control's children are hidden too, so its subtree is skipped)."""
    yield node
    if depth > 60:
        return
    try:
        count = node.childCount
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except GLib.Error:
            continue
        if child is not None and _showing(child):
            yield from _walk(child, depth + 1)


def _showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except GLib.Error:
        return False


def _text_of(node):
    try:
        text = node.queryText()
    except (NotImplementedError, GLib.Error):
        return None
    try:
        return text.getText(0, -1)
    except GLib.Error:
        return None


class Wizard:
    """The driver, started by the installation executable as a user starts it, with a home of its
    own (configuration store, driver folder, logs below home).

        wizard = Wizard.start(SAMPLE, home, prefill="local-dir /srv\\n", env=loader.env())
        wizard.click("Next >")
        wizard.choose("Install to this machine")
        wizard.type_into("Install location URL:", web.url())
        status = wizard.wait_exit()
    """

    WINDOW_ROLES = ("frame", "dialog", "alert", "file chooser", "window")

    def __init__(self, process, home, log):
        self.process, self.home, self.log = process, home, log
        self._app = None

    @classmethod
    def start(cls, package=SAMPLE, home=None, prefill=None, env=None, language=None):
        """Starts package (an installation executable) in a private home. prefill: the text of a
        settings file the driver reads (and deletes) at start-up. env: more environment.
        language: "de_DE" and the like (the driver picks its catalog by LANG)."""
        if home is None:
            home = tempfile.mkdtemp(prefix="tarnwick-e2e-home-")
        os.makedirs(home, exist_ok=True)
        environment = dict(os.environ)
        environment.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "TARNWICK_OPENER": environment.get("TARNWICK_OPENER", "/bin/true"),
        })
        environment.pop("NO_AT_BRIDGE", None)  # the toolkit's bridge to the accessibility bus stays on
        if language:
            for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
                environment.pop(name, None)
            environment["LANG"] = language + ".UTF-8"
        else:
            environment.setdefault("LANG", "C.UTF-8")
        environment.update(env or {})
        argv = [package]
        if prefill is not None:
            path = os.path.join(home, "prefill.txt")
            with open(path, "w") as f:
                f.write(prefill)
            argv.append(path)
        log = os.path.join(home, "driver-output.txt")
        process = spawn(argv, log, env=environment)
        return cls(process, home, log)

    # -- the process --------------------------------------------------------------------------

    def wait_exit(self, timeout=60):
        """Waits for the installation executable to end; its exit status."""
        wait_until(lambda: self.process.poll() is not None, timeout, "the driver to exit")
        return self.process.returncode

    def running(self):
        return self.process.poll() is None

    def stop(self):
        """Ends the driver (by its process group) if it still runs."""
        stop_process(self.process)

    def output(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def logs(self):
        """Every log the driver wrote in its home (one folder above its driver folder)."""
        text = ""
        for folder, _, files in os.walk(self.home):
            for name in sorted(files):
                if name.startswith("QuorvexInstallerLog_"):
                    with open(os.path.join(folder, name), errors="replace") as f:
                        text += f.read()
        return text

    def record(self):
        """The installation records of the home's configuration store ("" when none)."""
        path = os.path.join(self.home, "config", "Quorvex", "Package Tarnwick.conf")
        if not os.path.exists(path):
            return ""
        with open(path, errors="replace") as f:
            return f.read()

    # -- finding things -----------------------------------------------------------------------

    def app(self, timeout=None):
        """The driver's application on the accessibility bus (waits for it to appear)."""
        def find():
            if self._app is not None:
                try:
                    if self._app.childCount >= 0 and self._app.get_process_id() in self._pids():
                        return self._app
                except GLib.Error:
                    self._app = None
            pids = self._pids()
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() in pids:
                        self._app = app
                        return app
                except GLib.Error:
                    continue
            if not self.running():
                raise E2EError(f"the driver ended ({self.process.returncode}):\n{self.output()}")
            return None
        return wait_until(find, timeout or 30, "the driver on the accessibility bus")

    def _pids(self):
        if self.process.poll() is not None:
            return set()
        return {self.process.pid, *_descendants(self.process.pid)}

    def windows(self):
        """The driver's shown top-level windows, in the order the driver made them."""
        app = self.app()
        try:
            app.clear_cache()  # what the bus said since is read anew, not taken from the cache
        except GLib.Error:
            pass
        return [w for w in _all_windows_of(app) if w is not None and _showing(w)]

    def main_window(self, timeout=None):
        """The wizard's own window: the first of the driver's shown windows (it is made before
        any message box or dialog)."""
        return wait_until(lambda: (self.windows() or [None])[0], timeout, "the driver's window")

    def dialogs(self):
        """The shown windows other than the wizard's: message boxes and dialogs, oldest first."""
        return self.windows()[1:]

    @staticmethod
    def enabled(node):
        return node.getState().contains(pyatspi.STATE_SENSITIVE)

    def window(self, title=None, timeout=None):
        """Waits for a shown top-level window whose title is title (a string compared without
        mnemonics, or a compiled regular expression; None: any) and returns it."""
        def find():
            for w in self.windows():
                if _matches(w.name, title):
                    return w
            return None
        return wait_until(find, timeout, f"a window titled {title!r}")

    def find(self, role=None, label=None, window=None):
        """Shown controls with role (AT-SPI role name: "push button", "label", "text", "check
        box", "radio button", ...) and label, in the window or in every window; a list."""
        roots = [window] if window is not None else self.windows()
        found = []
        for root in roots:
            for node in _walk(root):
                try:
                    if role is not None and node.getRoleName() != role:
                        continue
                    if not _matches(node.name, label) or not _showing(node):
                        continue
                except GLib.Error:
                    continue
                found.append(node)
        return found

    def wait_for(self, role, label, window=None, timeout=None, enabled=False):
        """Waits for a shown control with role and label (enabled too, when asked); returns it."""
        def find():
            for node in self.find(role, label, window):
                if not enabled or node.getState().contains(pyatspi.STATE_SENSITIVE):
                    return node
            return None
        return wait_until(find, timeout, f"a {role} {label!r}" + (" that is enabled" if enabled else ""))

    def wait_gone(self, role, label, window=None, timeout=None):
        wait_until(lambda: not self.find(role, label, window), timeout, f"the {role} {label!r} to go")

    def wait_text(self, pattern, timeout=None):
        """Waits until some shown text matches pattern (a regular expression, searched); returns
        the text."""
        expression = re.compile(pattern) if isinstance(pattern, str) else pattern

        def find():
            for text in self.texts():
                if expression.search(text):
                    return text
            return None
        return wait_until(find, timeout, f"a text matching {expression.pattern!r}")

    def wait_for_finish(self, finish="Finish", timeout=180, each=None):
        """Waits for the enabled Finish button of the wizard's window (the installation's end),
        calling each() on every look when given. A box that shows meanwhile holding nothing but
        "OK" (the post-install script's answer, which the progress page is to show itself) is
        closed, so that it does not stop a test on the way."""
        def done():
            if each is not None:
                each()
            buttons = self.find("push button", finish, window=self.main_window())
            if buttons and self.enabled(buttons[0]):
                return buttons[0]
            for window in self.dialogs():
                if {t for t in self.texts(window)[1:] if t.strip()} == {"OK"}:  # [0]: the title
                    self.click("OK", window=window)
            return None
        return wait_until(done, timeout, "the enabled Finish button", interval=0.2)

    # -- acting -------------------------------------------------------------------------------

    def click(self, label, role="push button", window=None, timeout=None):
        """Clicks the enabled control with that label (a button by default) with the mouse, in
        its middle, as a user does (a window in front of it gets the click instead)."""
        node = self.wait_for(role, label, window, timeout, enabled=True)
        self.click_on(node)
        return node

    @staticmethod
    def click_on(node):
        """A mouse click in the middle of the control. (Not the control's accessibility action:
        a click that opens a modal box would hold that call, and the bus with it, until the box
        closes.)"""
        x, y, w, h = _extents(node)
        if w <= 0 or h <= 0:
            raise E2EError(f"the {node.getRoleName()} {node.name!r} has no place on the screen")
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)

    def choose(self, label, role="radio button", window=None, timeout=None):
        """Selects a radio button (or checks a check box with role="check box")."""
        node = self.wait_for(role, label, window, timeout, enabled=True)
        if not node.getState().contains(pyatspi.STATE_CHECKED):
            self.click_on(node)
        wait_until(lambda: node.getState().contains(pyatspi.STATE_CHECKED), timeout, f"{label!r} to be chosen")
        return node

    def set_checked(self, label, checked, window=None, timeout=None):
        node = self.wait_for("check box", label, window, timeout, enabled=True)
        if node.getState().contains(pyatspi.STATE_CHECKED) != checked:
            self.click_on(node)
        wait_until(lambda: node.getState().contains(pyatspi.STATE_CHECKED) == checked, timeout,
                   f"{label!r} to be {'checked' if checked else 'unchecked'}")
        return node

    def field(self, label, window=None, timeout=None):
        """The text field that label names: the field the label is for when the toolkit says so,
        else the nearest shown text field to the right of or below the label in its window."""
        def find():
            for node in self.find("label", label, window) + self.find("panel", label, window):
                target = self._field_for(node)
                if target is not None:
                    return target
            for node in self.find("text", label, window):  # a field named by its own label
                return node
            return None
        return wait_until(find, timeout, f"a text field labelled {label!r}")

    def _field_for(self, label_node):
        try:
            for relation in label_node.getRelationSet():
                if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
                    return relation.getTarget(0)
        except GLib.Error:
            pass
        top = label_node
        while top.parent is not None and top.getRoleName() not in self.WINDOW_ROLES:
            top = top.parent
        lx, ly, lw, lh = _extents(label_node)
        best, best_distance = None, None
        for node in _walk(top):
            try:
                if node.getRoleName() not in ("text", "password text", "spin button") or not _showing(node):
                    continue
            except GLib.Error:
                continue
            x, y, w, h = _extents(node)
            right = x >= lx + lw - 2 and abs((y + h / 2) - (ly + lh / 2)) < max(h, lh)
            below = y >= ly + lh - 2 and x + w > lx and x < lx + max(lw, 40)
            if not (right or below):
                continue
            distance = (x - lx) + (y - ly)
            if best is None or distance < best_distance:
                best, best_distance = node, distance
        return best

    def type_into(self, label, text, window=None, timeout=None):
        """Replaces the content of the field that label names with text (as the toolkit's own
        editing does, so the program sees the change)."""
        node = self.field(label, window, timeout)
        try:
            node.queryComponent().grabFocus()
        except GLib.Error:
            pass
        node.queryEditableText().setTextContents(text)
        if node.getRoleName() == "password text":  # shows one bullet per character
            wait_until(lambda: len(_text_of(node) or "") == len(text), timeout, f"the field {label!r} to be filled")
        else:
            wait_until(lambda: _text_of(node) == text, timeout, f"the field {label!r} to hold {text!r}")
        return node

    def read_field(self, label, window=None, timeout=None):
        return _text_of(self.field(label, window, timeout))

    def keys(self, *keys):
        """Presses keys (xdotool names: "Tab", "alt+n", "Escape", "Return", "alt+F4") on the
        focused window, one after the other."""
        for key in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)

    def type_text(self, text):
        """Types text into the focused control, key by key."""
        subprocess.run(["xdotool", "type", "--delay", "20", "--", text], check=True)

    def focused(self):
        """The control that has the keyboard focus (None when none of the driver's)."""
        for w in self.windows():
            for node in _walk(w):
                try:
                    if node.getState().contains(pyatspi.STATE_FOCUSED):
                        return node
                except GLib.Error:
                    continue
        return None

    def close_window(self, window=None):
        """Closes the window (the front one by default) as the window manager's close button
        does: the program is asked to close it (_NET_CLOSE_WINDOW through wmctrl)."""
        title = (window or self.windows()[0]).name
        subprocess.run(["wmctrl", "-c", title], check=True)

    # -- reading ------------------------------------------------------------------------------

    def texts(self, window=None):
        """Every text shown in the window or in all the driver's windows: titles, labels, button
        names, the content of text fields and views, list items; in the toolkit's order."""
        roots = [window] if window is not None else self.windows()
        shown = []
        for root in roots:
            for node in _walk(root):
                if not _showing(node):
                    continue
                try:
                    role = node.getRoleName()
                    name = node.name
                except GLib.Error:
                    continue
                if name:
                    shown.append(name)
                if role in ("text", "password text", "paragraph", "label", "table cell", "list item",
                            "terminal", "document text") or not name:
                    content = _text_of(node)
                    if content and content != name and role != "password text":
                        shown.append(content)
        return shown

    def dump(self, window=None):
        """The window tree as text (role, label, states) for messages of failed tests."""
        lines = []
        roots = [window] if window is not None else self.windows()
        for root in roots:
            def visit(node, depth):
                try:
                    state = node.getState()
                    flags = "".join(f for f, s in (("S", pyatspi.STATE_SHOWING), ("E", pyatspi.STATE_SENSITIVE),
                                                   ("F", pyatspi.STATE_FOCUSED), ("C", pyatspi.STATE_CHECKED))
                                    if state.contains(s))
                    lines.append(f"{'  ' * depth}{node.getRoleName()} {node.name!r} [{flags}]")
                    for i in range(node.childCount):
                        visit(node.getChildAtIndex(i), depth + 1)
                except GLib.Error:
                    pass
            visit(root, 0)
        return "\n".join(lines)

    def screenshot(self, path, window=None):
        """The window's place on the screen (the place the toolkit reports for it), else the
        whole display, as a PNG."""
        argv = ["import", "-window", "root"]
        if window is not None:
            x, y, w, h = _extents(window)
            argv += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        subprocess.run(argv + [path], check=True)


def _extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


# ---------------------------------------------------------------------------------------------
# Test cases


class E2ETest(unittest.TestCase):
    """A test case with a sandbox folder of its own (self.sandbox, kept under
    E2E_KEEP_SANDBOX=1) and cleanups that stop what it started."""

    def setUp(self):
        if not os.path.exists(SAMPLE):
            self.skipTest(f"the sample package is not built: {SAMPLE}")
        self.sandbox = tempfile.mkdtemp(prefix=f"tarnwick-e2e-{self._testMethodName}-")
        os.chmod(self.sandbox, 0o755)
        if os.environ.get("E2E_KEEP_SANDBOX") != "1":
            self.addCleanup(shutil.rmtree, self.sandbox, True)

    def path(self, *parts):
        return os.path.join(self.sandbox, *parts)

    def serve(self, server):
        """Starts a server (PhpServer, LoaderHost, FtpServer) and stops it when the test ends."""
        server.start()
        self.addCleanup(server.stop)
        return server

    def start_wizard(self, **options):
        """Wizard.start with the home in the sandbox; the driver is stopped when the test ends,
        and its output, logs and windows are printed when the test failed."""
        options.setdefault("home", self.path("home"))
        wizard = Wizard.start(**options)
        self.addCleanup(wizard.stop)
        self.addCleanup(self._report, wizard)
        self.wizard = wizard
        return wizard

    def _failed(self):
        outcome = getattr(self, "_outcome", None)
        if outcome is None:
            return False
        result = outcome.result
        return not outcome.success or any(test is self for test, _ in result.failures + result.errors)

    def _report(self, wizard):
        if not self._failed():
            return
        try:
            tree = wizard.dump() if wizard.running() else "(the driver has ended)"
        except Exception as error:  # noqa: BLE001 - a report must not fail the cleanup
            tree = f"(no window tree: {error})"
        print(f"--- windows ---\n{tree}\n--- driver output ---\n{wizard.output()}\n--- logs ---\n{wizard.logs()}",
              file=sys.stderr)
        if os.environ.get("E2E_SCREENSHOTS"):
            try:
                wizard.screenshot(os.path.join(os.environ["E2E_SCREENSHOTS"], f"{self.id()}.png"))
            except (OSError, subprocess.CalledProcessError):
                pass


def main():
    """Runs the test file's cases; SIGTERM stops what they started, then the run."""
    signal.signal(signal.SIGTERM, _stop_everything)
    unittest.main(verbosity=2, warnings="ignore")  # the bindings warn of deprecations on every call
