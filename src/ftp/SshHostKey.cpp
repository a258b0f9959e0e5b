/*
 * Decides whether libcurl may go on with an SSH server's host key and records what it saw. Apply
 * gives libcurl a known_hosts file and registers OnKey with this object as its data. During the
 * handshake, libcurl calls OnKey with its match result, and Judge turns that into a verdict, a key
 * type and a fingerprint. These stay readable after the transfer until Reset. Pins and computed
 * fingerprints pass through the same normalization, so they compare as plain strings.
 */
#include "ftp/SshHostKey.h"

#include <wx/utils.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <vector>

#include "platform/TextBytes.h"

namespace {

// curl_khkey carries a key either raw (len > 0) or as base64 text (len 0).
std::vector<unsigned char> KeyBytes(const curl_khkey& key)
{
    if (!key.key) return {};
    if (key.len > 0) return std::vector<unsigned char>(key.key, key.key + key.len);
    const std::string text(key.key);
    // Each four base64 characters give three bytes, and three more bytes cover text that is not a
    // multiple of four. A 68-character key gets 51 + 3 = 54 bytes.
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) return {};
    // EVP_DecodeBlock counts the padding's bytes as zeros.
    size_t size = static_cast<size_t>(length);
    // Each trailing "=" drops one byte. For "QQ==", the decoder reports 3 bytes and the two "="
    // leave 1.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i) --size;
    bytes.resize(size);
    return bytes;
}

}  // namespace

wxString SshHostKeyCheck::NormalizeHostKeyFingerprint(const wxString& fingerprint)
{
    wxString text = fingerprint;
    text.Trim(true).Trim(false);
    if (text.empty()) return text;
    // The prefix is matched in any case, so "sha256:abc=" and "SHA256:abc" both become
    // "SHA256:abc".
    if (text.Lower().StartsWith("sha256:")) text = text.Mid(7);
    while (text.EndsWith("=")) text.RemoveLast();
    return "SHA256:" + text;
}

wxString SshHostKeyCheck::FingerprintOf(const unsigned char* blob, std::size_t length)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(blob, length, digest);
    // The 32-byte digest encodes to 44 base64 characters, plus the terminating NUL that
    // EVP_EncodeBlock writes.
    unsigned char text[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    EVP_EncodeBlock(text, digest, SHA256_DIGEST_LENGTH);
    return NormalizeHostKeyFingerprint(wxString::FromAscii(reinterpret_cast<const char*>(text)));
}

wxString SshHostKeyCheck::KeyTypeOf(const unsigned char* blob, std::size_t length)
{
    if (length < 4) return wxString();
    // SSH's wire form opens with a big-endian 32-bit length and then the name. The length is at
    // most 64 and its bytes printable, or the blob is treated as malformed.
    const std::size_t size = (std::size_t(blob[0]) << 24) | (std::size_t(blob[1]) << 16) | (std::size_t(blob[2]) << 8) | blob[3];
    if (size == 0 || size > 64 || size > length - 4) return wxString();
    const std::string name(reinterpret_cast<const char*>(blob + 4), size);
    for (char c : name)
        if (c < 0x21 || c > 0x7e) return wxString();
    return wxString::FromAscii(name.c_str());
}

void SshHostKeyCheck::Reset()
{
    verdict_ = HostKeyVerdict::NotChecked;
    keyType_.clear();
    fingerprint_.clear();
}

void SshHostKeyCheck::Apply(CURL* handle, const wxString& knownHostsFile, const wxString& pin)
{
    pin_ = NormalizeHostKeyFingerprint(pin);
    // libcurl checks the key only when it has a known_hosts file to check it against; a file that
    // does not exist lists no key, and then every key is unknown unless it is the pinned one.
    const wxString file = knownHostsFile.empty() ? wxGetHomeDir() + "/.ssh/known_hosts" : knownHostsFile;
    curl_easy_setopt(handle, CURLOPT_SSH_KNOWNHOSTS, platform::BytesFromText(file).c_str());
    curl_easy_setopt(handle, CURLOPT_SSH_KEYFUNCTION, &SshHostKeyCheck::OnKey);
    // This object's address is the callback data, so it must outlive every transfer of the handle.
    curl_easy_setopt(handle, CURLOPT_SSH_KEYDATA, this);
}

int SshHostKeyCheck::OnKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch match, void* self)
{
    try {
        // Without a found key there is nothing to judge. The catch keeps any exception from
        // crossing libcurl's C callback.
        if (!found) return CURLKHSTAT_REJECT;
        return static_cast<SshHostKeyCheck*>(self)->Judge(*found, match);
    } catch (...) {
        return CURLKHSTAT_REJECT;
    }
}

curl_khstat SshHostKeyCheck::Judge(const curl_khkey& found, curl_khmatch match)
{
    const std::vector<unsigned char> blob = KeyBytes(found);
    keyType_ = KeyTypeOf(blob.data(), blob.size());
    fingerprint_ = FingerprintOf(blob.data(), blob.size());
    if (match == CURLKHMATCH_OK) {
        verdict_ = HostKeyVerdict::Known;
    } else if (match == CURLKHMATCH_MISMATCH) {
        verdict_ = HostKeyVerdict::Changed;
    } else {
        // fingerprint_ and pin_ are both normalized, so a pin typed with or without the prefix and
        // padding still matches.
        verdict_ = !pin_.empty() && fingerprint_ == pin_ ? HostKeyVerdict::Pinned : HostKeyVerdict::Unknown;
    }
    return Refused() ? CURLKHSTAT_REJECT : CURLKHSTAT_FINE;
}
