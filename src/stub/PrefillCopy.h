#pragma once
// The driver deletes the pre-fill file it is given once it has read it. The stub therefore
// hands it a private copy, so that the user's own file survives the installation. The copy is
// removed when this object goes, in case the driver never got to it.
#include <string>

namespace stub {

class PrefillCopy {
public:
    PrefillCopy() = default;
    PrefillCopy(const PrefillCopy&) = delete;
    PrefillCopy& operator=(const PrefillCopy&) = delete;
    ~PrefillCopy();

    // Copies source into a new file (mode 0600) in the temporary folder. False with a reason.
    bool Make(const std::string& source, std::string& error);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace stub
