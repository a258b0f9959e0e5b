// The driver program's entry: the toolkit creates one DriverApp and calls its start-up hook.
// Without a display the toolkit cannot start, and the program ends with its own status for it.
#include "app/DriverApp.h"
#include "platform/NoDisplay.h"

wxIMPLEMENT_APP_NO_MAIN(DriverApp);

int main(int argc, char** argv)
{
    const int status = wxEntry(argc, argv);
    return DriverApp::NoDisplay() ? platform::kNoDisplayStatus : status;
}
