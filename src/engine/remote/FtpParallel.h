#pragma once
// Independent FTP commands (folder listings, renames, removals) spread over several logged-in
// connections: each connection takes the next job as soon as it is free, so a batch of n short
// commands costs about n / connections round trips instead of n. The jobs of one batch must not
// depend on each other; a batch that needs another finished first is a batch of its own (Run
// returns when every job of it has run). The connections stay logged in from one batch to the
// next and close with the object.
//
// Called on the worker's thread; the jobs run on threads of their own and may only touch their
// own result slot. A cancel of the worker ends every connection's wait and skips the jobs left.
#include "ftp/CurlClient.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class CInstallerThread;

class CFtpParallel {
public:
    CFtpParallel(CInstallerThread& worker, int connections);
    ~CFtpParallel();
    CFtpParallel(const CFtpParallel&) = delete;
    CFtpParallel& operator=(const CFtpParallel&) = delete;

    using Job = std::function<void(CCurlClient& client, std::size_t index)>;
    // job(client, i) for every i below count. False when the run was cancelled (some jobs may not
    // have run).
    bool Run(std::size_t count, const Job& job);

    // For work that finds more work (a folder walk): job(client, i) returns how many jobs it has
    // added (the caller keeps their data, under a lock of its own, at the next indexes). Runs until
    // no job is left and none is running. False when the run was cancelled.
    using GrowingJob = std::function<std::size_t(CCurlClient& client, std::size_t index)>;
    bool RunGrowing(std::size_t count, const GrowingJob& job);

    // The connections' count, at least one.
    std::size_t Width() const { return clients_.size(); }

private:
    CInstallerThread& worker_;
    std::vector<std::unique_ptr<CCurlClient>> clients_;
};
