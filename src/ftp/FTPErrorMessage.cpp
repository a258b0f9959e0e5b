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

wxString FTPConnectMessage(int result, int reply_code, const wxString& last_reply, const wxString& host, int port)
{
    const wxString refusal = FTPErrorMessage(result, reply_code, last_reply);
    if (result == CURLE_OPERATION_TIMEDOUT && refusal != FTPErrorMessage(result)) return refusal;  // a 421
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return wxString::Format(Translate("The FTP server '%s' could not be found."), host) + "\n" +
               Translate("Please check the server address.");
    case CURLE_COULDNT_CONNECT:
        return wxString::Format(Translate("Nothing answered at '%s' on port %d."), host, port) + "\n" +
               Translate("Please check the server address and the port, and whether the FTP server is running.");
    case CURLE_OPERATION_TIMEDOUT:
        return wxString::Format(Translate("The server '%s' did not answer on port %d in time."), host, port) + "\n" +
               Translate("Please check the server address and the port. A firewall may be blocking the connection.");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
        return wxString::Format(Translate("The server '%s' did not answer as an FTP server on port %d."), host, port) +
               "\n" + Translate("Please check the port: FTP servers usually use port 21.");
    default:
        return refusal;
    }
}

wxString FTPRefusalMessage(const wxString& reply_line)
{
    return wxString::Format(Translate("The FTP server refused the connection (%s)."), reply_line);
}
