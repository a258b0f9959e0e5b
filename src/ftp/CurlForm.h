#pragma once
// A multipart form for CCurlClient::PostForm (the error report upload builds one). The field data
// is not copied: it must outlive the post. Used by one thread at a time.
#include <wx/string.h>

#include <cstddef>

struct curl_httppost;

class CCurlForm {
public:
    CCurlForm() = default;
    ~CCurlForm();
    CCurlForm(const CCurlForm&) = delete;
    CCurlForm& operator=(const CCurlForm&) = delete;

    // Adds one part: the name is copied, the length bytes at data are referenced. False when the
    // library refuses the part.
    bool AddField(const wxString& name, const void* data, std::size_t length);

    curl_httppost* First() const { return first_; }

private:
    curl_httppost* first_ = nullptr;
    curl_httppost* last_ = nullptr;
};
