/*
 * Represents one KLV packet over a random access source, with its value read on demand. A Value
 * keeps a position relative to its own start and seeks the shared source before reading, so others
 * may move the source between calls. bytes() loads the whole value into memory, and read() then
 * copies from there until discard() drops it. A packet can also be a window into a parent packet's
 * value.
 */
#include "MXF/SDK/KLV/Packet.h"

#include <algorithm>

#include "MXF/SDK/Exceptions/Exceptions.h"

namespace MXF {
namespace SDK {
namespace KLV {

Value::Value(DataIO::RandomAccessDataSource& source, std::uint64_t valueAbsoluteOffset, std::uint64_t length,
             std::uint64_t available, std::uint64_t memoryLimit)
    : mSource(source), mStart(valueAbsoluteOffset), mLength(length), mAvailable(std::min(available, length)),
      mMemoryLimit(memoryLimit)
{
}

Value::~Value() = default;

std::uint64_t Value::read(std::uint8_t* buffer, std::uint64_t count)
{
    const std::uint64_t n = std::min(count, remaining());
    if (n == 0)
        return 0;
    if (mLoaded) {
        std::copy(mBytes.begin() + static_cast<std::ptrdiff_t>(mPosition),
                  mBytes.begin() + static_cast<std::ptrdiff_t>(mPosition + n), buffer);
        mPosition += n;
        // Nothing was read from the source here, but it is moved so that it stands where an
        // uncached read would have left it.
        mSource.seek(mStart + mPosition);
        return n;
    }
    mSource.seek(mStart + mPosition);
    std::uint64_t done = 0;
    while (done < n) {
        const std::uint64_t got = mSource.read(buffer + done, n - done);
        if (got == 0)
            break;
        done += got;
    }
    mPosition += done;
    return done;
}

void Value::readValue(std::uint8_t* buffer, std::uint64_t count)
{
    if (count > remaining() || read(buffer, count) != count)
        throw Exceptions::NotEnoughData("KLV value shorter than the bytes asked for", __FILE__, __LINE__);
}

std::uint64_t Value::skip(std::uint64_t count)
{
    const std::uint64_t n = std::min(count, remaining());
    mPosition += n;
    mSource.seek(mStart + mPosition);
    return n;
}

// A position past the end is cut to mAvailable. The source itself stays put until the next read()
// seeks it.
void Value::setPosition(std::uint64_t position) { mPosition = std::min(position, mAvailable); }

void Value::discard()
{
    // Swapping with an empty temporary frees the memory, which clear() would keep as capacity.
    // References handed out by bytes() lose their data here.
    std::vector<std::uint8_t>().swap(mBytes);
    mLoaded = false;
}

const std::vector<std::uint8_t>& Value::bytes()
{
    if (mLoaded)
        return mBytes;
    // Checked against the declared length before anything is allocated, so a damaged length cannot
    // ask for a huge buffer. A limit of zero means no limit.
    if (mMemoryLimit && mLength > mMemoryLimit)
        throw Exceptions::InvalidLength("KLV value of " + std::to_string(mLength) + " bytes exceeds the limit of " +
                                            std::to_string(mMemoryLimit),
                                        __FILE__, __LINE__);
    if (isTruncated())
        throw Exceptions::NotEnoughData("KLV value runs past the end of the data", __FILE__, __LINE__);
    std::vector<std::uint8_t> bytes(mLength);
    mSource.seek(mStart);
    if (!DataIO::readFully(mSource, bytes.data(), mLength))
        throw Exceptions::NotEnoughData("KLV value runs past the end of the data", __FILE__, __LINE__);
    // Loading must not disturb a sequential read, so the source goes back to the current position.
    // The members change only after the full read, so a throw above leaves the value unloaded.
    mSource.seek(mStart + mPosition);
    mBytes.swap(bytes);
    mLoaded = true;
    return mBytes;
}

Packet::Packet(DataIO::RandomAccessDataSource& source, const Types::UniversalLabel& key,
               std::uint64_t keyAbsoluteOffset, std::uint8_t berLengthSize, std::uint64_t length,
               std::uint64_t available, std::uint64_t memoryLimit)
    : mSource(source), mKey(key), mKeyOffset(keyAbsoluteOffset), mBerLengthSize(berLengthSize),
      mValue(source, keyAbsoluteOffset + 16 + berLengthSize, length, available, memoryLimit)
{
}

namespace {

std::uint64_t CheckedWindowStart(const Packet& parent, std::uint64_t offsetInValue, std::uint64_t length)
{
    const std::uint64_t available = const_cast<Packet&>(parent).value().availableLength();
    // Two comparisons avoid the sum offsetInValue + length, which could overflow: with 100 bytes
    // available and offset 90, length 10 passes and 11 throws.
    if (offsetInValue > available || length > available - offsetInValue)
        throw Exceptions::InvalidLength("KLV window outside its parent value", __FILE__, __LINE__);
    return parent.valueAbsoluteOffset() + offsetInValue;
}

}  // namespace

// offsetInValue points at the window's value, not at its key. The key offset is counted back from
// there: a value at 1000 with a 4-byte length field gets 1000 - 16 - 4 = 980. The window gets no
// memory limit.
Packet::Packet(const Packet& parent, const Types::UniversalLabel& key, std::uint8_t berLengthSize,
               std::uint64_t offsetInValue, std::uint64_t length)
    : mSource(parent.mSource), mKey(key),
      mKeyOffset(CheckedWindowStart(parent, offsetInValue, length) - 16 - berLengthSize),
      mBerLengthSize(berLengthSize),
      mValue(parent.mSource, parent.valueAbsoluteOffset() + offsetInValue, length, length, 0)
{
}

Packet::~Packet() = default;

}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
