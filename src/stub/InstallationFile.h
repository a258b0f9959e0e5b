#pragma once
// Tells a damaged or incomplete installation executable (a download cut short, a copy that
// lost bytes) from a sound one before anything is started from it. A sound file ends in the
// 16-byte trailer whose offsets follow each other within the file, the carried driver's record
// (when the leading offset names one) starts with its magic, the description section starts a
// zlib stream and the application archive a gzip or zip file.
#include <string>

namespace stub {

class InstallationFile {
public:
    // False with the reason, naming the file, when it is damaged or cannot be read.
    static bool Check(const std::string& path, std::string& error);
};

}  // namespace stub
