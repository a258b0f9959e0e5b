// Every page and dialog of the driver, in English and in German (the catalog the sample package
// carries), shown for real and checked by the layout check: nothing cut, nothing overlapping,
// no mnemonic used twice, at the wizard's smallest size too.
#include "LayoutCheck.h"
#include "SampleSession.h"

#include "support/support.h"
#include "wizard/MyWizard.h"
#include "wizard/WizardPage_Intro.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>

using guitest::ExpectCleanLayout;
using guitest::UiLanguage;

namespace {

class LayoutTest : public testsupport::SandboxedTest, public ::testing::WithParamInterface<UiLanguage> {
protected:
    std::string Name(const std::string& what) const { return what + " (" + GetParam().name + ")"; }
};

// The intro list shows whole folders, and its columns fit without a horizontal scroll bar.
void ExpectListFits(wxListCtrl* list)
{
    ASSERT_TRUE(list->IsShown());
    ASSERT_EQ(list->GetItemCount(), 2);
    int columns = 0;
    for (int c = 0; c < list->GetColumnCount(); ++c) columns += list->GetColumnWidth(c);
    EXPECT_LE(columns, list->GetClientSize().x);
    for (long row = 0; row < list->GetItemCount(); ++row) {
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            EXPECT_GT(list->GetColumnWidth(c), list->GetTextExtent(list->GetItemText(row, c)).x)
                << list->GetItemText(row, c);
        }
    }
}

}  // namespace

TEST_P(LayoutTest, EveryPageFitsItsTextsAtTheWizardsSmallestSize)
{
    guitest::SampleSession session(Sandbox(), GetParam());
    ASSERT_EQ(session.Problem(), "");
    session.SaveInstallations();
    int pages = 0;
    session.WalkWizard([&](MyWizard& wizard, const std::string& page) {
        ++pages;
        if (page == "intro") ExpectListFits(dynamic_cast<WizardPage_Intro*>(wizard.Page(WizardPageId::Intro))->List());
        ExpectCleanLayout(&wizard, Name(page));
        const wxSize smallest = wizard.GetMinSize();
        ASSERT_TRUE(smallest.IsFullySpecified());
        wizard.SetSize(smallest);
        guitest::Settle(&wizard);
        ExpectCleanLayout(&wizard, Name(page + " at the smallest size"));
    });
    EXPECT_EQ(pages, 7);
}

TEST_P(LayoutTest, DialogsFitTheirTextsAndKeepTheAskedSize)
{
    guitest::SampleSession session(Sandbox(), GetParam());
    ASSERT_EQ(session.Problem(), "");
    session.WalkDialogs([&](wxDialog& dialog, const std::string& name, wxSize asked) {
        ExpectCleanLayout(&dialog, Name(name));
        EXPECT_GE(dialog.GetSize().x, asked.x) << Name(name);
        EXPECT_GE(dialog.GetSize().y, asked.y) << Name(name);
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, LayoutTest,
                         ::testing::Values(UiLanguage{"English", wxLANGUAGE_ENGLISH_US},
                                           UiLanguage{"German", wxLANGUAGE_GERMAN}),
                         [](const ::testing::TestParamInfo<UiLanguage>& info) { return std::string(info.param.name); });
