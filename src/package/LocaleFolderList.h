#pragma once
// The localised-files store's list of locale folders: the names of the folders found in
// section 3 ("de_DE" for the folder entry "locale-files/de_DE/"), in archive order.
// ExtractLocalisedFiles fills it at start-up on the main thread; afterwards it is only read.
#include <wx/string.h>

#include <vector>

class LocaleFolderList {
public:
    void Append(const wxString& locale) { names_.push_back(locale); }
    void Clear() { names_.clear(); }
    const std::vector<wxString>& Names() const { return names_; }

private:
    std::vector<wxString> names_;
};
