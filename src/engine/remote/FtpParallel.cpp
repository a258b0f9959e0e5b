/*
 * Keeps one CCurlClient per connection. Each is opened in the constructor with a cancel check that
 * asks the worker, and closed in the destructor. Run hands out fixed indexes from an atomic
 * counter. RunGrowing hands them out under a mutex and lets a job raise the total, so an idle
 * client waits while others still run. The calling thread works the first client itself, and each
 * further client gets a thread of its own.
 */
#include "engine/remote/FtpParallel.h"

#include "engine/base/CInstallerThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

CFtpParallel::CFtpParallel(CInstallerThread& worker, int connections) : worker_(worker)
{
    // A count of 0 or less still makes one client, so clients_.front() always exists.
    const std::size_t width = static_cast<std::size_t>(std::max(connections, 1));
    for (std::size_t i = 0; i < width; ++i) {
        auto client = std::make_unique<CCurlClient>();
        client->SetCancelCheck([this] { return worker_.TestDestroy(); });
        client->OpenHandle();
        clients_.push_back(std::move(client));
    }
}

CFtpParallel::~CFtpParallel()
{
    for (const auto& client : clients_) client->CloseHandle();
}

bool CFtpParallel::Run(std::size_t count, const Job& job)
{
    std::atomic<std::size_t> next{0};
    const auto work = [&](CCurlClient& client) {
        // next++ is atomic, so each index goes to exactly one client. A cancel stops new indexes
        // being taken, not the job in hand.
        for (std::size_t index = next++; index < count && !worker_.TestDestroy(); index = next++) job(client, index);
    };
    // One job, or one connection: no thread is worth starting.
    const std::size_t used = std::min(count, clients_.size());
    if (used <= 1) {
        if (count > 0) work(*clients_.front());
        return !worker_.TestDestroy();
    }
    std::vector<std::thread> threads;
    threads.reserve(used - 1);
    for (std::size_t i = 1; i < used; ++i) threads.emplace_back(work, std::ref(*clients_[i]));
    work(*clients_.front());
    for (std::thread& thread : threads) thread.join();
    return !worker_.TestDestroy();
}

bool CFtpParallel::RunGrowing(std::size_t count, const GrowingJob& job)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t total = count;
    std::size_t next = 0;
    std::size_t running = 0;
    const auto work = [&](CCurlClient& client) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // Bounded: every job ends within the client's time-outs, and a cancel ends the waits.
            changed.wait(lock, [&] { return next < total || running == 0; });
            if (next >= total || worker_.TestDestroy()) break;
            const std::size_t index = next++;
            ++running;
            lock.unlock();
            const std::size_t added = job(client, index);
            lock.lock();
            total += added;
            --running;
            changed.notify_all();
        }
        changed.notify_all();
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < clients_.size(); ++i) threads.emplace_back(work, std::ref(*clients_[i]));
    work(*clients_.front());
    for (std::thread& thread : threads) thread.join();
    return !worker_.TestDestroy();
}
