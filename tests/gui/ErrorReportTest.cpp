// The error dialog's once-per-run report offer, and the report posted to a real local HTTP
// server (php -S): field order and contents, the "OK" rule, and the fallback endpoint.
#include "GuiTestSupport.h"

#include "report/CErrorDlg.h"
#include "report/CContactDetailsDlg.h"
#include "report/SendErrorReport.h"
#include "report/UploadErrorReport.h"
#include "support/ChildProcess.h"
#include "support/PhpServer.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

using guitest::Click;
using guitest::ModalScript;
using testsupport::PhpServer;

namespace {
// FindWindow gives null for an unknown id, and the result is used unchecked, so id must name a
// child of the dialog.
bool Shown(wxWindow* dialog, int id) { return dialog->FindWindow(id)->IsShown(); }
}  // namespace

TEST(ErrorDlg, OnlyTheFirstDialogOfARunOffersTheReport)
{
    // The once-per-run flags are static, so they are reset here; otherwise a dialog from an
    // earlier test would already have used up the offer.
    CErrorDlg::ResetRunFlagsForTesting();
    // The fourth argument differs between the two dialogs: false here hides Cancel and labels the
    // main button "OK", and true below shows Cancel and labels it "Retry".
    CErrorDlg first(nullptr, nullptr, true, false, "Upload failed.", "Sample");
    EXPECT_TRUE(first.SendOffered());
    EXPECT_TRUE(Shown(&first, CErrorDlg::ID_SEND));
    EXPECT_TRUE(Shown(&first, CErrorDlg::ID_VIEW_LOG));
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(first.FindWindow(CErrorDlg::ID_SEND))->GetValue());
    EXPECT_FALSE(Shown(&first, CErrorDlg::ID_CANCEL));  // no retry: only OK
    EXPECT_EQ(first.FindWindow(CErrorDlg::ID_OK)->GetLabel(), "OK");

    // This is the second dialog in the same run, so the report box is hidden and unticked whatever
    // the other arguments say.
    CErrorDlg second(nullptr, nullptr, true, true, "Again.", "Sample");
    EXPECT_FALSE(second.SendOffered());
    EXPECT_FALSE(Shown(&second, CErrorDlg::ID_SEND));
    EXPECT_TRUE(Shown(&second, CErrorDlg::ID_VIEW_LOG));  // the log, though, can always be viewed
    EXPECT_FALSE(dynamic_cast<wxCheckBox*>(second.FindWindow(CErrorDlg::ID_SEND))->GetValue());
    EXPECT_TRUE(Shown(&second, CErrorDlg::ID_CANCEL));
    EXPECT_EQ(second.FindWindow(CErrorDlg::ID_OK)->GetLabel(), "Retry");
}

TEST(ErrorDlg, ButtonsCloseWithTheirCodesAndTheBoxValue)
{
    // Each case says whether to untick the box, which button to press, and the close code and
    // SendRequested value expected.
    struct Case {
        bool untick;
        int button;
        int code;
        bool send;
    } cases[] = {{false, CErrorDlg::ID_OK, 5100, true},
                 {true, CErrorDlg::ID_OK, 5100, false},
                 {false, CErrorDlg::ID_CANCEL, 5101, true}};
    for (const Case& c : cases) {
        // The reset is repeated for each case so that every dialog is the first of its run and
        // starts with the box ticked; without it, only the first case would offer the report.
        CErrorDlg::ResetRunFlagsForTesting();
        int views = 0;
        // The second argument is the view-log callback. Counting its calls shows that View Log
        // runs it exactly once and leaves the dialog open for the button clicked next.
        CErrorDlg dialog(nullptr, [&] { ++views; }, true, true, "Failed.", "Sample");
        dialog.CallAfter([&] {
            Click(&dialog, CErrorDlg::ID_VIEW_LOG);
            // In the third case the box stays ticked and Cancel still reports SendRequested as
            // true, so the box value is read apart from the button that closed the dialog.
            if (c.untick) dynamic_cast<wxCheckBox*>(dialog.FindWindow(CErrorDlg::ID_SEND))->SetValue(false);
            Click(&dialog, c.button);
        });
        EXPECT_EQ(dialog.ShowModal(), c.code);
        EXPECT_EQ(dialog.SendRequested(), c.send);
        EXPECT_EQ(views, 1);
    }
}

// The fixture runs a real PHP built-in server inside the test sandbox, builds the report and
// context values, and records the folders the code asks to open.
class ReportUpload : public testsupport::SandboxedTest {
protected:
    // The endpoint records the posted fields, in order, and answers with `answer`.
    std::unique_ptr<PhpServer> StartEndpoint(const std::string& answer)
    {
        // The answer file is read on every request, so the response body is exactly this string,
        // with any trailing newline or blank included.
        testsupport::WriteFile(InSandbox("web/answer.txt"), answer);
        // The script appends one line per posted field in the order received. Each value is
        // hex-encoded so that newlines, NUL bytes and UTF-8 survive the file and compare byte for
        // byte.
        testsupport::WriteFile(InSandbox("web/m.php"),
                               "<?php\n"
                               "$out = '';\n"
                               "foreach ($_POST as $k => $v) { $out .= $k . '=' . bin2hex($v) . \"\\n\"; }\n"
                               "file_put_contents(__DIR__ . '/posted.txt', $out, FILE_APPEND);\n"
                               "echo file_get_contents(__DIR__ . '/answer.txt');\n");
        auto server = std::make_unique<PhpServer>();
        // This is EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function
        // that returns a value; a server that failed to start is still returned, and the test's
        // later checks then fail.
        EXPECT_TRUE(server->Start(InSandbox("web"))) << server->Error();
        return server;
    }
    std::string Posted() { return testsupport::ReadFile(InSandbox("web/posted.txt")); }

    // Gives two lowercase hex digits per byte, high half first, matching PHP's bin2hex. For
    // example, the byte 0x41 becomes "41".
    static std::string Hex(const std::string& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        // The bytes are read as unsigned char, so values of 0x80 and above, such as the UTF-8
        // bytes of the curly quotes, shift into 0 to 15 instead of going negative.
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }

    error_report Report()
    {
        error_report report;
        // The curly quotes are non-ASCII, so this checks that msg is sent as UTF-8.
        report.message = wxString::FromUTF8("Upload of “index.php” failed.");
        report.contact = {"Ada", "ada@example.org", "+44 1"};
        // The explicit length keeps the embedded NUL and the bytes after it, which construction
        // from a plain char pointer would cut off at the NUL.
        report.log = std::string("[2026/12/13 10:00:00] line\n\0binary", 35);
        report.package_name = "Sample App";
        report.manufacturer_email = "vendor@example.org";
        return report;
    }

    report_context Context(const std::string& primary, const std::string& secondary)
    {
        // The log file is written so that SendErrorReport has real log text to attach; the posted
        // log field is checked against this content.
        testsupport::WriteFile(InSandbox("logs/QuorvexInstallerLog_3.txt"), "log text\n");
        report_context context;
        context.package_name = "Sample App";
        context.manufacturer_email = "vendor@example.org";
        context.log_path = InSandbox("logs/QuorvexInstallerLog_3.txt");
        context.log_folder = InSandbox("logs/");
        context.settings.primary_endpoint = primary;
        context.settings.secondary_endpoint = secondary;
        context.settings.support_email = "help@example.org";
        // The context records the folder instead of opening a file manager; opened_ belongs to the
        // fixture, so it outlives the context that holds this lambda.
        context.open_folder = [this](const wxString& folder) { opened_.push_back(folder); };
        return context;
    }

    // Fills the contact dialog from inside its modal loop and presses Send (or Cancel).
    static int DriveContact(wxDialog* dialog, bool send)
    {
        // The clicks are queued so they run inside the contact dialog's modal loop. The name "Ada
        // " carries a trailing blank that the sent report must have trimmed.
        dialog->CallAfter([dialog, send] {
            dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CContactDetailsDlg::ID_NAME))->SetValue("Ada ");
            Click(dialog, send ? CContactDetailsDlg::ID_SEND : CContactDetailsDlg::ID_CANCEL);
        });
        // As in the other handlers in these files, wxID_NONE is returned once the clicks are
        // queued, so the real dialog runs and ends through them.
        return wxID_NONE;
    }

    std::vector<wxString> opened_;
};

TEST_F(ReportUpload, PostsTheFormFieldsInOrderWithExactContents)
{
    auto server = StartEndpoint("OK");
    // This is an ASSERT so that a failed upload stops the test before the posted fields are
    // compared.
    ASSERT_TRUE(UploadErrorReport(server->Url("m.php"), Report()));
    const error_report r = Report();
    // The expected order is name, email, tel, msg, log, package-name, manufacturer,
    // manufacturer-email. The report sets no manufacturer, so the text "not set" is expected in
    // its place.
    const std::string expected = "name=" + Hex("Ada") + "\nemail=" + Hex("ada@example.org") + "\ntel=" +
                                 Hex("+44 1") + "\nmsg=" + Hex(r.message.utf8_str().data()) + "\nlog=" +
                                 Hex(r.log) + "\npackage-name=" + Hex("Sample App") + "\nmanufacturer=" +
                                 Hex("not set") + "\nmanufacturer-email=" + Hex("vendor@example.org") + "\n";
    EXPECT_EQ(Posted(), expected);
}

TEST_F(ReportUpload, OnlyTheExactBodyOkCountsAsAccepted)
{
    // Each answer gets a fresh server and overwrites answer.txt. A trailing newline, lower case, a
    // leading blank or other text are all refused.
    for (const char* answer : {"OK\n", "ok", " OK", "FAILED"}) {
        auto server = StartEndpoint(answer);
        EXPECT_FALSE(UploadErrorReport(server->Url("m.php"), Report())) << answer;
    }
    // Nothing listens on the free port, so the connection is refused; that counts as a failed
    // upload rather than an error that escapes.
    EXPECT_FALSE(UploadErrorReport("http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/",
                                   Report()));
}

TEST_F(ReportUpload, FallsBackToTheSecondEndpoint)
{
    auto secondary = StartEndpoint("OK");
    // The primary endpoint points at an empty port, so only the secondary can take the report.
    const std::string primary = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/m.php";
    ModalScript script({}, [](wxDialog* d) { return DriveContact(d, true); });
    EXPECT_TRUE(SendErrorReport(nullptr, "Upload failed.", Context(primary, secondary->Url("m.php"))));
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].text, "The report was sent successfully.");
    EXPECT_EQ(script.Messages()[0].caption, "Sample App");
    EXPECT_TRUE(script.Messages()[0].style & wxICON_INFORMATION);
    EXPECT_TRUE(opened_.empty());
    // The name "Ada " typed in the contact dialog arrives as "Ada", and the log field carries the
    // file named in log_path.
    EXPECT_NE(Posted().find("name=" + Hex("Ada") + "\n"), std::string::npos);  // trimmed
    EXPECT_NE(Posted().find("log=" + Hex("log text\n") + "\n"), std::string::npos);
}

TEST_F(ReportUpload, BothEndpointsFailingShowsTheLogFolder)
{
    // This endpoint answers "OK\n", which the exact-body rule refuses, so both the unreachable
    // primary and this secondary fail.
    auto refusing = StartEndpoint("OK\n");
    const std::string primary = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/m.php";
    ModalScript script({}, [](wxDialog* d) { return DriveContact(d, true); });
    EXPECT_FALSE(SendErrorReport(nullptr, "Upload failed.", Context(primary, refusing->Url("m.php"))));
    ASSERT_EQ(script.Messages().size(), 1u);
    // The message names the primary URL, the file name part of log_path and the support email, and
    // the log folder is then opened exactly once.
    EXPECT_EQ(script.Messages()[0].text,
              "There was a problem sending the error report to:\n" + primary +
                  "\n\nThis application will now open the file manager to show the folder\ncontaining the log file "
                  "'QuorvexInstallerLog_3.txt'\n\nPlease email this file to help@example.org");
    EXPECT_TRUE(script.Messages()[0].style & wxICON_EXCLAMATION);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], InSandbox("logs/"));
}

TEST_F(ReportUpload, CancelledContactDetailsSendNothing)
{
    auto server = StartEndpoint("OK");
    ModalScript script({}, [](wxDialog* d) { return DriveContact(d, false); });
    // Cancel in the contact dialog stops everything: false is returned, no message is shown, no
    // folder is opened and nothing is posted.
    EXPECT_FALSE(SendErrorReport(nullptr, "Upload failed.", Context(server->Url("m.php"), server->Url("m.php"))));
    EXPECT_TRUE(script.Messages().empty());
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(Posted(), "");
}
