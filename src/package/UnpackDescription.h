#pragma once
// Inflates section 1 (the package description, one zlib stream) into a temporary file in the
// driver's folder, which package_description::Load then reads. Main thread, at start-up.
#include "package/section_table.h"

#include <wx/string.h>

// File name of the inflated package description inside the driver's folder.
extern const char* const kDescriptionTempFileName;  // "quorvex_installer_packager_unpack_tmp"

// Inflates section 1 of table.path into driverFolder + kDescriptionTempFileName and stores that
// path in descriptionPath. False only when the installation executable cannot be opened. A
// damaged stream leaves a short or empty file; a temporary file that cannot be written leaves
// no file and still answers true (the description then loads empty).
bool UnpackDescription(const section_table& table, const wxString& driverFolder, wxString& descriptionPath);
