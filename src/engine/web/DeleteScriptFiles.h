#pragma once
// The setup script's delete-files command: files that the script made on the server (a
// cancelled server-to-server Loader transfer leaves its temporary file) belong to the web
// server's user, so only the script can delete them. Called by the tidy and the removal on the
// worker's thread.
#include "engine/base/created_paths.h"

#include <vector>

// Requests "?cmd=delete-files&paths=" with the paths joined by ":"; true when the request
// succeeded (the answer is not read) or there was nothing to delete.
bool DeleteScriptFiles(const install_settings& settings, const std::vector<created_path>& entries);
