#pragma once
// The driver's windows over the built sample package, in one language: a real engine in a
// sandbox (it writes the package's catalogs into its files folder beside the driver, as at
// start-up), the locale for the language, saved installations for the intro page's list, and
// every page and dialog shown the way the driver shows them. The layout check and the
// screenshots walk the same windows. GUI thread.
#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "package/package_description.h"
#include "package/section_table.h"

class CInstaller;
class MyWizard;
class wxLocale;

namespace guitest {

struct UiLanguage {
    const char* name;  // "English", "German"
    int language;      // the toolkit's language code
};

class SampleSession {
public:
    // sandbox: an empty folder of the test's own; it becomes the configuration home.
    SampleSession(const std::string& sandbox, const UiLanguage& language);
    ~SampleSession();

    // Empty when the session is usable, else why not (for ASSERT).
    const std::string& Problem() const { return problem_; }

    // Saves two installations, one remote with a long folder, one local, both shown in the
    // intro page's list.
    void SaveInstallations();

    // Runs the wizard modally and calls visit(name) with each page shown in turn: the intro page
    // (with the saved installations when there are any), licence, notes, notes kept outside,
    // installation type, install location, FTP account. visit may resize the window; the next
    // page is shown at the normal size.
    void WalkWizard(const std::function<void(MyWizard& wizard, const std::string& page)>& visit);

    // A wizard over the session's engine, not shown and not run (the caller destroys it).
    MyWizard* NewWizard(bool* configure);

    // Every other dialog of the driver, shown (not modally) one after the other at the size its
    // callers ask for; visit(dialog, name, asked size), then the dialog goes.
    void WalkDialogs(const std::function<void(wxDialog& dialog, const std::string& name, wxSize asked)>& visit);

private:
    std::string sandbox_;
    std::string package_;
    std::string problem_;
    section_table table_;
    package_description description_;
    std::unique_ptr<CInstaller> installer_;
    std::unique_ptr<wxLocale> locale_;
};

}  // namespace guitest
