#include <gtest/gtest.h>

#include "ftp/FTPErrorMessage.h"

TEST(FTPErrorMessage, GivesTheUserTextOfEachKnownResult)
{
    const struct {
        int result;
        const char* text;
    } cases[] = {
        {6, "Unable to resolve host."},
        {7, "Unable to connect to the FTP server."},
        {9, "FTP access denied to this folder.\nPlease check the folder exists and that you can access it."},
        {10, "FTP password incorrect."},
        {12, "Unknown FTP username."},
        {28, "Connection timed out."},
        {56, "A data transfer error occurred.\nPerhaps a firewall is blocking the connection?"},
        // Codes without a text of their own leave the choice to the caller.
        {0, ""},
        {21, ""},
        {78, ""},
        {55, ""},
        {67, "FTP password incorrect."},  // a refused login in current libcurl
    };
    for (const auto& c : cases) EXPECT_EQ(FTPErrorMessage(c.result), wxString(c.text)) << "result " << c.result;
}

// libcurl ends an operation that meets a 421 with its time-out code: the reply tells them apart.
TEST(FTPErrorMessage, A421IsARefusalNotATimeOut)
{
    const struct {
        int result;
        int reply_code;
        const char* last_reply;
        const char* text;
    } cases[] = {
        {28, 421, "421 There are too many connected users, please try later.",
         "The FTP server refused the connection (421 There are too many connected users, please try later.)."},
        {28, 0, "421 Too many connections (2) from this IP", "The FTP server refused the connection (421 Too many connections (2) from this IP)."},
        {28, 0, "", "Connection timed out."},
        {28, 226, "226 Transfer complete", "Connection timed out."},
        {7, 421, "421 Service not available", "Unable to connect to the FTP server."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FTPErrorMessage(c.result, c.reply_code, c.last_reply), wxString(c.text)) << c.last_reply;
}

// A failed login names its cause with the host and port typed, not a guess about firewalls.
TEST(FTPErrorMessage, AFailedLoginNamesItsCause)
{
    const struct {
        int result;
        int reply_code;
        const char* last_reply;
        const char* text;
    } cases[] = {
        {6, 0, "", "The FTP server 'ftp.example.org' could not be found.\nPlease check the server address."},
        {7, 0, "",
         "Nothing answered at 'ftp.example.org' on port 2121.\nPlease check the server address and the port, and "
         "whether the FTP server is running."},
        {28, 0, "",
         "The server 'ftp.example.org' did not answer on port 2121 in time.\nPlease check the server address and the "
         "port. A firewall may be blocking the connection."},
        {56, 0, "",
         "The server 'ftp.example.org' did not answer as an FTP server on port 2121.\nPlease check the port: FTP "
         "servers usually use port 21."},
        {8, 0, "HTTP/1.1 400 Bad Request",
         "The server 'ftp.example.org' did not answer as an FTP server on port 2121.\nPlease check the port: FTP "
         "servers usually use port 21."},
        {28, 421, "421 Too many connections", "The FTP server refused the connection (421 Too many connections)."},
        {67, 530, "530 Login incorrect.", "FTP password incorrect."},
        {21, 0, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FTPConnectMessage(c.result, c.reply_code, c.last_reply, "ftp.example.org", 2121), wxString(c.text))
            << c.result;
    }
}
