#pragma once
// The user text for a transfer result code, translated; empty for codes without a text of their
// own (callers then show CCurlClient::GetErrorText). Any thread.
#include <wx/string.h>

wxString FTPErrorMessage(int result);
