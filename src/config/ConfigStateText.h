#pragma once
// The translated word the configuration tool's file list shows for a file's state.
#include "engine/remote/ConfigFileState.h"

#include <wx/string.h>

wxString StateText(ConfigFileState state);
