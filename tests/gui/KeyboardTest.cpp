// The wizard by keyboard: every page's fields, choices and buttons carry mnemonics that no other
// control of the page shares (English and German), each page opens on its first field or main
// choice, no panel is a tab stop, the buttons are reached in the order shown, Escape is Cancel,
// and the exit question's default is No.
#include "GuiTestSupport.h"
#include "LayoutCheck.h"
#include "SampleSession.h"
#include "SampleWizard.h"

#include "gui/Keyboard.h"
#include "support/support.h"
#include "wizard/MyWizard.h"
#include "wizard/WizardPage_Intro.h"
#include "wizard/Wizard_Panel_FTP_Account.h"
#include "wizard/Wizard_Panel_HTTP.h"
#include "wizard/Wizard_Panel_Install_Loc.h"
#include "wizard/Wizard_Panel_License.h"
#include "wizard/Wizard_Panel_Local_Remote.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <map>

using guitest::ModalScript;
using guitest::UiLanguage;
using P = WizardPageId;

namespace {

std::string Text(const wxString& text) { return std::string(text.utf8_str().data()); }

std::string Describe(wxWindow* window)
{
    const auto* control = dynamic_cast<wxControl*>(window);
    return Text(window->GetClassInfo()->GetClassName()) + " '" +
           (control ? Text(control->GetLabel()) : std::string()) + "'";
}

bool IsField(wxWindow* window)
{
    if (auto* text = dynamic_cast<wxTextCtrl*>(window)) return text->IsEditable() && !text->IsMultiLine();
    return dynamic_cast<wxListCtrl*>(window) != nullptr;
}

// The mnemonics of the controls the keyboard reaches on a page: its buttons, radio buttons and
// check boxes by their own labels, each field by the label just before it. Faults: a control
// without one, and a letter used twice.
class MnemonicWalk {
public:
    std::vector<std::string> faults;

    void Walk(wxWindow* container)
    {
        wxWindow* previous = nullptr;
        for (wxWindow* child : container->GetChildren()) {
            if (child->IsTopLevel() || !child->IsShown()) continue;
            if (dynamic_cast<wxButton*>(child) || dynamic_cast<wxRadioButton*>(child) ||
                dynamic_cast<wxCheckBox*>(child)) {
                Take(child, dynamic_cast<wxControl*>(child)->GetLabel(), Describe(child));
            } else if (IsField(child)) {
                auto* label = dynamic_cast<wxStaticText*>(previous);
                if (!label) faults.push_back(Describe(child) + " has no label before it");
                else Take(child, label->GetLabel(), Describe(child) + " labelled '" + Text(label->GetLabel()) + "'");
            } else if (!dynamic_cast<wxControl*>(child) || child->GetChildren().GetCount() > 0) {
                Walk(child);  // panels and static boxes
            }
            previous = child;
        }
    }

    void Take(wxWindow*, const wxString& label, const std::string& what)
    {
        const wxUniChar letter = MnemonicOf(label);
        if (letter == 0) {
            faults.push_back(what + " has no mnemonic");
            return;
        }
        owners_[letter].push_back(what);
    }

    void Report()
    {
        for (const auto& [letter, owners] : owners_) {
            if (owners.size() < 2) continue;
            std::string line = "Alt+" + Text(wxString(letter)) + " is used by";
            for (const std::string& owner : owners) line += " " + owner;
            faults.push_back(line);
        }
    }

private:
    std::map<wxUniChar, std::vector<std::string>> owners_;
};

class KeyboardTest : public testsupport::SandboxedTest, public ::testing::WithParamInterface<UiLanguage> {};

}  // namespace

TEST_P(KeyboardTest, EveryPageGivesItsFieldsChoicesAndButtonsMnemonicsOfTheirOwn)
{
    guitest::SampleSession session(Sandbox(), GetParam());
    ASSERT_EQ(session.Problem(), "");
    session.SaveInstallations();
    bool configure = false;
    MyWizard* wizard = session.NewWizard(&configure);
    wizard->Show();
    // Every page a user can stand on with the keyboard; the progress page has no control of its
    // own (its Install label is the review page's Next).
    const std::pair<P, const char*> pages[] = {
        {P::Intro, "intro"},          {P::License, "licence"},     {P::IntroFile, "notes"},
        {P::Local_Remote, "type"},    {P::Install_Loc, "location"}, {P::FTP_Account, "ftp-account"},
        {P::HTTP, "web-server"},      {P::Review, "review"},       {P::Done, "done"}};
    // Each page from the licence page, which checks nothing; the way back there checks nothing
    // either. Questions on the way (none expected) are answered, not waited for.
    ModalScript script({}, [](wxDialog*) { return static_cast<int>(wxID_CANCEL); });
    for (const auto& [page, name] : pages) {
        if (page != P::Intro && wizard->GetCurrentPage() != wizard->Page(P::License))
            wizard->ShowPage(wizard->Page(P::License), false);
        if (wizard->GetCurrentPage() != wizard->Page(page)) wizard->ShowPage(wizard->Page(page), true);
        guitest::Settle(wizard);
        MnemonicWalk walk;
        walk.Walk(wizard);  // the current page and the wizard's buttons; other pages are hidden
        walk.Report();
        for (const std::string& fault : walk.faults) ADD_FAILURE() << name << " (" << GetParam().name << "): " << fault;
    }
    wizard->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Languages, KeyboardTest,
                         ::testing::Values(UiLanguage{"English", wxLANGUAGE_ENGLISH_US},
                                           UiLanguage{"German", wxLANGUAGE_GERMAN}),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) { return std::string(info.param.name); });

namespace {

class WizardKeyboardTest : public guitest::SampleWizardTest {
protected:
    void SetUp() override
    {
        SampleWizardTest::SetUp();
        Wizard().Show();
    }
    // The panels below window that the keyboard could stop on although they show nothing to use.
    static void CollectFocusablePanels(wxWindow* window, std::vector<std::string>* found)
    {
        for (wxWindow* child : window->GetChildren()) {
            if (child->IsTopLevel()) continue;
            if (dynamic_cast<wxPanel*>(child) && child->AcceptsFocus())
                found->push_back(Text(child->GetClassInfo()->GetClassName()));
            CollectFocusablePanels(child, found);
        }
    }
};

}  // namespace

TEST_F(WizardKeyboardTest, EachPageOpensOnItsFirstFieldOrMainChoiceAndNoPanelIsATabStop)
{
    auto control = [&](P page, int id) { return Wizard().Page(page)->FindWindow(id); };
    struct Case {
        P page;
        const char* name;
        std::function<wxWindow*()> expected;
    } cases[] = {
        // The licence text is read-only: the choice is what the page asks for (declined at first).
        {P::License, "licence", [&] { return control(P::License, Wizard_Panel_License::ID_DECLINE); }},
        {P::Local_Remote, "type", [&] { return control(P::Local_Remote, Wizard_Panel_Local_Remote::ID_REMOTE); }},
        {P::Install_Loc, "location", [&] { return control(P::Install_Loc, Wizard_Panel_Install_Loc::ID_FOLDER); }},
        {P::FTP_Account, "ftp-account", [&] { return control(P::FTP_Account, Wizard_Panel_FTP_Account::ID_HOST); }},
        {P::HTTP, "web-server", [&] { return control(P::HTTP, Wizard_Panel_HTTP::ID_URL); }},
        // Nothing to type or choose: Enter goes on.
        {P::Review, "review", [&] { return static_cast<wxWindow*>(Wizard().NextButton()); }},
    };
    for (const Case& c : cases) {
        // Back to the licence first: a page left backwards checks nothing.
        if (Current() != P::License) Wizard().ShowPage(Wizard().Page(P::License), false);
        // The review page is reached with Next enabled (the licence accepted on the way).
        if (c.page == P::Review) guitest::SelectRadio(Wizard().Page(P::License), Wizard_Panel_License::ID_ACCEPT);
        Show(c.page);
        guitest::Settle(&Wizard());
        // The tests of other programs share the display, and one of their windows may hold the
        // keyboard for a moment: ours is raised until it has it again (a bounded number of times).
        wxWindow* focus = wxWindow::FindFocus();
        for (int attempt = 0; !focus && attempt < 20; ++attempt) {
            Wizard().Raise();
            guitest::Settle(&Wizard());
            focus = wxWindow::FindFocus();
        }
        ASSERT_NE(c.expected(), nullptr) << c.name;
        EXPECT_EQ(focus, c.expected()) << c.name << ": the focus is on "
                                       << (focus ? Describe(focus) : std::string("nothing"));
        std::vector<std::string> panels;
        CollectFocusablePanels(Wizard().GetCurrentPage(), &panels);
        for (const std::string& panel : panels) ADD_FAILURE() << c.name << ": " << panel << " is a tab stop";
    }
}

TEST_F(WizardKeyboardTest, ButtonsComeAfterThePageInTheOrderShown)
{
    // The order of a window's children is the keyboard's order through them.
    std::vector<wxWindow*> order(Wizard().GetChildren().begin(), Wizard().GetChildren().end());
    auto at = [&](wxWindow* window) { return std::find(order.begin(), order.end(), window) - order.begin(); };
    const auto help = at(Wizard().HelpButton()), back = at(Wizard().BackButton()), next = at(Wizard().NextButton()),
               cancel = at(Wizard().CancelButton());
    EXPECT_LT(help, back);
    EXPECT_LT(back, next);
    EXPECT_LT(next, cancel);
    for (int page = 0; page < 10; ++page)
        EXPECT_LT(at(Wizard().Page(static_cast<P>(page))), help) << "page " << page << " comes after the buttons";
}

TEST_F(WizardKeyboardTest, EscapeAsksAsCancelDoesWithNoAsTheDefault)
{
    Show(P::FTP_Account);
    ModalScript script({wxID_NO});
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&Wizard());
    Wizard().GetEventHandler()->ProcessEvent(escape);
    guitest::Pump();
    ASSERT_EQ(script.Messages().size(), 1u) << "Escape did not ask";
    EXPECT_TRUE(script.Messages()[0].text.EndsWith("Exit this program?"));
    EXPECT_TRUE(script.Messages()[0].style & wxNO_DEFAULT) << "Yes is the default";
    EXPECT_TRUE(Wizard().IsShown());
    EXPECT_FALSE(Wizard().RollbackStarted());
}
