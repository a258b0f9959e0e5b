"""A German user's runs: every page of the wizard with the dialogs it opens and a whole local
installation of the sample to Finish, and a whole remote installation (vsftpd, php -S) with its
status lines. Every text shown in any window or dialog, collected over the accessibility bus
while it shows, must come from the German catalog (sample/po/de_DE.po); the package's own texts
(its name, documents and file names) and values (paths, addresses, numbers) are excepted.
Numbers must use the decimal comma and stand apart from their unit, and one concept has one
word."""

import glob
import json
import os
import re

from catalog_check import Catalog
from tarnwick_e2e import SOURCE_DIR, E2ETest, FtpServer, LoaderHost, PhpServer, main, wait_until

import pyatspi  # after tarnwick_e2e, which chooses the bindings' versions  # noqa: E402

# Known failures, each with what to mend: the test passes over them (and prints them) until
# they are mended. Drop an entry once its fix has landed; the test names the entries it no longer
# meets. A pattern is matched against what a problem says: the words the catalog lacks (all of
# a text's words must be covered by known entries), or the number or word at fault.
KNOWN_FAILURES = []

# GTK names a message box on the accessibility bus by its kind ("Question", "Warning", ...), in
# its own catalog (gtk30), which translates them where the system has the German locale; the
# box's title is the driver's caption.
TOOLKIT_TEXTS = {"Question", "Warning", "Information", "Error"}

# One word per concept: a word on the left is shown where the catalog's word is on the right.
SYNONYMS = {"Kennwort": "Passwort"}


def package_texts():
    """The package's own words (its name and the names of its documents and files) and its
    documents in every language, which the wizard shows as they are."""
    sample = os.path.join(SOURCE_DIR, "sample")
    with open(os.path.join(sample, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    names = [manifest["package_name"], manifest["package_folder_name"]]
    names += [manifest[key]["name"] for key in ("licence", "readme", "intro_file")]
    for _, subfolders, files in os.walk(os.path.join(sample, "app")):
        names += subfolders + files
    documents = []
    for path in glob.glob(os.path.join(sample, "docs", "*")) + glob.glob(os.path.join(sample, "locale-files", "*", "*")):
        with open(path, encoding="utf-8", errors="replace") as f:
            documents.append(f.read())
    words = set()
    for name in names:
        words.update(re.findall(r"[^\W\d_]{2,}", name))
    return words, documents


class Collector:
    """Looks at every shown text of the driver's windows and keeps what the catalog lacks."""

    def __init__(self, wizard, catalog):
        self.wizard, self.catalog = wizard, catalog
        self.exempt_words, self.exempt_texts = package_texts()
        self.problems = {}  # (text, what is wrong) -> where first seen

    def look(self, where):
        texts = [text for text in self.wizard.texts() if text not in TOOLKIT_TEXTS]
        if os.environ.get("E2E_SHOW_TEXTS") == "1":
            print(f"--- {where}: {texts!r}")
        for text, why in self.catalog.problems(texts, self.exempt_words, self.exempt_texts):
            self.problems.setdefault((text, why), where)
        for text in texts:
            for word, right in SYNONYMS.items():
                if re.search(rf"\b{word}", text):
                    self.problems.setdefault((" ".join(text.split()), f"\"{word}\" for \"{right}\""), where)
        return texts


def is_known(why, met):
    """Whether known failures account for the problem; the patterns that did go into met."""
    lacking = "not in the catalog: "
    rest = why[len(lacking):] if why.startswith(lacking) else why
    used = []
    for pattern, _ in KNOWN_FAILURES:
        if re.search(pattern, rest):
            used.append(pattern)
            rest = re.sub(pattern, " ", rest) if why.startswith(lacking) else ""
    if rest.strip():
        return False
    met.update(used)
    return True


class GermanRun(E2ETest):
    def setUp(self):
        super().setUp()
        self.catalog = Catalog(os.path.join(SOURCE_DIR, "sample", "po", "de_DE.po"))
        self.T = self.catalog.tr
        self.loaders = self.serve(LoaderHost(self.path("vendor")))

    def start(self):
        wizard = self.start_wizard(env=self.loaders.env(), language="de_DE")
        seen = Collector(wizard, self.catalog)
        wizard.window(self.T("Installation - %s").replace("%s", "Tarnwick Sample"), timeout=60)
        return wizard, seen

    def first_pages(self, wizard, seen):
        T = self.T
        wizard.wait_for("push button", T("&Next >"), enabled=True)
        seen.look("intro page")
        wizard.click(T("&Next >"))
        wizard.choose(T("I accept the agreement"))
        seen.look("licence page")
        wizard.click(T("&Next >"))
        wizard.wait_for("label", T("Installation notes"))
        seen.look("notes page")
        wizard.click(T("&Next >"))
        wizard.wait_for("radio button", T("Install to this machine"))
        seen.look("installation type page")

    def install_and_finish(self, wizard, seen, box_on_done_page=None):
        """Review page, Install, progress, done page, Finish. box_on_done_page: the name of a
        box that the done page shows first (looked at, then closed with OK)."""
        T = self.T
        wizard.wait_text(re.escape(T("Destination Location:")) + "|" + re.escape(T("FTP settings:")), timeout=60)
        seen.look("review page")
        wizard.click(T("Install"))
        wizard.wait_for_finish(T("&Finish"), each=lambda: seen.look("progress page"))
        if box_on_done_page:
            box = wait_until(lambda: (wizard.dialogs() or [None])[0], what=box_on_done_page)
            seen.look(box_on_done_page)
            wizard.click(re.compile(r"^(OK|" + re.escape(T("OK")) + ")$"), window=box)
            wait_until(lambda: not wizard.dialogs(), what=f"the {box_on_done_page} to close")
        seen.look("done page")
        configure = T("Run Configuration Tool")
        if wizard.find("check box", configure):
            wizard.set_checked(configure, False)
        wizard.click(T("&Finish"))
        self.assertEqual(0, wizard.wait_exit(), wizard.output())

    def test_every_page_and_a_local_installation(self):
        T = self.T
        target = self.path("www")
        os.makedirs(target)
        web = self.serve(PhpServer(target, log=self.path("web.log")))
        wizard, seen = self.start()
        self.first_pages(wizard, seen)

        # The FTP account page and its dialogs, then back to the type page.
        wizard.choose(T("Install to a remote machine"))
        wizard.click(T("&Next >"))
        wizard.wait_for("push button", T("Advanced"))
        seen.look("FTP account page")
        self.look_at_dialog(wizard, seen, T("Advanced"), "upload mode dialog")
        self.look_at_dialog(wizard, seen, T("Change"), "package folder dialog")
        wizard.click(T("< &Back"))

        wizard.choose(T("Install to this machine"))
        wizard.click(T("&Next >"))
        wizard.field(T("Create install folder in:"))
        seen.look("install location page")
        wizard.type_into(T("Create install folder in:"), target)
        wizard.click(T("&Next >"))

        wizard.field(T("Install location URL:"))
        seen.look("web server page")
        wizard.type_into(T("Install location URL:"), web.url())
        wizard.click(T("&Next >"))

        wizard.wait_text(re.escape(T("Destination Location:")), timeout=60)
        # The Cancel question, answered No.
        wizard.click(T("&Cancel", "button"))
        question = wait_until(lambda: (wizard.dialogs() or [None])[0], what="the Cancel question")
        seen.look("Cancel question")
        wizard.click(re.compile(rf"^({re.escape(T('&No', 'button'))}|No)$"), window=question)
        wait_until(lambda: not wizard.dialogs(), what="the Cancel question to close")

        self.install_and_finish(wizard, seen)
        self.assertIn("install_type=local", wizard.record())
        self.report(seen.problems)

    def test_a_remote_installation(self):
        T = self.T
        # Slow transfers keep each status line and speed on the screen long enough to be read.
        ftp = self.serve(FtpServer(self.path("ftp"), extra_config="anon_max_rate=8000\n"))
        web = self.serve(PhpServer(ftp.account_folder, log=self.path("web.log")))
        wizard, seen = self.start()
        seen.exempt_words.update({ftp.user, ftp.login_folder})  # values typed in
        self.first_pages(wizard, seen)
        wizard.choose(T("Install to a remote machine"))
        wizard.click(T("&Next >"))
        wizard.type_into(T("FTP server address:"), ftp.host)
        wizard.type_into(T("FTP port:"), str(ftp.port))
        wizard.type_into(T("FTP username:"), ftp.user)
        wizard.type_into(T("FTP password:"), ftp.password)
        wizard.type_into(T("Create install folder in:"), ftp.login_folder)
        seen.look("FTP account page")
        # (Its folder tree draws itself: the accessibility bus sees no folders in it.)
        self.look_at_dialog(wizard, seen, T("Browse"), "FTP folder browser")
        wizard.click(T("&Next >"))

        # The FTP tests run; then the web server page asks for the address.
        field = T("Install location URL:")

        def web_page():
            seen.look("FTP account page, testing")
            for dialog in wizard.dialogs():
                raise AssertionError(f"unexpected box: {wizard.texts(dialog)}")
            return wizard.find("label", field)
        wait_until(web_page, 120, "the web server page", interval=0.1)
        seen.look("web server page")
        wizard.type_into(field, web.url())
        wizard.click(T("&Next >"))
        # vsftpd refuses SITE CHMOD: the done page lists the permissions to set by hand.
        self.install_and_finish(wizard, seen, box_on_done_page="permissions box")
        self.assertIn("install_type=remote", wizard.record())
        self.assertTrue(os.path.exists(os.path.join(ftp.account_folder, "tarnwick-sample", "index.php")))
        self.report(seen.problems)

    def look_at_dialog(self, wizard, seen, button, name):
        """Opens a dialog with the button, looks at it and closes it with Escape."""
        wizard.click(button)
        dialog = wait_until(lambda: (wizard.dialogs() or [None])[0], what=f"the {name}")
        wait_until(lambda: wizard.texts(dialog), what=f"the {name}'s texts")
        seen.look(name)
        wizard.keys("Escape")
        wait_until(lambda: not wizard.dialogs(), what=f"the {name} to close")
        # A click before the wizard's window has the keyboard again may go to the closing dialog.
        wait_until(lambda: wizard.main_window().getState().contains(pyatspi.STATE_ACTIVE),
                   what="the wizard's window to be active again")

    met = set()  # known failures met by any test of the class

    @classmethod
    def tearDownClass(cls):
        # Status lines show for a moment only, so an entry not met may just have been missed.
        for pattern, what in KNOWN_FAILURES:
            if pattern not in cls.met:
                print(f"known failure not met in these runs (drop it once its fix has landed): {pattern!r} ({what})")

    def report(self, problems):
        unknown = []
        for (text, why), where in sorted(problems.items(), key=lambda item: item[1]):
            if is_known(why, GermanRun.met):
                print(f"known: {where}: {why}: {text!r}")
            else:
                unknown.append(f"{where}: {why}: {text!r}")
        if unknown:
            self.fail("texts shown to a German user that the German catalog lacks:\n" + "\n".join(unknown))


if __name__ == "__main__":
    main()
