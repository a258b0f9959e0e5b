/*
 * Posts one report with libcurl's easy interface. A handle and a MIME form are held by unique_ptr
 * with custom deleters, eight named fields are added, the response body is collected into a
 * string, and the perform call blocks. Success needs both a transfer without a curl error and a
 * body of exactly "OK".
 */
#include "report/UploadErrorReport.h"

#include <curl/curl.h>

#include <memory>

namespace {
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

// Appends each chunk libcurl delivers. Returning the full byte count tells libcurl the data was
// taken; any other count would end the transfer with an error.
size_t CollectBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// curl_mime_data copies the bytes, so callers may pass temporaries such as the results of Utf8.
void AddField(curl_mime* form, const char* name, const std::string& value)
{
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, name);
    curl_mime_data(part, value.data(), value.size());  // exact length: the log may hold NULs
}

std::string Utf8(const wxString& text)
{
    // The length comes from the buffer, not from a terminating NUL.
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}
}  // namespace

bool UploadErrorReport(const wxString& endpoint, const error_report& report)
{
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return false;
    // Declared after curl, so it is destroyed first: the form is freed before the handle it was
    // made for is cleaned up.
    std::unique_ptr<curl_mime, MimeDeleter> form(curl_mime_init(curl.get()));
    AddField(form.get(), "name", Utf8(report.contact.name));
    AddField(form.get(), "email", Utf8(report.contact.email));
    AddField(form.get(), "tel", Utf8(report.contact.telephone));
    AddField(form.get(), "msg", Utf8(report.message));
    AddField(form.get(), "log", report.log);
    AddField(form.get(), "package-name", Utf8(report.package_name));
    AddField(form.get(), "manufacturer", "not set");
    AddField(form.get(), "manufacturer-email", Utf8(report.manufacturer_email));

    std::string body;
    const std::string url = Utf8(endpoint);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, form.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    // Twenty seconds are allowed to connect and 120 for the whole transfer below; either expiry
    // makes the perform call fail.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 20L);
    // A server that accepts and then stalls must not hang the wizard for good.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 120L);
    // Keeps libcurl from using signals for its time-outs, which matters when it runs off the main
    // thread.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(curl.get());
    long response_code = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response_code);
    // A body of "OK\n" or an HTTP error page counts as a failure even when the transfer itself
    // succeeded.
    return result == CURLE_OK && body == "OK";
}
