#pragma once
// The unpack helper asked the way the driver asks it: POST fields with a fresh nonce, the answer's
// mac checked. For the tests that talk to the helper directly.
#include "engine/remote/ArchiveUpload.h"
#include "ftp/CurlClient.h"

#include <string>
#include <utility>

namespace remotetest {

// Ask gives the answer's text when its mac checks out, else "not authentic: " and the raw answer.
class HelperClient {
public:
    HelperClient(std::string url, std::string token, std::string key)
        : url_(std::move(url)), token_(std::move(token)), key_(std::move(key)) {}
    std::string Ask(const std::string& fields)
    {
        const std::string nonce = "0123456789abcdef0123456789abcd" + std::to_string(10 + ++asked_ % 90);
        std::string answer;
        if (client_.PostFields(url_, "t=" + token_ + "&n=" + nonce + "&" + fields, answer, false) != 0)
            return "no answer";
        status = client_.GetResponseCode();
        std::string body;
        if (!HelperAnswerAuthentic(answer, nonce, key_, &body)) return "not authentic: " + answer;
        return body;
    }
    int status = 0;

private:
    CCurlClient client_;
    std::string url_, token_, key_;
    int asked_ = 0;
};

}  // namespace remotetest
