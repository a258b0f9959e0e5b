"""An SFTP account, by the labels a user reads, against a real OpenSSH server: SFTP chosen in the
FTP account page's protocol list by its mnemonic (the port follows), the server test's question
about the server's unknown host key (its fingerprint shown; No stays on the page, Yes goes on),
and the web server page through to the review page, which names the server with its scheme."""

import os
import re

from tarnwick_e2e import E2ETest, LoaderHost, PhpServer, SshServer, main, wait_until


class SftpAccount(E2ETest):
    def test_sftp_account_through_the_host_key_question_to_the_review_page(self):
        ssh = self.serve(SshServer(self.path("ssh")))
        os.makedirs(os.path.join(ssh.account_folder, "www"))
        ssh.give_to_account("www")
        web = self.serve(PhpServer(ssh.account_folder, log=self.path("web.log")))
        loaders = self.serve(LoaderHost(self.path("vendor")))
        wizard = self.start_wizard(env=loaders.env())

        wizard.window("Installation - Tarnwick Sample", timeout=60)
        wizard.click("Next >")
        wizard.choose("I accept the agreement")
        wizard.click("Next >")
        wizard.wait_for("label", "Installation notes")
        wizard.click("Next >")
        wizard.choose("Install to a remote machine")
        wizard.click("Next >")

        wizard.wait_for("label", "FTP server address:")
        self.assertEqual("21", wizard.read_field("FTP port:"))
        wizard.keys("alt+p", "Down")  # the protocol list by its label, then its next entry
        wait_until(lambda: wizard.read_field("FTP port:") == "22", 20, "the port to follow SFTP")
        wizard.wait_for("check box", "Use my SSH agent", enabled=True)
        wizard.type_into("FTP server address:", ssh.host)
        wizard.type_into("FTP port:", str(ssh.port))
        wizard.type_into("FTP username:", ssh.user)
        wizard.type_into("FTP password:", ssh.password)
        wizard.type_into("Create install folder in:", "www")

        # The home of the driver is new: its known_hosts lists no key, so the server test asks.
        fingerprint = re.escape(ssh.fingerprint())
        wizard.click("Next >")
        wizard.wait_text(fingerprint, timeout=120)
        wizard.click("No")
        wizard.wait_gone("label", re.compile(fingerprint))
        wizard.wait_for("push button", "Next >", enabled=True, timeout=60)
        self.assertFalse(os.path.exists(os.path.join(ssh.account_folder, "www", "tarnwick-sample")))

        wizard.click("Next >")
        wizard.wait_text(fingerprint, timeout=120)
        wizard.click("Yes")
        wizard.wait_for("label", "Install location URL:", timeout=120)
        self.assertTrue(os.path.isdir(os.path.join(ssh.account_folder, "www", "tarnwick-sample")))
        wizard.type_into("Install location URL:", web.url("www/"))
        wizard.click("Next >")

        wizard.wait_for("label", "Ready to Install", timeout=120)
        wizard.wait_text(re.escape(f"sftp://{ssh.host}:{ssh.port}"))
        self.assertNotIn(ssh.password, wizard.logs())


if __name__ == "__main__":
    main()
