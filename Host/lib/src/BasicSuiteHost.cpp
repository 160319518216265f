/*
 * Hands out suites by name and version and logs each acquire and release. The table holds plain
 * static functions without an object argument, so they reach their state through the one
 * process-wide instance, guarded by its mutex. An acquire is decided in a fixed order: the general
 * failure code, then a refusal of the name, then the offered suites.
 */
#include "testhost/BasicSuiteHost.h"

namespace VexiloHost {

BasicSuiteHost& BasicSuiteHost::Instance()
{
    static BasicSuiteHost host;
    return host;
}

const hostsdk::BasicSuite* BasicSuiteHost::Table() const
{
    static const hostsdk::BasicSuite table = {&BasicSuiteHost::Acquire, &BasicSuiteHost::Release};
    return &table;
}

void BasicSuiteHost::OfferSuite(const std::string& name, std::int32_t version, const void* suite)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Only the pointer is kept, so the suite must outlive its offer. Offering the same name and
    // version again replaces it.
    mSuites[{name, version}] = suite;
}

void BasicSuiteHost::RefuseSuite(const std::string& name, std::int32_t code)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Refusals go by name alone and so cover every version, offered or not.
    mRefusals[name] = code;
}

void BasicSuiteHost::FailEveryAcquire(std::int32_t code)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Zero ends the general failure.
    mFailEvery = code;
}

void BasicSuiteHost::SetAcquireHook(std::function<void(const char*, std::int32_t)> hook)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mHook = std::move(hook);
}

void BasicSuiteHost::Reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Offered suites go too, so they must be offered again before an acquire can succeed.
    mSuites.clear();
    mRefusals.clear();
    mFailEvery = 0;
    mHook = nullptr;
    mCalls.clear();
}

std::vector<SuiteCall> BasicSuiteHost::Calls() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

std::size_t BasicSuiteHost::AcquireCount(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::size_t count = 0;
    // Failed acquires count as well.
    for (const SuiteCall& call : mCalls)
        count += call.kind == SuiteCall::Kind::kAcquire && call.name == name;
    return count;
}

std::int32_t BasicSuiteHost::Acquire(const char* name, std::int32_t version, const void** suite)
{
    BasicSuiteHost& host = Instance();
    const std::string text = name ? name : "";
    std::function<void(const char*, std::int32_t)> hook;
    {
        std::lock_guard<std::mutex> lock(host.mMutex);
        hook = host.mHook;
    }
    // Outside the host's lock, so the hook may call back into the plug-in.
    if (hook)
        hook(name, version);

    // The lock is taken afresh after the hook, so a suite the hook offers or refuses already
    // affects this acquire. The caller's pointer is written only when an offered suite is found.
    std::lock_guard<std::mutex> lock(host.mMutex);
    std::int32_t answer = 0;
    if (host.mFailEvery != 0) {
        answer = host.mFailEvery;
    } else if (auto refused = host.mRefusals.find(text); refused != host.mRefusals.end()) {
        answer = refused->second;
    } else if (auto offered = host.mSuites.find({text, version}); offered != host.mSuites.end()) {
        *suite = offered->second;
    } else {
        answer = kSuiteUnavailable;
    }
    host.mCalls.push_back({SuiteCall::Kind::kAcquire, text, name, version, answer});
    return answer;
}

std::int32_t BasicSuiteHost::Release(const char* name, std::int32_t version)
{
    BasicSuiteHost& host = Instance();
    std::lock_guard<std::mutex> lock(host.mMutex);
    // A release is only logged; it succeeds even for a suite that was never acquired.
    host.mCalls.push_back({SuiteCall::Kind::kRelease, name ? name : "", name, version, 0});
    return 0;
}

}  // namespace VexiloHost
