/*
 * Holds the decisions of the web server step. TakeAddress normalises and stores the typed address,
 * and Leave turns the page's choices and the stored flags into a WebServerStep. OnReport maps the
 * HTTP test's engine events onto the progress flags. settings_ and progress_ refer to state held
 * elsewhere, so every write here is seen by the rest of the installer.
 */
#include "engine/web/CWebServerCheck.h"

#include "engine/base/CEngineEvent.h"
#include "engine/base/EngineCodes.h"
#include "engine/base/progress_flags.h"
#include "platform/UrlEscaping.h"
#include "state/engine_settings.h"
#include "translation/Translate.h"

wxString CWebServerCheck::NormaliseAddress(const wxString& typed)
{
    wxString address = Trim(typed);
    if (address.empty()) return address;
    if (!address.EndsWith("/")) address += "/";
    const wxString lower = address.Lower();
    if (!lower.Contains("http://") && !lower.Contains("https://")) address = "http://" + address;
    return address;
}

bool CWebServerCheck::HasAddress(const wxString& address)
{
    return !address.empty() && address != "http://";
}

void CWebServerCheck::Begin()
{
    progress_.web_address_verified = false;
}

bool CWebServerCheck::TakeAddress(const wxString& typed)
{
    const wxString address = NormaliseAddress(typed);
    // The comparison is made on the normalised form, so retyping the same address with spaces or
    // without the final "/" is no change.
    const bool changed = address != settings_.http_url;
    settings_.http_url = address;
    return changed;
}

WebServerStep CWebServerCheck::Leave(bool running, bool address_changed, bool continuing)
{
    settings_.http_enabled = running;
    if (address_changed) {
        // A new address undoes the post-install script, the configuration and the server
        // verification, so the HTTP test must run again before they count.
        settings_.steps.post_install_script = false;
        settings_.steps.product_configured = false;
        progress_.server_verified = false;
    }
    // This test comes first, so a continued installation whose upload and product verification are
    // done goes on even with no address.
    if (continuing && settings_.steps.package_uploaded && settings_.steps.product_verified) return WEB_STEP_NOT_NEEDED;
    if (running && !HasAddress(settings_.http_url)) return WEB_STEP_ADDRESS_MISSING;
    // The missing address is refused before an earlier verification is honoured.
    if (progress_.server_verified) return WEB_STEP_VERIFIED;
    return running ? WEB_STEP_TEST : WEB_STEP_NOT_USED;
}

WebTestReport CWebServerCheck::OnReport(const CEngineEvent& event)
{
    if (event.GetEventType() != EVT_ENGINE_REPORT) return WEB_TEST_NOT_ITS_OWN;
    switch (event.GetId()) {
        case ENGINE_EVENT_TEST_RESULT:
            // A nonzero code means the ping found the work folder.
            progress_.web_address_verified = event.code != 0;
            return WEB_TEST_GOING_ON;
        case ENGINE_EVENT_STAGE:
            return WEB_TEST_GOING_ON;
        case ENGINE_EVENT_DONE:
            // A DONE event of another task is left to its own handler.
            if (event.code != DONE_HTTP_TEST) return WEB_TEST_NOT_ITS_OWN;
            progress_.server_verified = true;
            return WEB_TEST_PASSED;
        case ENGINE_EVENT_ERROR:
            if (event.code != ERROR_HTTP_TEST) return WEB_TEST_NOT_ITS_OWN;
            // Only the login marker in extra separates a login request from any other failure of
            // the test.
            return event.extra == kExtraWebLoginNeeded ? WEB_TEST_LOGIN_NEEDED : WEB_TEST_FAILED;
        default:
            return WEB_TEST_NOT_ITS_OWN;
    }
}

wxString CWebServerCheck::NeedText(const wxString& package_name)
{
    return wxString::Format(Translate("The %s installer requires access to a\nweb server for some installation "
                                      "tasks.\n\n"),
                            package_name) +
           Translate("Installation can be completed by running this installer\nagain at a later time\n");
}

wxString CWebServerCheck::MissingAddressText()
{
    return Translate("Please enter a valid URL for your web server\nor check 'My web server is not running yet',\nthen "
                     "click Next to try again.");
}

wxString CWebServerCheck::LoginNeededText()
{
    return Translate("Authorization is required to obtain access to this web site.");
}
