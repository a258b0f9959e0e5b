/*
 * Computes SHA-256 through an OpenSSL digest context kept behind an untyped pointer, so the header
 * needs no OpenSSL types. The constructor starts the digest, Update adds bytes over any number of
 * calls and Finish yields the 32-byte result; OfFile runs a file through a fresh instance.
 */
#include "stub/Sha256.h"

#include <cstdio>
#include <memory>

#include <openssl/evp.h>

namespace stub {

namespace {
EVP_MD_CTX* Context(void* context) { return static_cast<EVP_MD_CTX*>(context); }
}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(Context(context_), EVP_sha256(), nullptr); }

Sha256::~Sha256() { EVP_MD_CTX_free(Context(context_)); }

void Sha256::Update(const void* data, std::size_t size) { EVP_DigestUpdate(Context(context_), data, size); }

Sha256::Digest Sha256::Finish()
{
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(Context(context_), digest.data(), &length);
    return digest;
}

// Each byte gives two lower-case digits, high half first: the byte 0xA5 becomes "a5", so a 32-byte
// digest gives 64 characters.
std::string Sha256::Hex(const unsigned char* bytes, std::size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char byte = bytes[i];
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

bool Sha256::OfFile(const std::string& path, Digest& digest)
{
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    Sha256 sha;
    char buffer[64 * 1024];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) sha.Update(buffer, got);
    // fread returns 0 both at the end and on a read error; ferror tells them apart, so a failed
    // read never passes as the digest of a shorter file.
    if (std::ferror(file.get())) return false;
    digest = sha.Finish();
    return true;
}

}  // namespace stub
