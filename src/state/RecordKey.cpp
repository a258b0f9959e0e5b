/*
 * Names installation records by hashing their location text. RecordLocation builds the text from
 * the settings, RecordKey turns it into UTF-8 bytes, and RecordDigest pads them, runs Compress
 * over each 64-byte block and prints the four state words as hex. Compress loads each block's
 * words big-endian, so keys match the records already in the store only while that byte order, the
 * padding and the output order stay exactly as they are.
 */
#include "state/RecordKey.h"

#include "platform/TextBytes.h"

#include <array>
#include <cstdint>

namespace {

using Word = std::uint32_t;

// Every shift passed is between 3 and 19, never 0 or 32, so both shifts stay inside the word.
Word Rotl(Word x, int s) { return (x << s) | (x >> (32 - s)); }
Word F(Word x, Word y, Word z) { return (x & y) | (~x & z); }
Word G(Word x, Word y, Word z) { return (x & y) | (x & z) | (y & z); }
Word H(Word x, Word y, Word z) { return x ^ y ^ z; }

// The records were named by an MD4 that reads the words of each block big-endian; the rest is
// RFC 1320 as written.
void Compress(std::array<Word, 4>& state, const unsigned char* block)
{
    Word x[16];
    for (int i = 0; i < 16; ++i) {
        const unsigned char* p = block + 4 * i;
        // The bytes 01 02 03 04 load as the word 0x01020304, the first byte most significant.
        x[i] = (Word(p[0]) << 24) | (Word(p[1]) << 16) | (Word(p[2]) << 8) | Word(p[3]);
    }
    Word a = state[0], b = state[1], c = state[2], d = state[3];

    static const int kRound1Shift[4] = {3, 7, 11, 19};
    for (int i = 0; i < 16; ++i) {
        const Word t = Rotl(a + F(b, c, d) + x[i], kRound1Shift[i % 4]);
        // The variables rotate after each step, so the next step works on d with the fresh result
        // as b. After 16 steps, a multiple of four, every variable is back in its own role for the
        // next round and for the additions below.
        a = d, d = c, c = b, b = t;
    }
    static const int kRound2Order[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static const int kRound2Shift[4] = {3, 5, 9, 13};
    for (int i = 0; i < 16; ++i) {
        const Word t = Rotl(a + G(b, c, d) + x[kRound2Order[i]] + 0x5A827999u, kRound2Shift[i % 4]);
        a = d, d = c, c = b, b = t;
    }
    static const int kRound3Order[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    static const int kRound3Shift[4] = {3, 9, 11, 15};
    for (int i = 0; i < 16; ++i) {
        const Word t = Rotl(a + H(b, c, d) + x[kRound3Order[i]] + 0x6ED9EBA1u, kRound3Shift[i % 4]);
        a = d, d = c, c = b, b = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

wxString RecordDigest(const std::string& bytes)
{
    std::array<Word, 4> state = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

    std::string message = bytes;
    const std::uint64_t bit_count = static_cast<std::uint64_t>(bytes.size()) * 8;
    // The message is the input, 0x80, zeros up to 56 mod 64, then the bit count in 8 bytes, least
    // significant first. An empty input gives one 64-byte block. A 56-byte input gives 57 bytes
    // after the marker, is padded to 120 and ends at 128: two blocks.
    message += '\x80';
    while (message.size() % 64 != 56) message += '\0';
    for (int i = 0; i < 8; ++i) message += static_cast<char>((bit_count >> (8 * i)) & 0xFF);

    for (size_t offset = 0; offset < message.size(); offset += 64)
        Compress(state, reinterpret_cast<const unsigned char*>(message.data()) + offset);

    wxString key;
    for (Word word : state)
        for (int i = 0; i < 4; ++i) key += wxString::Format("%02X", static_cast<unsigned>((word >> (8 * i)) & 0xFF));
    return key;
}

wxString RecordLocation(const engine_settings& settings)
{
    if (settings.remote)
        return "ftp://" + settings.ftp_user + "@" + settings.ftp_host + "/" + settings.ftp_dir + "/" +
               settings.package_folder_name;
    return settings.local_dir + "/" + settings.package_folder_name;
}

wxString RecordKey(const engine_settings& settings)
{
    return RecordDigest(platform::BytesFromText(RecordLocation(settings)));
}
