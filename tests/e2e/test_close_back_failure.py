"""How a run ends, by the labels a user reads: closing the window on the final page is Finish;
"< Back" during a throttled upload asks first and, on Yes, leaves the server as it was before
Install; a failed installation ends on a page that says so, names its cause and opens the log."""

import os
import re
import stat

import tarnwick_e2e
from tarnwick_e2e import E2ETest, FtpServer, LoaderHost, PhpServer, main, wait_until

TITLE = "Installation - Tarnwick Sample"


def tree(root):
    """Every file and folder below root, with the files' bytes."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in folders:
            found[os.path.relpath(os.path.join(folder, name), root) + "/"] = b""
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


class HowARunEnds(E2ETest):
    def box_saying(self, wizard, pattern, timeout=20):
        """The message box (or dialog) in front whose texts match pattern."""
        expression = re.compile(pattern)

        def find():
            for window in reversed(wizard.dialogs()):
                if any(expression.search(text) for text in wizard.texts(window)):
                    return window
            return None
        return wait_until(find, timeout, f"a box saying {pattern!r}")

    def recording_opener(self):
        """An opener that notes what the driver opens, one line each."""
        script, record = self.path("opener.sh"), self.path("opened.txt")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
        os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        return script, record

    def past_the_intro_page(self, wizard):
        """The first Next, once the new window has settled (a click while the window manager
        still places it can miss)."""
        wizard.window(TITLE, timeout=60)
        wizard.wait_for("label", "Welcome to the Tarnwick Sample Installation Wizard", timeout=60)
        for _ in range(3):
            wizard.click("Next >")
            try:
                return wizard.wait_for("radio button", "I accept the agreement", timeout=5, enabled=True)
            except tarnwick_e2e.E2EError:
                if wizard.find("label", "License Agreement"):
                    raise
        raise tarnwick_e2e.E2EError("the licence page did not come")

    def to_the_review_page_locally(self, wizard, target, web):
        self.past_the_intro_page(wizard)
        wizard.choose("I accept the agreement")
        wizard.click("Next >")
        wizard.wait_for("label", "Installation notes")
        wizard.click("Next >")
        wizard.choose("Install to this machine")
        wizard.click("Next >")
        wizard.type_into("Create install folder in:", target)
        wizard.click("Next >")
        wizard.type_into("Install location URL:", web.url())
        wizard.click("Next >")
        wizard.wait_text(r"Destination Location:", timeout=60)

    def test_closing_the_final_page_is_finish(self):
        target = self.path("www")
        os.makedirs(target)
        web = self.serve(PhpServer(target, log=self.path("web.log")))
        loaders = self.serve(LoaderHost(self.path("vendor")))
        wizard = self.start_wizard(env=loaders.env())
        self.to_the_review_page_locally(wizard, target, web)
        wizard.click("Install")
        wizard.wait_for_finish()
        wizard.wait_for("label", "Install wizard Completed")
        wizard.wait_for("check box", "Run Configuration Tool")

        wizard.close_window(wizard.main_window())  # the title bar's close
        # Finish: the configuration tool that was chosen opens after the wizard.
        tool = wizard.window("Tarnwick Sample Configuration", timeout=60)
        self.assertFalse(wizard.find("label", "Install wizard Completed"))
        wizard.close_window(tool)
        self.assertEqual(0, wizard.wait_exit(), wizard.output())
        record = wizard.record()
        self.assertIn("package_uploaded=1", record)
        self.assertIn("product_verified=1", record)

    def test_back_during_a_throttled_upload_asks_and_yes_leaves_the_server_as_before(self):
        ftp = self.serve(FtpServer(self.path("ftp")))
        site = self.serve(PhpServer(ftp.account_folder, log=self.path("site.log")))
        loaders = self.serve(LoaderHost(self.path("vendor")))
        wizard = self.start_wizard(env=loaders.env())
        self.past_the_intro_page(wizard)
        wizard.choose("I accept the agreement")
        wizard.click("Next >")
        wizard.wait_for("label", "Installation notes")
        wizard.click("Next >")
        wizard.choose("Install to a remote machine")
        wizard.click("Next >")
        wizard.type_into("FTP server address:", ftp.host)
        wizard.type_into("FTP port:", str(ftp.port))
        wizard.type_into("FTP username:", ftp.user)
        # A password field does not show its text to the accessibility bus: set it without reading back.
        password = wizard.field("FTP password:")
        password.queryComponent().grabFocus()
        password.queryEditableText().setTextContents(ftp.password)
        wizard.type_into("Create install folder in:", ftp.login_folder)
        wizard.click("Next >")
        wizard.type_into("Install location URL:", site.url(), timeout=120)
        wizard.click("Next >")
        wizard.wait_text(r"Ready to Install", timeout=120)
        before = tree(ftp.account_folder)

        # The same server from here on sends its data slowly.
        ftp.stop()
        throttled = FtpServer(self.path("ftp"), "anon_max_rate=60\n")
        keep_port, tarnwick_e2e.free_port = tarnwick_e2e.free_port, lambda: ftp.port
        try:
            self.serve(throttled)
        finally:
            tarnwick_e2e.free_port = keep_port
        self.assertEqual(ftp.port, throttled.port)

        wizard.click("Install")
        package = os.path.join(ftp.account_folder, "tarnwick-sample")
        index = os.path.join(package, "index.php")
        with open(os.path.join(tarnwick_e2e.SOURCE_DIR, "sample", "app", "tarnwick-sample", "index.php"), "rb") as f:
            index_bytes = f.read()

        def uploaded():
            for folder, _, files in os.walk(package):
                for name in files:
                    if not folder.startswith(os.path.join(package, "krw-work-dir-")) and os.path.getsize(
                            os.path.join(folder, name)) > 0:
                        return True
            return False
        wait_until(uploaded, 60, "a file of the package on the server")

        wizard.click("< Back")
        box = self.box_saying(wizard, r"Stop the installation and go back\?")
        # No is the answer a stray Enter gives.
        self.assertTrue(wizard.find("push button", "No", window=box)[0].getState().contains(
            tarnwick_e2e.pyatspi.STATE_FOCUSED))
        wizard.click("No", window=box)
        wizard.wait_gone("push button", "No")
        wizard.wait_text(r"Transferring Package")
        wizard.click("< Back")
        box = self.box_saying(wizard, r"Stop the installation and go back\?")
        wizard.click("Yes", window=box)
        wizard.wait_text(r"Ready to Install", timeout=120)
        wizard.wait_for("push button", "Install", enabled=True)
        self.assertEqual(before, tree(ftp.account_folder), wizard.logs())
        self.assertFalse(os.path.exists(index) and open(index, "rb").read() == index_bytes)

        # Cancel from here still removes what the pages before made.
        wizard.click("Cancel")
        box = self.box_saying(wizard, r"Exit this program\?")
        wizard.click("Yes", window=box)
        self.assertEqual(1, wizard.wait_exit(120), wizard.output())

    def test_a_failed_installation_names_its_cause_and_opens_the_log(self):
        target = self.path("www")
        os.makedirs(target)
        web = self.serve(PhpServer(target, log=self.path("web.log")))
        opener, opened = self.recording_opener()
        nowhere = "http://127.0.0.1:1"
        wizard = self.start_wizard(env={"TARNWICK_LOADER_HOST_PRIMARY": nowhere,
                                        "TARNWICK_LOADER_HOST_SECONDARY": nowhere, "TARNWICK_OPENER": opener})
        self.to_the_review_page_locally(wizard, target, web)
        wizard.click("Install")

        # The Loader question, with the log one click away.
        question = wizard.wait_text(r"A Quorvex Loader is required to complete installation", timeout=120)
        self.assertNotIn("An Quorvex", question)
        box = self.box_saying(wizard, r"A Quorvex Loader is required")
        wizard.wait_for("push button", "View Log", window=box)
        wizard.click("Cancel", window=box)

        finish = wizard.wait_for_finish()
        wizard.wait_for("label", "Installation Failed")
        self.assertFalse(wizard.find("label", "Install wizard Completed"))
        wizard.wait_text(r"Cause, as recorded in the log:\s*A Quorvex Loader is required")
        self.assertFalse([t for t in wizard.texts() if "successfully" in t])
        wizard.click("View Log")
        shown = wait_until(lambda: os.path.exists(opened) and open(opened).read().splitlines(), 20, "the log opened")
        with open(shown[-1], errors="replace") as f:
            self.assertRegex(f.read(), re.compile(r"Installation failed: A Quorvex Loader is required"))

        wizard.keys("alt+F4")  # closing the final page is Finish, here too: the record is saved
        status = wizard.wait_exit()
        self.assertEqual(1, status, wizard.output())  # the installation failed
        self.assertIn("package_uploaded=1", wizard.record())
        self.assertTrue(finish)


if __name__ == "__main__":
    main()
