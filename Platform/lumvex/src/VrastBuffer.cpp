/*
 * Wraps frames and raw memory in reference-counted buffers known to callers by opaque handles. A
 * handle is the buffer's address, and a registry of live addresses decides whether it may be used.
 * Creation registers the buffer, AddReference and Dispose change its count, and the last Dispose
 * removes and deletes it. One mutex guards the registry and the reference counts alike.
 */
#include "Lumvex/VrastBuffer.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "PictureStorage.h"

namespace LMX {
namespace {

// Every live buffer, so a handle from outside is checked before it is used
// and a buffer used after its last dispose is refused instead of touched.
struct Registry {
    std::mutex mutex;
    std::unordered_set<const VrastBuffer*> live;
    std::size_t frameBuffers = 0;
    std::size_t rawBuffers = 0;
    std::size_t deadHandleCalls = 0;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;  // outlives every buffer released during exit
    return *registry;
}

// The caller must hold the registry's mutex. The address is only looked up, not dereferenced, so a
// stale handle touches no freed memory; a null handle is refused without being counted.
VrastBuffer* Live(Registry& registry, hostsdk::VrastHandle handle)
{
    auto* buffer = reinterpret_cast<VrastBuffer*>(handle);
    if (!buffer || registry.live.count(buffer) == 0) {
        if (buffer)
            ++registry.deadHandleCalls;
        return nullptr;
    }
    return buffer;
}

hostsdk::VrastHandle Register(VrastBuffer* buffer)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.live.insert(buffer);
    ++(buffer->Kind() == VrastKind::Frame ? registry.frameBuffers : registry.rawBuffers);
    return reinterpret_cast<hostsdk::VrastHandle>(buffer);
}

}  // namespace

VrastBuffer::VrastBuffer(VideoFramePtr frame) : mKind(VrastKind::Frame), mFrame(std::move(frame)) {}

VrastBuffer::VrastBuffer(std::size_t size, std::size_t alignment, std::uint32_t typeCode)
    : mKind(VrastKind::Raw), mSize(size), mTypeCode(typeCode)
{
    // One byte at least, so even an empty buffer has an address of its own.
    mAllocation = static_cast<std::uint8_t*>(std::malloc(size + alignment));
    if (!mAllocation)
        throw std::bad_alloc();
    const auto address = reinterpret_cast<std::uintptr_t>(mAllocation);
    // Moves up to the next aligned address: 1000 with alignment 64 has remainder 40, so it moves
    // 24 to 1024. The outer remainder turns a full step into 0 when the address is already
    // aligned.
    mBytes = mAllocation + ((alignment - address % alignment) % alignment);
    std::memset(mBytes, 0, size);
}

// Frees the pointer malloc returned, since mBytes may lie beyond it. It is null for a frame
// buffer, which free accepts.
VrastBuffer::~VrastBuffer() { std::free(mAllocation); }

std::uint32_t VrastBuffer::References() const
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return mReferences;
}

hostsdk::VrastHandle CreateFrameBuffer(const VideoFramePtr& frame)
{
    if (!frame)
        return nullptr;
    try {
        return Register(new VrastBuffer(frame));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

hostsdk::VrastHandle CreateRawBuffer(std::size_t size, std::size_t alignment, std::uint32_t typeCode)
{
    if (alignment == 0)
        alignment = 1;
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32 and
    // is refused.
    if (size > kMaxRawBufferBytes || alignment > 4096 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    try {
        return Register(new VrastBuffer(size, alignment, typeCode));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Adds no reference, so the caller must hold one for as long as it uses the pointer.
VrastBuffer* LookUpBuffer(hostsdk::VrastHandle handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return Live(registry, handle);
}

bool AddReference(hostsdk::VrastHandle handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    VrastBuffer* buffer = Live(registry, handle);
    if (!buffer)
        return false;
    ++buffer->mReferences;
    return true;
}

bool Dispose(hostsdk::VrastHandle handle)
{
    VrastBuffer* last = nullptr;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        VrastBuffer* buffer = Live(registry, handle);
        if (!buffer)
            return false;
        if (--buffer->mReferences == 0) {
            // Leaves the registry under the same lock that brought the count to zero, so no other
            // call can find the buffer before it is deleted.
            registry.live.erase(buffer);
            --(buffer->Kind() == VrastKind::Frame ? registry.frameBuffers : registry.rawBuffers);
            last = buffer;
        }
    }
    delete last;  // outside the lock: its frame may free a picture
    return true;
}

LiveCounts Counts()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    LiveCounts counts;
    // This counter is atomic and not guarded by the registry's mutex, so it may move while the
    // others are read.
    counts.pictures = PictureStorage::Live();
    counts.frameBuffers = registry.frameBuffers;
    counts.rawBuffers = registry.rawBuffers;
    counts.deadHandleCalls = registry.deadHandleCalls;
    return counts;
}

}  // namespace LMX
