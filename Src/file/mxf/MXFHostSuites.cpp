/*
 * Holds one pointer in an atomic, null until first set, so threads can store and read it without a
 * lock.
 */
#include "file/mxf/MXFHostSuites.h"

#include <atomic>

namespace Vexilo {
namespace {
std::atomic<const hostsdk::BasicSuite*> sBasicSuite{nullptr};
}  // namespace

void SetBasicSuite(const hostsdk::BasicSuite* basicSuite) { sBasicSuite.store(basicSuite, std::memory_order_release); }

const hostsdk::BasicSuite* GetBasicSuite() { return sBasicSuite.load(std::memory_order_acquire); }

}  // namespace Vexilo
