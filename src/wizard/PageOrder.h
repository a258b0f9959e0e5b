#pragma once
// The wizard's page-order rules in one place, free of windows so that they can be read and
// tested against the table they come from. Every page's previous/next function asks here;
// MyWizard gathers the inputs at the moment of the call (GUI thread), since the pages change
// the install settings as the user moves and the chain must adapt.

// The ten pages in creation order; the numbers + 1 are the help page numbers.
enum class WizardPageId { Intro, License, IntroFile, Local_Remote, Install_Loc, FTP_Account, HTTP, Review,
                          Actions, Done, None };

// Install mode as kept in the install settings.
enum InstallMode { kModeFresh = 0, kModeContinue = 1, kModeUninstall = 2, kModeConfigure = 3, kModeUpgrade = 4,
                   kModeRepair = 5 };

struct PageOrderInputs {
    bool licence = false;           // the licence document has a name
    bool notes = false;             // the installation-notes document has a name
    bool local_offered = false;     // the package offers a local installation
    bool remote = true;             // FTP installation (the engine's remote flag)
    bool needs_web = false;         // launch page, post-install script or encoded files
    bool previous_selected = false; // a previous installation is selected on the intro page
    int mode = kModeFresh;          // stored install mode; for Intro's next: the choice selected now
    bool package_uploaded = false;  // step flags of the current installation
    bool product_verified = false;
    bool post_install_script = false;
    bool post_install_left = false; // a post-install script the run itself has still to run
    bool local_chosen = false;      // "Install to this machine" is selected on the type page
};

class PageOrder {
public:
    static WizardPageId Next(WizardPageId page, const PageOrderInputs& in);
    static WizardPageId Previous(WizardPageId page, const PageOrderInputs& in);

private:
    static WizardPageId IntroNext(const PageOrderInputs& in);
    static WizardPageId LocationPrevious(const PageOrderInputs& in);
};
