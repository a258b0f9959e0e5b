/*
 * Maps a page and the inputs of the moment to the next or previous page. The install mode picks
 * the branch from the intro page. Pages that may be skipped (HTTP, License, Local_Remote) are
 * passed over by asking for that page's own next or previous instead.
 */
#include "wizard/PageOrder.h"

using P = WizardPageId;

WizardPageId PageOrder::IntroNext(const PageOrderInputs& in)
{
    // Files count as placed only when both steps have run; continuing such an installation skips
    // the location pages.
    const bool placed = in.package_uploaded && in.product_verified;
    switch (in.mode) {
    case kModeConfigure:
        return in.remote ? P::FTP_Account : P::Done;
    case kModeContinue:
        if (!placed) return in.remote ? P::FTP_Account : P::Install_Loc;
        if (in.post_install_script) return P::Done;
        // Without web needs HTTP is skipped by taking its own next, which is Review or Done.
        return in.needs_web ? P::HTTP : Next(P::HTTP, in);
    case kModeUninstall:
    case kModeUpgrade:
    case kModeRepair:
        return in.remote ? P::FTP_Account : P::Install_Loc;
    default:
        // A fresh install and any mode outside the enum land here.
        if (in.previous_selected) return in.remote ? P::FTP_Account : P::Install_Loc;
        if (in.licence) return P::License;
        if (in.notes) return P::IntroFile;
        return in.local_offered ? P::Local_Remote : P::FTP_Account;
    }
}

// Install_Loc and FTP_Account share their way back.
WizardPageId PageOrder::LocationPrevious(const PageOrderInputs& in)
{
    if (in.mode != kModeFresh) return P::Intro;
    if (in.previous_selected) return P::Intro;
    if (in.local_offered) return P::Local_Remote;
    // Local_Remote was never shown, so its own previous is taken: IntroFile, License or Intro, in
    // that order of presence.
    return Previous(P::Local_Remote, in);
}

WizardPageId PageOrder::Next(WizardPageId page, const PageOrderInputs& in)
{
    switch (page) {
    case P::Intro:
        return IntroNext(in);
    case P::License:
        if (in.notes) return P::IntroFile;
        return in.local_offered ? P::Local_Remote : P::FTP_Account;
    case P::IntroFile:
        return in.local_offered ? P::Local_Remote : P::FTP_Account;
    case P::Local_Remote:
        return in.local_chosen ? P::Install_Loc : P::FTP_Account;
    case P::Install_Loc:
        // Example: needs_web false in fresh mode gives Next(HTTP), so Install_Loc leads straight
        // to Review.
        return in.needs_web ? P::HTTP : Next(P::HTTP, in);
    case P::FTP_Account:
        if (in.mode == kModeConfigure) return P::Done;
        return in.needs_web ? P::HTTP : Next(P::HTTP, in);
    case P::HTTP:
        // Continuing placed files goes to the end, unless the run still owes the post-install script.
        if (in.mode == kModeContinue && in.package_uploaded && in.product_verified && !in.post_install_left) {
            return P::Done;
        }
        return P::Review;
    case P::Review:
        return P::Actions;
    case P::Actions:
        return P::Done;
    default:
        // Done has no next page; Done and None both give None.
        return P::None;
    }
}

WizardPageId PageOrder::Previous(WizardPageId page, const PageOrderInputs& in)
{
    switch (page) {
    case P::License:
        return P::Intro;
    case P::IntroFile:
        return in.licence ? P::License : P::Intro;
    case P::Local_Remote:
        if (in.notes) return P::IntroFile;
        return in.licence ? P::License : P::Intro;
    case P::Install_Loc:
    case P::FTP_Account:
        return LocationPrevious(in);
    case P::HTTP:
        // Continue mode reaches HTTP straight from the intro page, so Back returns there.
        if (in.mode == kModeContinue) return P::Intro;
        return in.remote ? P::FTP_Account : P::Install_Loc;
    case P::Review:
    case P::Actions:
        return in.needs_web ? P::HTTP : Previous(P::HTTP, in);
    case P::Done:
        return P::Actions;
    default:
        return P::None;
    }
}
