// The small dialogs driven through their real modal loops: values are set and buttons
// clicked from inside the loop, then the results and stored values are checked.
#include "GuiTestSupport.h"

#include "gui/CHTTPAuthDlg.h"
#include "report/CContactDetailsDlg.h"
#include "wizard/Wizard_Intro_Panel.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

using guitest::Click;

namespace {
// Looks the child up by id and casts it; the result is null when the id is absent or the window is
// not a text control, and the callers use it without checking, so every id passed must name a text
// control in the dialog.
wxTextCtrl* Text(wxWindow* dialog, int id) { return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id)); }

// Shows the dialog modally; drive runs inside its loop.
int RunModal(wxDialog& dialog, std::function<void()> drive)
{
    // CallAfter queues drive so that it runs only once ShowModal's own event loop is pumping;
    // clicking before ShowModal would act on a dialog that is not yet modal, and ShowModal would
    // then wait for a click that never comes.
    dialog.CallAfter([drive] { drive(); });
    // The value is the code the dialog ended its modal loop with, such as 5100 after Send in the
    // first test.
    return dialog.ShowModal();
}
}  // namespace

// Leading and trailing tabs, spaces and line ends are cut from each field on Send, and a field
// holding only blanks is stored as empty.
TEST(ContactDetailsDlg, SendStoresTrimmedValues)
{
    CContactDetailsDlg dialog(nullptr, 10052, "Setup", wxDefaultPosition, wxSize(400, 230));
    const int result = RunModal(dialog, [&] {
        Text(&dialog, CContactDetailsDlg::ID_NAME)->SetValue("\tAda Lovelace\n");
        Text(&dialog, CContactDetailsDlg::ID_EMAIL)->SetValue("  ada@example.org ");
        Text(&dialog, CContactDetailsDlg::ID_TELEPHONE)->SetValue(" \t\r\n");
        Click(&dialog, CContactDetailsDlg::ID_SEND);
    });
    // Send and Cancel end the loop with 5100 and 5101; the same pair comes back from OK and Cancel
    // in the other dialogs tested here.
    EXPECT_EQ(result, 5100);
    EXPECT_EQ(dialog.GetContactName(), "Ada Lovelace");
    EXPECT_EQ(dialog.GetEmail(), "ada@example.org");
    EXPECT_EQ(dialog.GetTelephone(), "");
}

// Text typed before Cancel is not kept: the getters only report values stored by Send.
TEST(ContactDetailsDlg, CancelStoresNothing)
{
    CContactDetailsDlg dialog(nullptr, 10052, "Setup");
    const int result = RunModal(dialog, [&] {
        Text(&dialog, CContactDetailsDlg::ID_NAME)->SetValue("Ada");
        Click(&dialog, CContactDetailsDlg::ID_CANCEL);
    });
    EXPECT_EQ(result, 5101);
    EXPECT_EQ(dialog.GetContactName(), "");
}

TEST(ContactDetailsDlg, CanBeCreatedByClassName)
{
    // wxCreateDynamicObject builds an object from its class name through wxWidgets' class registry
    // and gives null for a name that is not registered, so this checks both the registration and
    // the type made.
    wxObject* made = wxCreateDynamicObject("CContactDetailsDlg");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CContactDetailsDlg*>(made), nullptr);
    delete made;
}

TEST(ContactDetailsDlg, TrimKeepsInnerBlanksAndNonAscii)
{
    // The control characters at both ends are cut like blanks, while the double inner space and
    // the non-ASCII ë are kept; FromUTF8 makes ë one character rather than two bytes.
    EXPECT_EQ(CContactDetailsDlg::TrimContactValue(wxString::FromUTF8("\x01 Zoë  Ng\x7f ")),
              wxString::FromUTF8("Zoë  Ng"));
    // Input made only of blanks trims to the empty string.
    EXPECT_EQ(CContactDetailsDlg::TrimContactValue("\t\n"), "");
}

// With false as the last argument, the saved FTP user and password are shown and can be edited,
// and the title is the package name followed by " Setup".
TEST(HTTPAuthDlg, WebSiteModeOffersFtpDetailsAndReturnsEditedOnes)
{
    CHTTPAuthDlg dialog(nullptr, "Sample App", "ftpuser", "ftppass", false);
    EXPECT_EQ(dialog.GetTitle(), "Sample App Setup");
    const int result = RunModal(dialog, [&] {
        EXPECT_EQ(Text(&dialog, CHTTPAuthDlg::ID_USER)->GetValue(), "ftpuser");
        EXPECT_EQ(Text(&dialog, CHTTPAuthDlg::ID_PASSWORD)->GetValue(), "ftppass");
        EXPECT_TRUE(Text(&dialog, CHTTPAuthDlg::ID_USER)->IsEditable());
        Text(&dialog, CHTTPAuthDlg::ID_USER)->SetValue(" web user ");
        Text(&dialog, CHTTPAuthDlg::ID_PASSWORD)->SetValue("");
        Click(&dialog, CHTTPAuthDlg::ID_OK);
    });
    EXPECT_EQ(result, 5100);
    EXPECT_EQ(dialog.GetUser(), " web user ");  // unchanged: the caller decides
    EXPECT_EQ(dialog.GetPassword(), "");
}

TEST(HTTPAuthDlg, FtpModeLocksTheUserAndCancelLeavesValuesEmpty)
{
    // With true as the last argument, the user field is read-only and the password starts from the
    // empty string that was passed in.
    CHTTPAuthDlg dialog(nullptr, "Sample App", "ftpuser", "", true);
    const int result = RunModal(dialog, [&] {
        EXPECT_FALSE(Text(&dialog, CHTTPAuthDlg::ID_USER)->IsEditable());
        EXPECT_EQ(Text(&dialog, CHTTPAuthDlg::ID_PASSWORD)->GetValue(), "");
        Click(&dialog, CHTTPAuthDlg::ID_CANCEL);
    });
    EXPECT_EQ(result, 5101);
    // Cancel leaves both getters empty even though the user field was filled when the dialog
    // opened.
    EXPECT_EQ(dialog.GetUser(), "");
    EXPECT_EQ(dialog.GetPassword(), "");
}

TEST(WizardIntroPanel, DefaultTextsAndPicture)
{
    // The panels are given the frame as their parent, and the frame deletes its child windows when
    // it is destroyed at the end of the test, so the raw new is not left behind.
    wxFrame frame(nullptr, wxID_ANY, "host");
    auto* plain = new Wizard_Intro_Panel(&frame, wxNullBitmap);
    EXPECT_EQ(plain->GetTitleText(), "License Agreement");
    EXPECT_EQ(plain->GetSubtitleText(), "Please read the following information before continuing.");
    // wxNullBitmap means no picture; the 53 by 53 bitmap below does count as one.
    EXPECT_FALSE(plain->HasPicture());
    plain->SetTexts("Introduction", "Installation notes");
    EXPECT_EQ(plain->GetTitleText(), "Introduction");

    auto* pictured = new Wizard_Intro_Panel(&frame, wxBitmap(53, 53));
    EXPECT_TRUE(pictured->HasPicture());
}
