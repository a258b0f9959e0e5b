// The driver program's entry: the toolkit creates one DriverApp and calls its start-up hook.
#include "app/DriverApp.h"

wxIMPLEMENT_APP(DriverApp);
