#include "ftp/FTPErrorMessage.h"

#include "translation/Translate.h"

#include <curl/curl.h>

wxString FTPErrorMessage(int result)
{
    // Each sentence is its own catalog key, so translators see whole sentences.
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return Translate("Unable to resolve host.");
    case CURLE_COULDNT_CONNECT:
        return Translate("Unable to connect to the FTP server.");
    case CURLE_REMOTE_ACCESS_DENIED:
        return Translate("FTP access denied to this folder.\n") +
               Translate("Please check the folder exists and that you can access it.");
    // 10 and 12 keep the numbers of the libcurl the texts were written for (password and user
    // name replies); current libcurl reports every refused login as 67.
    case 10:
    case CURLE_LOGIN_DENIED:
        return Translate("FTP password incorrect.");
    case 12:
        return Translate("Unknown FTP username.");
    case CURLE_OPERATION_TIMEDOUT:
        return Translate("Connection timed out.");
    case CURLE_RECV_ERROR:
        return Translate("A data transfer error occurred.\n") +
               Translate("Perhaps a firewall is blocking the connection?");
    default:
        return wxString();
    }
}

wxString FTPErrorMessage(int result, int reply_code, const wxString& last_reply)
{
    if (result == CURLE_OPERATION_TIMEDOUT && (reply_code == 421 || last_reply.StartsWith("421")))
        return FTPRefusalMessage(last_reply.empty() ? wxString("421") : last_reply);
    return FTPErrorMessage(result);
}

wxString FTPRefusalMessage(const wxString& reply_line)
{
    return wxString::Format(Translate("The FTP server refused the connection (%s)."), reply_line);
}
