#include "ftp/FTPErrorMessage.h"

#include <wx/intl.h>

#include <curl/curl.h>

wxString FTPErrorMessage(int result)
{
    // Each sentence is its own catalog key, so translators see whole sentences.
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return wxGetTranslation("Unable to resolve host.");
    case CURLE_COULDNT_CONNECT:
        return wxGetTranslation("Unable to connect to the FTP server.");
    case CURLE_REMOTE_ACCESS_DENIED:
        return wxGetTranslation("FTP access denied to this folder.\n") +
               wxGetTranslation("Please check the folder exists and that you can access it.");
    // 10 and 12 keep the numbers of the libcurl the texts were written for (password and user
    // name replies); current libcurl reports a refused login as 67, which has no text here.
    case 10:
        return wxGetTranslation("FTP password incorrect.");
    case 12:
        return wxGetTranslation("Unknown FTP username.");
    case CURLE_OPERATION_TIMEDOUT:
        return wxGetTranslation("Connection timed out.");
    case CURLE_RECV_ERROR:
        return wxGetTranslation("A data transfer error occured.\n") +
               wxGetTranslation("Perhaps a firewall is blocking the connection?");
    default:
        return wxString();
    }
}
