"""The README's first command, scripts/run-sample.sh, on a machine without internet: run in a
network namespace of its own that has only loopback (when the system lets a test make one),
it serves the installation's web server and the Loader download host itself. With a display
the wizard completes every page (its install folder and web address filled in) and the servers
stop when it ends; without one the unattended installation does the same."""

import os
import re
import shutil
import subprocess

from tarnwick_e2e import BINARY_DIR, SOURCE_DIR, E2ETest, Wizard, main, spawn, stop_process

INSTALLED = ("index.php", "config/config.php", "quorvex/quorvex-encoded-file.php", "data/visits.txt")


def offline_prefix():
    """The command words that run a program with loopback as its only network, or [] (with the
    reason printed) when this machine does not allow it."""
    if os.geteuid() != 0 or not shutil.which("unshare"):
        print("run-sample test: no network namespace (needs root and unshare); run with the machine's network")
        return []
    probe = subprocess.run(["unshare", "--net", "true"], capture_output=True)
    if probe.returncode != 0:
        print(f"run-sample test: no network namespace ({probe.stderr.decode().strip()}); run with the network")
        return []
    return ["unshare", "--net", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\""]


class RunSample(E2ETest):
    def run_sample(self, display):
        home = self.path("home")
        os.makedirs(home)
        env = dict(os.environ)
        env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
                    "XDG_DATA_HOME": os.path.join(home, "data"), "TARNWICK_OPENER": "/bin/true",
                    "RUN_SAMPLE_SETUP": "0", "BUILD_DIR": BINARY_DIR, "RUN_SAMPLE_TARGET": self.path("target")})
        for name in ("TARNWICK_LOADER_HOST_PRIMARY", "TARNWICK_LOADER_HOST_SECONDARY"):
            env.pop(name, None)
        if not display:
            env.pop("DISPLAY", None)
        log = self.path("run-sample.out")
        process = spawn(offline_prefix() + ["bash", os.path.join(SOURCE_DIR, "scripts", "run-sample.sh")], log, env=env)
        self.addCleanup(stop_process, process)
        return Wizard(process, home, log)

    def expect_installed_and_stopped(self, run):
        installed = os.path.join(self.path("target"), "tarnwick-sample")
        for name in INSTALLED:
            self.assertTrue(os.path.exists(os.path.join(installed, name)), f"{name}\n{run.output()}")
        self.assertIn("post_install_script=1", run.record())
        # The servers it named are gone with it.
        servers = re.findall(r"\(php -S, process (\d+)\)", run.output())
        self.assertEqual(2, len(servers), run.output())
        for pid in servers:
            self.assertFalse(os.path.exists(f"/proc/{pid}"), f"php -S {pid} still runs\n{run.output()}")

    def test_wizard_installs_the_sample_offline(self):
        run = self.run_sample(display=True)
        run.window("Installation - Tarnwick Sample", timeout=120)
        run.click("Next >")
        run.choose("I accept the agreement")
        run.click("Next >")
        run.wait_for("label", "Installation notes")
        run.click("Next >")
        run.choose("Install to this machine")
        run.click("Next >")
        self.assertEqual(self.path("target"), run.read_field("Create install folder in:"))
        run.click("Next >")
        self.assertRegex(run.read_field("Install location URL:"), r"^http://127\.0\.0\.1:\d+/$")
        run.click("Next >")
        run.wait_text("Destination Location:", timeout=60)
        run.click("Install")
        run.wait_for_finish()
        if run.find("check box", "Run Configuration Tool"):
            run.set_checked("Run Configuration Tool", False)
        run.click("Finish")
        self.assertEqual(0, run.wait_exit(), run.output())
        self.expect_installed_and_stopped(run)

    def test_without_a_display_installs_unattended_offline(self):
        run = self.run_sample(display=False)
        self.assertEqual(0, run.wait_exit(timeout=180), run.output())
        self.assertIn("installing without the wizard", run.output())
        self.expect_installed_and_stopped(run)


if __name__ == "__main__":
    main()
