#pragma once
// tarnwick-pack inspect: reads an installation executable with the driver's own readers and
// describes it as JSON (the trailer figures, every package description field, the archive kind
// and entries, the locales of the localised files). Works on any file that follows the format,
// whichever tool built it.
#include <nlohmann/json.hpp>
#include <wx/string.h>

namespace pack {

class Inspector {
public:
    // False with a reason when the file is not an installation executable (no valid trailer).
    static bool Inspect(const wxString& path, nlohmann::ordered_json& out, wxString& error);
};

}  // namespace pack
