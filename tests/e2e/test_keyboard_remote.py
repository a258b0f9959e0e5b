"""A whole remote installation of the sample by keyboard alone: each page opens on its first
field or main choice, Tab and the mnemonics (Alt + the underlined letter) reach every field and
button, Escape asks before leaving and No (the default) stays. Against a real vsftpd, its
account folder served by php -S as the web server, and the stand-in for the Loader hosts."""

import os
import re

from tarnwick_e2e import E2ETest, FtpServer, LoaderHost, PhpServer, main, wait_until


class KeyboardOnly(E2ETest):
    def assert_focus(self, wizard, role, label=None):
        def on_it():
            node = wizard.focused()
            if node is None or node.getRoleName() != role:
                return False
            return label is None or label in (node.name or "")
        wait_until(on_it, 20, f"the focus on the {role} {label or ''}")

    def test_remote_installation_by_keyboard_alone(self):
        ftp = self.serve(FtpServer(self.path("ftp")))
        os.makedirs(os.path.join(ftp.account_folder, "www"), exist_ok=True)
        os.chown(os.path.join(ftp.account_folder, "www"), os.stat(ftp.account_folder).st_uid,
                 os.stat(ftp.account_folder).st_gid)
        web = self.serve(PhpServer(ftp.account_folder, log=self.path("web.log")))
        loaders = self.serve(LoaderHost(self.path("vendor")))
        wizard = self.start_wizard(env=loaders.env())

        wizard.window("Installation - Tarnwick Sample", timeout=60)
        wizard.wait_for("label", "Welcome to the Tarnwick Sample Installation Wizard")
        self.assert_focus(wizard, "push button", "Next")  # nothing to choose: Enter goes on
        wizard.keys("Return")

        # The licence: the choice has the focus; Alt+A accepts, Alt+N goes on.
        wizard.wait_for("radio button", "I accept the agreement")
        self.assert_focus(wizard, "radio button")
        wizard.keys("alt+a", "alt+n")

        wizard.wait_for("label", "Installation notes")
        wizard.keys("alt+n")

        wizard.wait_for("radio button", "Install to a remote machine")
        self.assert_focus(wizard, "radio button")
        wizard.keys("alt+r", "alt+n")

        # The FTP account: the server address has the focus; Tab walks the fields in order.
        wizard.wait_for("label", "FTP server address:")
        self.assert_focus(wizard, "text")
        wizard.type_text(ftp.host)
        wizard.keys("Tab", "ctrl+a")
        wizard.type_text(str(ftp.port))
        wizard.keys("Tab", "ctrl+a")
        wizard.type_text(ftp.user)
        wizard.keys("Tab")
        self.assert_focus(wizard, "password text")
        wizard.type_text(ftp.password)
        wizard.keys("alt+i", "ctrl+a")  # the install folder by its label's mnemonic
        wizard.type_text(ftp.login_folder + "/www")
        self.assertEqual(ftp.host, wizard.read_field("FTP server address:"))
        self.assertEqual(str(ftp.port), wizard.read_field("FTP port:"))
        self.assertEqual(ftp.login_folder + "/www", wizard.read_field("Create install folder in:"))

        # Escape asks; No is the default, so Return stays.
        wizard.keys("Escape")
        question = wizard.wait_text(r"Exit this program\?")
        wizard.keys("Return")
        wizard.wait_gone("label", "Exit this program?")
        self.assertTrue(wizard.running())

        wizard.keys("alt+n")
        # The web server page: the address has the focus (found by the installer, or typed).
        wizard.wait_for("label", "Install location URL:", timeout=120)
        self.assert_focus(wizard, "text")
        wizard.keys("ctrl+a")
        wizard.type_text(web.url("www/"))
        wizard.keys("alt+n")

        wizard.wait_for("label", "Ready to Install", timeout=120)
        self.assert_focus(wizard, "push button", "Install")
        wizard.keys("alt+i")  # Install

        wizard.wait_for_finish(timeout=300)
        # vsftpd sets no permissions: the final page lists them in a message; Return is its OK.
        wizard.wait_text(r"permissions can be set manually", timeout=30)
        wizard.keys("Return")
        wizard.wait_gone("label", re.compile(r"permissions can be set manually"))
        self.assert_focus(wizard, "push button", "Finish")
        if wizard.find("check box", "Run Configuration Tool"):
            wizard.keys("alt+t")  # not the configuration tool this time
        wizard.keys("alt+f")  # Finish
        self.assertEqual(0, wizard.wait_exit(), wizard.output())
        installed = os.path.join(ftp.account_folder, "www", "tarnwick-sample")
        for name in ("index.php", "config/config.php"):
            self.assertTrue(os.path.exists(os.path.join(installed, name)), name)
        self.assertIn("package_uploaded=1", wizard.record())


if __name__ == "__main__":
    main()
