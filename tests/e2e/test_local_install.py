"""The sample installed into a local folder through every page of the wizard, by the labels a
user reads: the folder served by php -S as the web server, the Loaders from the local stand-in
for the vendor's download hosts. Ends with Finish: exit 0, the files in place, a record saved."""

import os

from tarnwick_e2e import E2ETest, LoaderHost, PhpServer, main


class LocalInstallation(E2ETest):
    def test_installs_the_sample_through_every_page(self):
        target = self.path("www")
        os.makedirs(target)
        web = self.serve(PhpServer(target, log=self.path("web.log")))
        loaders = self.serve(LoaderHost(self.path("vendor")))
        wizard = self.start_wizard(env=loaders.env())

        wizard.window("Installation - Tarnwick Sample", timeout=60)
        wizard.wait_for("label", "Welcome to the Tarnwick Sample Installation Wizard")
        wizard.click("Next >")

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

        # The review page: the choices, then Install.
        wizard.wait_text(r"Destination Location:", timeout=60)
        wizard.click("Install")

        wizard.wait_for_finish()
        wizard.wait_for("label", "Install wizard Completed")
        if wizard.find("check box", "Run Configuration Tool"):
            wizard.set_checked("Run Configuration Tool", False)
        wizard.click("Finish")

        self.assertEqual(0, wizard.wait_exit(), wizard.output())
        installed = os.path.join(target, "tarnwick-sample")
        for name in ("index.php", "config/config.php", "quorvex/quorvex-encoded-file.php"):
            self.assertTrue(os.path.exists(os.path.join(installed, name)), name)
        record = wizard.record()
        self.assertIn("install_type=local", record)
        self.assertIn("package_uploaded=1", record)


if __name__ == "__main__":
    main()
