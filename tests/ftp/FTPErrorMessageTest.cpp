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
        {56, "A data transfer error occured.\nPerhaps a firewall is blocking the connection?"},
        // Codes without a text of their own leave the choice to the caller.
        {0, ""},
        {21, ""},
        {78, ""},
        {55, ""},
        {67, "FTP password incorrect."},  // a refused login in current libcurl
    };
    for (const auto& c : cases) EXPECT_EQ(FTPErrorMessage(c.result), wxString(c.text)) << "result " << c.result;
}
