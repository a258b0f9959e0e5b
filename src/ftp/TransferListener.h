#pragma once
// Receives the progress of one transfer of a CCurlClient. The client calls OnProgress on the
// thread that runs the transfer (an upload thread, a browser worker or an engine task); the
// implementation must not touch a window from there.
#include <wx/string.h>

class CTransferListener {
public:
    virtual ~CTransferListener() = default;

    // The four amounts are in bytes. Returning true aborts the transfer, which then ends with
    // result 42 (CURLE_ABORTED_BY_CALLBACK) and is never retried. path, item and count are the
    // client's progress path, item number and count, passed through unchanged.
    virtual bool OnProgress(double downloadTotal, double downloaded, double uploadTotal, double uploaded,
                            const wxString& path, int item, int count) = 0;
    // For the objects that forward a listener (the upload pool) and the engine's progress adaptor;
    // the client itself never calls them.
    virtual void OnTransferDone(int result) = 0;
    virtual void OnTransferStage(int stage) = 0;
    virtual void SetDownloadMode(bool download) {}
};
