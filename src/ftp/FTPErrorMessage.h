#pragma once
// The user text for a transfer result code, translated; empty for codes without a text of their
// own (callers then show CCurlClient::GetErrorText). Any thread.
#include <wx/string.h>

wxString FTPErrorMessage(int result);

// The same, told a refusal from a time-out: libcurl ends an operation that meets a 421 reply
// ("service not available, closing control connection"; most often a server refusing one more
// connection) with CURLE_OPERATION_TIMEDOUT, whatever the 421 said. With reply code 421, or a
// last reply line that starts with "421", the text is FTPRefusalMessage of that line.
wxString FTPErrorMessage(int result, int reply_code, const wxString& last_reply);

// The user text for a login to host at port that failed: it names the cause (no such host,
// nothing answering at that port, no FTP server answering there, no answer in time) and what to
// check; other results as FTPErrorMessage(result, reply_code, last_reply). Empty when there is
// no text for the result.
wxString FTPConnectMessage(int result, int reply_code, const wxString& last_reply, const wxString& host, int port);

// "The FTP server refused the connection (" + the reply line + ")."
wxString FTPRefusalMessage(const wxString& reply_line);
