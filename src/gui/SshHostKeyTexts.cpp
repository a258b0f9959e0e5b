/*
 * Assembles the two host-key messages from translated pieces, and both share the same lines for
 * the key type and the fingerprint.
 */
#include "gui/SshHostKeyTexts.h"

#include "translation/Translate.h"

namespace {
// The untranslated values sit between translated labels, and the closing blank line sets them
// apart from the paragraph that follows.
wxString KeyLines(const wxString& key_type, const wxString& fingerprint)
{
    return Translate("Key type: ") + key_type + "\n" + Translate("SHA-256 fingerprint: ") + fingerprint + "\n\n";
}
}  // namespace

wxString UnknownHostKeyText(const wxString& key_type, const wxString& fingerprint)
{
    return Translate("The SFTP server's host key is not known on this computer.\n\n") + KeyLines(key_type, fingerprint) +
           Translate("Compare the fingerprint with the one your hosting provider publishes.\n"
                     "Trust exactly this host key?");
}

// Unlike the text for an unknown key, this one asks nothing: it ends in advice, not in a question.
wxString ChangedHostKeyText(const wxString& key_type, const wxString& fingerprint)
{
    return Translate("WARNING: the SFTP server's host key has changed. It differs from the key your known_hosts "
                     "file lists for this server: someone may be intercepting the connection.\n\n") +
           KeyLines(key_type, fingerprint) +
           Translate("Nothing was sent to the server. If your hosting provider has changed the key, remove the old "
                     "one from your known_hosts file and try again.");
}
