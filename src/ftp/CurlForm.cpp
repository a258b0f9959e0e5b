// The form API is deprecated in favour of the MIME API, but its by-reference parts are what this
// class promises its callers (large report data is not copied).
#define CURL_DISABLE_DEPRECATION 1
#include "ftp/CurlForm.h"

#include <curl/curl.h>

CCurlForm::~CCurlForm()
{
    if (first_) curl_formfree(first_);
}

bool CCurlForm::AddField(const wxString& name, const void* data, std::size_t length)
{
    const wxScopedCharBuffer utf8Name = name.utf8_str();
    // libcurl measures a zero length with strlen(), which would run past unterminated data.
    if (length == 0) data = "";
    return curl_formadd(&first_, &last_, CURLFORM_COPYNAME, utf8Name.data(), CURLFORM_PTRCONTENTS,
                        static_cast<const char*>(data), CURLFORM_CONTENTLEN, static_cast<curl_off_t>(length),
                        CURLFORM_END) == CURL_FORMADD_OK;
}
