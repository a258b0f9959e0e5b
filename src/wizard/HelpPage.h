#pragma once
// Opens the package's help page for a step of the installer (wizard pages 1 to 10, the
// configuration tool 11) in the browser, for the current install settings and locale, without
// any account details in the address. GUI thread.
class CInstaller;
class package_description;

void OpenHelpPage(CInstaller& installer, const package_description& description, int page);
