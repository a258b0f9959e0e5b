#include "Screenshot.h"

#include "GuiTestSupport.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <string>
#include <thread>

namespace guitest {

void SaveScreenshot(wxWindow& window, const wxString& path)
{
    for (int i = 0; i < 10; ++i) {
        window.Refresh();
        window.Update();
        Pump();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // The client area as the X server has it now (the toolkit's idea of the frame may lag).
    const wxRect r(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
    const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                " +repage '" + std::string(path.utf8_str()) + "'";
    EXPECT_EQ(testsupport::RunCommand(command), 0) << command;
}

}  // namespace guitest
