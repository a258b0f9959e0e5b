#pragma once
// Opens the package's help page for a step of the installer (wizard pages 1 to 10, the
// configuration tool 11) in the browser, for the current install settings and locale, without
// any account details in the address. When no browser can show it, a message says so and gives
// the address (parent: the window the message belongs to). GUI thread.
class CInstaller;
class package_description;
class wxWindow;

void OpenHelpPage(wxWindow* parent, CInstaller& installer, const package_description& description, int page);
