// The page-order rules read against their table: one row per rule and branch.
#include "wizard/PageOrder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
using P = WizardPageId;

// One table row holds the page to start from and whether to go forward (Next) or back (Previous).
// It also holds the changes to make to the default inputs and the page expected, and label names
// the row in failure messages.
struct OrderCase {
    const char* label;
    P page;
    bool forward;
    // Applied to a fresh Base() before the call. A row changes only the fields its rule looks at,
    // so each remote/local pair of rows differs only in clearing remote.
    std::function<void(PageOrderInputs&)> set;
    // P::None stands for no further page, as forward from Done and back from Intro.
    P expected;
};

// A fresh installation with neither licence, notes nor local offer: the defaults.
PageOrderInputs Base() { return PageOrderInputs{}; }

// Some rows set a flag that must not count, to pin down which rule wins. "intro fresh+sel remote"
// sets licence yet expects FTP_Account, "location back local offer" sets licence yet returns to
// Local_Remote, and "ftp next configure" sets needs_web yet goes to Done. In the fresh intro rows
// each drops the flag that decided the row before it, so the first optional page moves from
// License to IntroFile to Local_Remote to FTP_Account.
const OrderCase kCases[] = {
    // Intro, fresh without a selected installation: the first optional page that applies.
    {"intro fresh, licence", P::Intro, true, [](auto& in) { in.licence = in.notes = in.local_offered = true; }, P::License},
    {"intro fresh, notes", P::Intro, true, [](auto& in) { in.notes = in.local_offered = true; }, P::IntroFile},
    {"intro fresh, local offer", P::Intro, true, [](auto& in) { in.local_offered = true; }, P::Local_Remote},
    {"intro fresh, nothing optional", P::Intro, true, [](auto&) {}, P::FTP_Account},
    // Intro, fresh with a selected installation: skip licence, notes and type.
    {"intro fresh+sel remote", P::Intro, true, [](auto& in) { in.previous_selected = in.licence = true; }, P::FTP_Account},
    {"intro fresh+sel local", P::Intro, true, [](auto& in) { in.previous_selected = true; in.remote = false; }, P::Install_Loc},
    {"intro uninstall remote", P::Intro, true, [](auto& in) { in.mode = kModeUninstall; }, P::FTP_Account},
    {"intro uninstall local", P::Intro, true, [](auto& in) { in.mode = kModeUninstall; in.remote = false; }, P::Install_Loc},
    // Intro, configure.
    {"intro configure remote", P::Intro, true, [](auto& in) { in.mode = kModeConfigure; }, P::FTP_Account},
    {"intro configure local", P::Intro, true, [](auto& in) { in.mode = kModeConfigure; in.remote = false; }, P::Done},
    // Intro, continue.
    {"intro continue remote, not placed", P::Intro, true,
     [](auto& in) { in.mode = kModeContinue; in.package_uploaded = true; }, P::FTP_Account},
    {"intro continue local, not placed", P::Intro, true,
     [](auto& in) { in.mode = kModeContinue; in.remote = false; in.product_verified = true; }, P::Install_Loc},
    {"intro continue placed and finished", P::Intro, true,
     [](auto& in) { in.mode = kModeContinue; in.package_uploaded = in.product_verified = in.post_install_script = true; },
     P::Done},
    {"intro continue placed, needs web", P::Intro, true,
     [](auto& in) { in.mode = kModeContinue; in.package_uploaded = in.product_verified = in.needs_web = true; }, P::HTTP},
    {"intro continue placed, no web", P::Intro, true,
     [](auto& in) { in.mode = kModeContinue; in.package_uploaded = in.product_verified = true; }, P::Done},
    // License and IntroFile.
    {"license next notes", P::License, true, [](auto& in) { in.notes = true; }, P::IntroFile},
    {"license next local", P::License, true, [](auto& in) { in.local_offered = true; }, P::Local_Remote},
    {"license next ftp", P::License, true, [](auto&) {}, P::FTP_Account},
    {"license back", P::License, false, [](auto&) {}, P::Intro},
    {"notes next local", P::IntroFile, true, [](auto& in) { in.local_offered = true; }, P::Local_Remote},
    {"notes next ftp", P::IntroFile, true, [](auto&) {}, P::FTP_Account},
    {"notes back licence", P::IntroFile, false, [](auto& in) { in.licence = true; }, P::License},
    {"notes back intro", P::IntroFile, false, [](auto&) {}, P::Intro},
    // Local_Remote.
    {"type next local", P::Local_Remote, true, [](auto& in) { in.local_chosen = true; }, P::Install_Loc},
    {"type next untouched is remote", P::Local_Remote, true, [](auto&) {}, P::FTP_Account},
    {"type back notes", P::Local_Remote, false, [](auto& in) { in.notes = in.licence = true; }, P::IntroFile},
    {"type back licence", P::Local_Remote, false, [](auto& in) { in.licence = true; }, P::License},
    {"type back intro", P::Local_Remote, false, [](auto&) {}, P::Intro},
    // Install_Loc and FTP_Account share their way back.
    {"location back continue", P::FTP_Account, false, [](auto& in) { in.mode = kModeContinue; in.local_offered = true; }, P::Intro},
    {"location back configure", P::Install_Loc, false, [](auto& in) { in.mode = kModeConfigure; }, P::Intro},
    {"location back uninstall", P::Install_Loc, false, [](auto& in) { in.mode = kModeUninstall; }, P::Intro},
    {"location back fresh+sel", P::FTP_Account, false, [](auto& in) { in.previous_selected = in.local_offered = true; }, P::Intro},
    {"location back local offer", P::Install_Loc, false, [](auto& in) { in.local_offered = in.licence = true; }, P::Local_Remote},
    {"location back via type rule, notes", P::FTP_Account, false, [](auto& in) { in.notes = true; }, P::IntroFile},
    {"location back via type rule, licence", P::FTP_Account, false, [](auto& in) { in.licence = true; }, P::License},
    {"location back via type rule, none", P::FTP_Account, false, [](auto&) {}, P::Intro},
    {"install loc next web", P::Install_Loc, true, [](auto& in) { in.needs_web = true; }, P::HTTP},
    {"install loc next no web", P::Install_Loc, true, [](auto&) {}, P::Review},
    {"install loc next no web, continue placed", P::Install_Loc, true,
     [](auto& in) { in.mode = kModeContinue; in.package_uploaded = in.product_verified = true; }, P::Done},
    {"ftp next configure", P::FTP_Account, true, [](auto& in) { in.mode = kModeConfigure; in.needs_web = true; }, P::Done},
    {"ftp next web", P::FTP_Account, true, [](auto& in) { in.needs_web = true; }, P::HTTP},
    {"ftp next no web", P::FTP_Account, true, [](auto&) {}, P::Review},
    // HTTP.
    {"http next continue placed", P::HTTP, true,
     [](auto& in) { in.mode = kModeContinue; in.package_uploaded = in.product_verified = true; }, P::Done},
    {"http next continue placed, script still to run", P::HTTP, true,
     [](auto& in) { in.mode = kModeContinue; in.package_uploaded = in.product_verified = in.post_install_left = true; },
     P::Review},
    {"http next continue only uploaded", P::HTTP, true,
     [](auto& in) { in.mode = kModeContinue; in.package_uploaded = true; }, P::Review},
    {"http next fresh placed", P::HTTP, true,
     [](auto& in) { in.package_uploaded = in.product_verified = true; }, P::Review},
    {"http back continue", P::HTTP, false, [](auto& in) { in.mode = kModeContinue; }, P::Intro},
    {"http back remote", P::HTTP, false, [](auto&) {}, P::FTP_Account},
    {"http back local", P::HTTP, false, [](auto& in) { in.remote = false; }, P::Install_Loc},
    // Review, Actions, Done.
    {"review next", P::Review, true, [](auto&) {}, P::Actions},
    {"review back web", P::Review, false, [](auto& in) { in.needs_web = true; in.remote = false; }, P::HTTP},
    {"review back no web local", P::Review, false, [](auto& in) { in.remote = false; }, P::Install_Loc},
    {"actions back no web remote", P::Actions, false, [](auto&) {}, P::FTP_Account},
    {"actions back no web continue", P::Actions, false, [](auto& in) { in.mode = kModeContinue; }, P::Intro},
    {"actions next", P::Actions, true, [](auto&) {}, P::Done},
    {"done back", P::Done, false, [](auto&) {}, P::Actions},
    {"done next is finish", P::Done, true, [](auto&) {}, P::None},
    {"intro back none", P::Intro, false, [](auto&) {}, P::None},
};
}  // namespace

// Every row runs even after a failure, since EXPECT_EQ does not stop the loop. Each failure
// message carries the row's label.
TEST(PageOrder, FollowsTheTable)
{
    for (const OrderCase& c : kCases) {
        // Each row starts from new defaults, so no row's changes carry into the next.
        PageOrderInputs in = Base();
        c.set(in);
        // The same inputs serve either direction; only the forward flag chooses between Next and
        // Previous.
        const P got = c.forward ? PageOrder::Next(c.page, in) : PageOrder::Previous(c.page, in);
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.expected)) << c.label;
    }
}

// Walking forward from the intro page always ends at Done, whatever the package offers.
TEST(PageOrder, EveryForwardWalkEndsAtDone)
{
    // Seven flags give 128 combinations, each tried in three modes, for 384 walks. Uninstall mode
    // is not walked, and fields not set here, such as previous_selected and the post-install
    // flags, keep their defaults.
    for (int bits = 0; bits < (1 << 7); ++bits) {
        for (int mode : {kModeFresh, kModeContinue, kModeConfigure}) {
            PageOrderInputs in;
            in.licence = bits & 1;
            in.notes = bits & 2;
            in.local_offered = bits & 4;
            in.remote = bits & 8;
            in.needs_web = bits & 16;
            // Both flags come from one bit, so only cases where both hold or neither does are
            // walked. One without the other is covered only by the table.
            in.package_uploaded = in.product_verified = bits & 32;
            in.local_chosen = bits & 64;
            in.mode = mode;
            P page = P::Intro;
            int steps = 0;
            // The cap stops a walk that circles or stalls, so the test reports the page it reached
            // instead of hanging. Reaching None also stops the walk and then fails the check
            // below.
            while (page != P::Done && page != P::None && steps < 12) {
                page = PageOrder::Next(page, in);
                ++steps;
            }
            // The bits and mode identify the failing combination; bits 13, for instance, means
            // licence, local offer and remote.
            EXPECT_EQ(static_cast<int>(page), static_cast<int>(P::Done)) << "bits " << bits << " mode " << mode;
        }
    }
}
