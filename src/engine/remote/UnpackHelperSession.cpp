#include "engine/remote/UnpackHelperSession.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/created_paths.h"
#include "engine/remote/ArchiveUpload.h"
#include "engine/remote/FTPRemoval.h"
#include "engine/web/HelperRequests.h"
#include "ftp/URLPath.h"
#include "platform/LogEscaping.h"
#include "platform/TextBytes.h"
#include "platform/UrlEscaping.h"

#include <curl/curl.h>
#include <openssl/rand.h>

#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// The longest a step of the helper runs (its budget is at most 4 s), with a margin.
constexpr int kHelperStepSeconds = 5;

std::string FirstLine(const std::string& text, std::string* rest)
{
    const size_t end = text.find('\n');
    if (rest) *rest = end == std::string::npos ? std::string() : text.substr(end + 1);
    return text.substr(0, end);
}

}  // namespace

// Secrets and names the web must not guess: from the system's cryptographic generator.
wxString RandomHelperHex(int bytes)
{
    std::vector<unsigned char> random(static_cast<size_t>(bytes));
    if (RAND_bytes(random.data(), bytes) != 1) {
        std::random_device device;
        for (unsigned char& byte : random) byte = static_cast<unsigned char>(device());
    }
    return wxString::FromAscii(platform::HexText(random.data(), random.size()).c_str());
}

bool ForEachHelperLine(const std::string& text, const std::function<bool(const helper_line&)>& take)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        const size_t first = line.find(' ');
        const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (first == 0 || second == std::string::npos || second + 1 >= line.size()) return false;
        helper_line parsed;
        char* stop = nullptr;
        parsed.size = std::strtoll(line.c_str(), &stop, 10);
        if (stop != line.c_str() + first || parsed.size < 0) return false;
        parsed.field = line.substr(first + 1, second - first - 1);
        parsed.path = line.substr(second + 1);
        if (!take(parsed)) return false;
    }
    return true;
}

CUnpackHelperSession::CUnpackHelperSession(CInstallerThread& worker, const install_settings& settings)
    : worker_(worker), context_(worker.Context()), settings_(settings)
{
    BoundHelperRequests(client_, settings_, &worker_);
    client_.OpenHandle();
}

CUnpackHelperSession::~CUnpackHelperSession()
{
    Retire();
    client_.CloseHandle();
}

wxString CUnpackHelperSession::ServerPath(const wxString& name) const
{
    return settings_.work_dir + "/" + name;
}

// Entered in the created-file list before it is made, so the tidy looks for it whatever happens.
void CUnpackHelperSession::Record(const wxString& name)
{
    if (!context_.CreatedFiles().Contains(ServerPath(name))) context_.CreatedFiles().Add(settings_, ServerPath(name), true);
}

bool CUnpackHelperSession::Place(const wxString& kind, const std::string& entry_list, wxString* reason)
{
    token_ = RandomHelperHex(32);
    key_ = RandomHelperHex(32);
    ended_ = false;
    // Each name random on its own: the helper's (which an access log may show) tells nothing of
    // the others.
    helper_name_ = "tw-unpack-" + RandomHelperHex(16) + ".php";
    archive_name_ = "tw-unpack-" + RandomHelperHex(16) + "." + kind;
    state_name_ = "tw-unpack-" + RandomHelperHex(16) + ".state";
    list_name_ = "tw-unpack-" + RandomHelperHex(16) + ".files";
    const std::string script =
        UnpackHelperScript(token_, key_, archive_name_, state_name_, list_name_, kind, entry_list);
    // The side files are made by the helper, if at all: recorded before, so the tidy looks for them.
    Record(helper_name_);
    Record(state_name_);
    Record(list_name_);
    placed_ = true;
    if (client_.PutData(settings_.FtpLoginDirUrl() + URLPath(ServerPath(helper_name_)), script.data(), script.size(),
                        true, true) != CURLE_OK) {
        *reason = "the unpack helper could not be uploaded: " + client_.GetErrorText();
        return false;
    }
    helper_url_ = settings_.WebUrl() + EncodeSpaces(settings_.work_dir) + "/" + helper_name_;
    return true;
}

// A cancel cuts the wait for the answer, not the helper's step: PHP runs a script to its end
// whether or not anyone still listens. Whatever follows the cancel (the tidy, a removal) must see
// what the step wrote, so the worker stays until the step's time is over (the helper ends a step
// within kHelperStepSeconds of its start); a request that had waited that long already returns
// at once.
void CUnpackHelperSession::WaitOutHelperStep(std::chrono::steady_clock::time_point asked)
{
    const auto step_over = asked + std::chrono::seconds(kHelperStepSeconds);
    while (std::chrono::steady_clock::now() < step_over) wxMilliSleep(50);
}

bool CUnpackHelperSession::Ask(const wxString& fields, wxString* first, std::string* rest)
{
    const wxString nonce = RandomHelperHex(16);
    const std::string body = ("t=" + token_ + "&n=" + nonce + "&" + fields).ToStdString();
    std::string received;
    answering_ = false;
    const auto asked = std::chrono::steady_clock::now();
    const int result = client_.PostFields(helper_url_, body, received, true);
    if (result != CURLE_OK) {
        if (client_.HttpTimedOut()) unanswered_ = client_.GetErrorText();
        if (result == CURLE_ABORTED_BY_CALLBACK) WaitOutHelperStep(asked);
        *first = "the web address does not answer: " + client_.GetErrorText();
        return false;
    }
    answering_ = true;
    if (client_.GetResponseCode() != 200) {
        *first = wxString::Format("the unpack helper answered HTTP %d", client_.GetResponseCode());
        return false;
    }
    std::string text;
    if (!HelperAnswerAuthentic(received, nonce, key_, &text)) {
        *first = "the answer does not come from the unpack helper (no valid mac for this request)";
        return false;
    }
    *first = wxString::FromUTF8(FirstLine(text, rest).c_str());
    if (first->StartsWith("error ")) {
        *first = "the unpack helper says: " + EscapeForLog(first->Mid(6));
        return false;
    }
    return true;
}

int CUnpackHelperSession::AskPaged(const wxString& command, const std::function<bool(const std::string&)>& take,
                                   wxString* reason)
{
    long from = 0;
    for (int stalled = 0; stalled < kStalledRequests;) {
        if (!worker_.KeepGoing()) return -1;
        wxString answer;
        std::string rest;
        const bool answered = Ask(wxString::Format("cmd=%s&from=%ld", command, from), &answer, &rest);
        if (!answered && worker_.TestDestroy()) return -1;  // the cancel cut the request
        if (!answered || !take(rest)) {
            *reason = answer.empty() ? wxString("unreadable file list") : answer;
            return 0;
        }
        if (answer == "end") return 1;
        long next = 0;
        if (!answer.StartsWith("next ") || !answer.Mid(5).ToLong(&next)) {
            *reason = "unexpected answer " + EscapeForLog(answer);
            return 0;
        }
        stalled = next > from ? 0 : stalled + 1;
        from = std::max(from, next);
    }
    *reason = "the unpack helper stopped getting on";
    return 0;
}

int CUnpackHelperSession::Retire()
{
    if (!placed_) return -1;
    placed_ = false;
    // A helper that has not ended itself is asked to, while it still answers: it can remove what
    // PHP made even where FTP could not. A cancel does not wait for the web server.
    if (!ended_ && answering_ && worker_.KeepGoing()) {
        wxString answer;
        Ask("cmd=end", &answer, nullptr);
    }
    CFTPRemoval removal(worker_);
    int left = 0;
    for (const wxString& name : {helper_name_, archive_name_, state_name_, list_name_}) {
        const wxString path = ServerPath(name);
        for (const created_path& entry : context_.CreatedFiles().Entries()) {
            if (entry.path != path) continue;
            int reply = 0;
            if (removal.RemoveEntry(entry, false, &reply)) context_.CreatedFiles().Remove(entry);
            else ++left;
            break;
        }
    }
    return left;
}
