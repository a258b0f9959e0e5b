// Not a check: draws the error dialog as the wizard shows it for a failed task and saves a
// picture of it for review (bench/screenshots.sh). Runs only when TARNWICK_SCREENSHOT_DIR
// names the folder for the picture.
#include "GuiTestSupport.h"

#include "report/CErrorDlg.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

TEST(Screenshot, ErrorDialog)
{
    wxString folder;
    if (!wxGetEnv("TARNWICK_SCREENSHOT_DIR", &folder)) GTEST_SKIP() << "TARNWICK_SCREENSHOT_DIR not set";

    CErrorDlg::ResetRunFlagsForTesting();
    CErrorDlg dialog(nullptr, nullptr, true, true,
                     "Could not connect to the FTP server ftp.example.org.\n\nWould you like to send a log of this "
                     "setup procedure\nto the provider of this installer in order to report this event?\n",
                     "Tarnwick Sample");
    dialog.Centre();
    dialog.Show();
    for (int i = 0; i < 20; ++i) {  // let the window manager-less X server map and paint it
        guitest::Pump();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const wxRect rect = dialog.GetScreenRect();
    wxBitmap picture(rect.GetWidth(), rect.GetHeight());
    {
        wxScreenDC screen;
        wxMemoryDC memory(picture);
        memory.Blit(0, 0, rect.GetWidth(), rect.GetHeight(), &screen, rect.GetX(), rect.GetY());
    }
    EXPECT_TRUE(picture.SaveFile(folder + "/6-error-dialog.png", wxBITMAP_TYPE_PNG));
    dialog.Hide();
}
