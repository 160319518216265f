/*
 * Reads H.264 sequence parameter sets and the start of slice headers, and answers questions about
 * picture size, rate, depth and order from them. SetReader points the bit reader at a payload that
 * begins after the NAL unit header; Refill moves its bytes, less the emulation prevention bytes,
 * into a 64-bit cache that the ReadBits, ReadUE and ReadSE steps consume. The first error sticks
 * in the reader while reading may go on, so a result counts only once mError has been checked.
 * ParseSliceOrder and the getters that describe the sequence depend on the set of the last
 * ParseSPS call.
 */
#include "essence/H264Parser.h"

#include <cstring>
#include <limits>
#include <numeric>

namespace Vexilo {

namespace {

// Limits of ITU-T H.264 on the values a sequence parameter set may carry.
constexpr std::uint32_t kMaxSeqParameterSetId = 31;
constexpr std::uint32_t kMaxChromaFormatIdc = 3;
// The coded value is the depth less 8, so 6 stands for 14 bits.
constexpr std::uint32_t kMaxBitDepthMinus8 = 6;
// Used for the widths of the frame number and of the picture order count; 12 stands for 16 bits.
constexpr std::uint32_t kMaxLog2Minus4 = 12;
constexpr std::uint32_t kMaxPicOrderCntType = 2;
constexpr std::uint32_t kMaxRefFramesInPicOrderCntCycle = 255;
constexpr std::uint32_t kMaxDpbFrames = 16;
constexpr std::uint32_t kMaxChromaSampleLocType = 5;
constexpr std::uint32_t kMaxPicParameterSetId = 255;
constexpr std::uint32_t kMaxSliceType = 9;
constexpr std::uint32_t kMaxIdrPicId = 65535;
constexpr std::uint32_t kMaxDenominator = 16;
constexpr std::uint32_t kMaxLog2MvLength = 16;
// Level 6.2, the largest: at most 139264 macroblocks a frame, and no side longer
// than the square root of eight times that.
constexpr std::uint64_t kMaxFrameMacroblocks = 139264;
// 139264 * 8 is 1114112, whose square root is a little over 1055.
constexpr std::uint32_t kMaxSideMacroblocks = 1055;
// With 31 leading zeros the largest code is 4294967294, which still fits 32 bits.
constexpr std::uint32_t kMaxExpGolombPrefix = 31;

// Profiles whose sets carry chroma_format_idc and the bit depths.
bool HasChromaFields(std::uint32_t profile)
{
    switch (profile) {
    case 44: case 83: case 86: case 100: case 110: case 118: case 122: case 128: case 244:
        return true;
    default:
        return false;
    }
}

// How many luma samples one step of a crop offset removes, across and down.
struct CropUnits {
    std::uint64_t x;
    std::uint64_t y;
};

// Crop units of 7-19 to 7-22, and the coded frame height in macroblocks.
CropUnits CropUnitsOf(const H264SequenceParameterSet& s)
{
    // Separately coded colour planes are treated like monochrome, so their crop steps do not
    // depend on chroma subsampling. For 4:2:0 the unit is 2 by 2 when all pictures are frames, and
    // 2 by 4 when fields are allowed.
    const std::uint32_t chromaArrayType = s.mSeparateColourPlane ? 0 : s.mChromaFormatIdc;
    const std::uint64_t subWidthC = (chromaArrayType == 1 || chromaArrayType == 2) ? 2 : 1;
    const std::uint64_t subHeightC = chromaArrayType == 1 ? 2 : 1;
    const std::uint64_t fieldFactor = s.mFrameMbsOnly ? 1 : 2;
    if (chromaArrayType == 0)
        return {1, fieldFactor};
    return {subWidthC, fieldFactor * subHeightC};
}

// When fields are allowed, a map unit covers two macroblock rows: a coded 33 gives 34 * 2 = 68
// rows, or 1088 lines.
std::uint64_t FrameHeightInMbs(const H264SequenceParameterSet& s)
{
    return (std::uint64_t(s.mPicHeightInMapUnitsMinus1) + 1) * (s.mFrameMbsOnly ? 1 : 2);
}

}  // namespace

H264Parser::H264Parser() : mState(std::make_unique<H264ParserState>()) {}

H264Parser::~H264Parser() = default;

// The bit reader's steps, inline: the parse reads several hundred fields of a
// set with scaling lists.
namespace {

// Keeps the first error, since later ones are often only its consequence.
inline void Fail(H264BitReader& r, std::uint32_t error)
{
    if (r.mError == H264BitReader::kNone)
        r.mError = error;
}

// Steps past the current byte; the 03 of 00 00 03 is not part of the RBSP.
inline void NextByte(H264BitReader& r)
{
    // On the last byte the pointer becomes null, which is how Refill and ReadUE see that the input
    // is used up.
    if (r.mRemaining <= 1) {
        r.mByte = nullptr;
        r.mRemaining = 0;
        return;
    }
    std::uint8_t current = *r.mByte;
    // Looking one byte ahead is within the data, as at least two bytes remain here. For 00 00 03
    // 01 the step from the second 00 jumps over the 03, so the cache receives 00 00 01.
    if (current == 0 && r.mPreviousByteZero && r.mByte[1] == 3) {
        ++r.mByte;
        --r.mRemaining;
        current = 3;
        if (r.mRemaining <= 1) {
            r.mByte = nullptr;
            r.mRemaining = 0;
            return;
        }
    }
    // After a skipped 03 the flag is false, so the zeros that follow it start a new count.
    r.mPreviousByteZero = current == 0;
    ++r.mByte;
    --r.mRemaining;
}

inline void Refill(H264BitReader& r)
{
    // The cache is filled from its top bit down, and a byte fits as long as at most 56 bits are
    // held. Afterwards at least 57 bits are there unless the input has ended.
    while (r.mCachedBits <= 56 && r.mByte) {
        r.mCache |= std::uint64_t(*r.mByte) << (56 - r.mCachedBits);
        r.mCachedBits += 8;
        NextByte(r);
    }
}

inline std::uint32_t ReadBits(H264BitReader& r, std::uint32_t count)
{
    // Besides being a valid empty read, 0 must not reach the code below, where it would shift a
    // 64-bit value by 64. The count may be at most 32.
    if (count == 0)
        return 0;
    if (r.mCachedBits < count)
        Refill(r);
    if (r.mCachedBits < count) {
        // The bytes end inside the value: what is left, then 1 bits.
        Fail(r, H264BitReader::kPastTheEnd);
        const std::uint32_t have = r.mCachedBits;
        const std::uint64_t head = have ? r.mCache >> (64 - have) : 0;
        r.mCache = 0;
        r.mCachedBits = 0;
        const std::uint32_t missing = count - have;
        // With the bits 101 left and 8 wanted, the answer is 10111111, or 191, and the error is
        // set.
        return static_cast<std::uint32_t>((head << missing) | ((std::uint64_t(1) << missing) - 1));
    }
    const std::uint32_t value = static_cast<std::uint32_t>(r.mCache >> (64 - count));
    // The shift brings zeros in from below, which keeps the bits past mCachedBits zero as ReadUE
    // needs.
    r.mCache <<= count;
    r.mCachedBits -= count;
    return value;
}

inline std::uint32_t ReadUE(H264BitReader& r)
{
    // Guarantees 32 cached bits while input lasts, enough for the longest allowed prefix and its
    // closing 1 bit.
    if (r.mCachedBits <= kMaxExpGolombPrefix)
        Refill(r);
    // Cached bits past mCachedBits are zero, so the leading zeros of the cache
    // count the prefix as far as the cache goes.
    const std::uint32_t zeros = r.mCache ? static_cast<std::uint32_t>(__builtin_clzll(r.mCache)) : 64;
    // No 1 bit was found in the cache. If bytes are still waiting, at least 32 zeros were seen and
    // the prefix is too long; otherwise the input ended inside it.
    if (zeros >= r.mCachedBits) {
        Fail(r, r.mByte ? H264BitReader::kLongExpGolombPrefix : H264BitReader::kPastTheEnd);
        r.mCache = 0;
        r.mCachedBits = 0;
        return 0;
    }
    if (zeros > kMaxExpGolombPrefix) {
        Fail(r, H264BitReader::kLongExpGolombPrefix);
        return 0;
    }
    r.mCache <<= zeros + 1;
    r.mCachedBits -= zeros + 1;
    if (zeros == 0)
        return 0;
    // The bits 00101 have two leading zeros; 001 is dropped, 01 is read, and the value is 3 + 1 =
    // 4.
    return ((1u << zeros) - 1) + ReadBits(r, zeros);
}

// Odd codes are positive and even ones negative or zero: 1, 2, 3, 4 give 1, -1, 2, -2. The largest
// code gives -2147483647, so the result always fits.
inline std::int32_t ReadSE(H264BitReader& r)
{
    const std::uint32_t k = ReadUE(r);
    if (k & 1u)
        return static_cast<std::int32_t>((std::uint64_t(k) + 1) / 2);
    return -static_cast<std::int32_t>(k / 2);
}

}  // namespace

// Leaves the cached bits alone; SetReader empties them itself before a new payload is read.
void H264Parser::ResetReader()
{
    H264BitReader& r = mState->mReader;
    r.mError = H264BitReader::kNone;
    r.mByte = nullptr;
    r.mRemaining = 0;
    r.mPreviousByteZero = false;
}

// The bytes are not copied, so they must stay alive while reading goes on. Null data or a size of
// 0 or less leaves the reader empty, and the first read then fails with kPastTheEnd.
void H264Parser::SetReader(const std::uint8_t* data, std::int32_t size)
{
    ResetReader();
    H264BitReader& r = mState->mReader;
    r.mCache = 0;
    r.mCachedBits = 0;
    if (data && size > 0) {
        r.mByte = data;
        r.mRemaining = size;
    }
}

// The Vexilo:: prefix picks the free function; inside the class the plain name would find the
// member.
void H264Parser::Fail(std::uint32_t error) { Vexilo::Fail(mState->mReader, error); }

std::uint32_t H264Parser::ReadBits(std::uint32_t count) { return Vexilo::ReadBits(mState->mReader, count); }

std::uint32_t H264Parser::ReadUE() { return Vexilo::ReadUE(mState->mReader); }

std::int32_t H264Parser::ReadSE() { return Vexilo::ReadSE(mState->mReader); }

// A value above the limit is still returned. Callers must check mError before they use it as a
// count, an index or a shift.
std::uint32_t H264Parser::ReadUE(std::uint32_t limit)
{
    const std::uint32_t value = ReadUE();
    if (value > limit)
        Fail(H264BitReader::kOutOfRange);
    return value;
}

std::int32_t H264Parser::ReadSE(std::int32_t low, std::int32_t high)
{
    const std::int32_t value = ReadSE();
    if (value < low || value > high)
        Fail(H264BitReader::kOutOfRange);
    return value;
}

bool H264Parser::ParseSPS(const std::uint8_t* data, std::int32_t size)
{
    static const H264SequenceParameterSet sEmpty;
    SetReader(data, size);
    // The old set is wiped first, so after a failed parse nothing of an earlier one remains, and
    // mSpsParsed false makes the getters give their empty answers.
    mState->mSps = sEmpty;
    // Both tests are needed: size checks fail without setting mError, while an error in the last
    // fields, such as those of the VUI, shows only there.
    mState->mSpsParsed = ReadSequenceParameterSet() && mState->mReader.mError == H264BitReader::kNone;
    return mState->mSpsParsed;
}

bool H264Parser::ReadSequenceParameterSet()
{
    H264SequenceParameterSet& s = mState->mSps;
    s.mProfileIdc = ReadBits(8);
    for (bool& flag : s.mConstraintSetFlags)
        flag = ReadBits(1) != 0;
    ReadBits(2);  // reserved_zero_2bits
    s.mLevelIdc = ReadBits(8);
    s.mSeqParameterSetId = ReadUE(kMaxSeqParameterSetId);

    // Other profiles do not carry these fields; reading them anyway would take the bits of the
    // fields that follow.
    s.mChromaFieldsPresent = HasChromaFields(s.mProfileIdc);
    if (s.mChromaFieldsPresent) {
        s.mChromaFormatIdc = ReadUE(kMaxChromaFormatIdc);
        if (s.mChromaFormatIdc == 3)
            s.mSeparateColourPlane = ReadBits(1) != 0;
        s.mBitDepthLumaMinus8 = ReadUE(kMaxBitDepthMinus8);
        s.mBitDepthChromaMinus8 = ReadUE(kMaxBitDepthMinus8);
        s.mQpprimeYZeroTransformBypass = ReadBits(1) != 0;
        s.mSeqScalingMatrixPresent = ReadBits(1) != 0;
        if (s.mSeqScalingMatrixPresent) {
            // Lists 0 to 5 have 16 entries and the rest 64, which is why the 8x8 index below is i
            // - 6. There are two of the larger lists, or six when the chroma format is 3.
            const std::uint32_t lists = s.mChromaFormatIdc != 3 ? 8 : 12;
            for (std::uint32_t i = 0; i < lists && mState->mReader.mError == H264BitReader::kNone; ++i) {
                s.mSeqScalingListPresent[i] = ReadBits(1) != 0;
                if (!s.mSeqScalingListPresent[i])
                    continue;
                if (i < 6)
                    ReadScalingList(s.mScalingList4x4[i], 16, s.mUseDefaultScalingMatrix[i]);
                else
                    ReadScalingList(s.mScalingList8x8[i - 6], 64, s.mUseDefaultScalingMatrix[i]);
            }
        }
    }

    s.mLog2MaxFrameNumMinus4 = ReadUE(kMaxLog2Minus4);
    s.mPicOrderCntType = ReadUE(kMaxPicOrderCntType);
    if (s.mPicOrderCntType == 0) {
        s.mLog2MaxPicOrderCntLsbMinus4 = ReadUE(kMaxLog2Minus4);
    } else if (s.mPicOrderCntType == 1) {
        constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min() + 1;
        constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
        s.mDeltaPicOrderAlwaysZero = ReadBits(1) != 0;
        s.mOffsetForNonRefPic = ReadSE(kLow, kHigh);
        s.mOffsetForTopToBottomField = ReadSE(kLow, kHigh);
        s.mNumRefFramesInPicOrderCntCycle = ReadUE(kMaxRefFramesInPicOrderCntCycle);
        // Checked before the loop, as a rejected count is still stored and would run past the
        // offsets' array.
        if (mState->mReader.mError != H264BitReader::kNone)
            return false;
        for (std::uint32_t i = 0; i < s.mNumRefFramesInPicOrderCntCycle; ++i)
            s.mOffsetForRefFrame[i] = ReadSE(kLow, kHigh);
    }
    s.mMaxNumRefFrames = ReadUE(kMaxDpbFrames);
    s.mGapsInFrameNumValueAllowed = ReadBits(1) != 0;
    s.mPicWidthInMbsMinus1 = ReadUE(kMaxSideMacroblocks - 1);
    s.mPicHeightInMapUnitsMinus1 = ReadUE(kMaxSideMacroblocks - 1);
    s.mFrameMbsOnly = ReadBits(1) != 0;
    if (!s.mFrameMbsOnly)
        s.mMbAdaptiveFrameField = ReadBits(1) != 0;
    s.mDirect8x8Inference = ReadBits(1) != 0;
    if (mState->mReader.mError != H264BitReader::kNone)
        return false;

    const std::uint64_t widthMbs = std::uint64_t(s.mPicWidthInMbsMinus1) + 1;
    const std::uint64_t heightMbs = FrameHeightInMbs(s);
    // The height is tested again because doubling for fields can lift it above the side limit. A
    // picture of 120 by 68 macroblocks has 8160 and passes; 1000 by 1000 is within the side limit
    // but has too many.
    if (heightMbs > kMaxSideMacroblocks || widthMbs * heightMbs > kMaxFrameMacroblocks)
        return false;

    s.mFrameCropping = ReadBits(1) != 0;
    if (s.mFrameCropping) {
        s.mFrameCropLeftOffset = ReadUE();
        s.mFrameCropRightOffset = ReadUE();
        s.mFrameCropTopOffset = ReadUE();
        s.mFrameCropBottomOffset = ReadUE();
        // The cropped picture keeps at least one sample in each direction.
        const CropUnits unit = CropUnitsOf(s);
        // The offsets are read without a limit of their own, so the sums are formed in 64 bits.
        // This test is what keeps the subtraction in GetFrameSize from wrapping.
        if ((std::uint64_t(s.mFrameCropLeftOffset) + s.mFrameCropRightOffset) * unit.x >= widthMbs * 16 ||
            (std::uint64_t(s.mFrameCropTopOffset) + s.mFrameCropBottomOffset) * unit.y >= heightMbs * 16)
            return false;
    }
    s.mVuiParametersPresent = ReadBits(1) != 0;
    if (s.mVuiParametersPresent)
        ReadVui(s.mVui);
    return true;
}

// On a delta out of range, neither the list nor useDefault is written. The size must not exceed
// 64, the room in the local list.
void H264Parser::ReadScalingList(std::uint8_t* list, std::uint32_t size, bool& useDefault)
{
    // Entries go to a local list first: stores through the caller's bytes could
    // alias the reader's state.
    H264BitReader& r = mState->mReader;
    std::uint8_t entries[64];
    std::int32_t lastScale = 8;
    std::int32_t nextScale = 8;
    bool defaultList = false;
    for (std::uint32_t j = 0; j < size; ++j) {
        if (nextScale != 0) {
            const std::int32_t delta = Vexilo::ReadSE(r);
            if (delta < -128 || delta > 127) {
                Vexilo::Fail(r, H264BitReader::kOutOfRange);
                return;
            }
            // Adding 256 keeps the dividend positive: 8 with a delta of -10 gives 254. A first
            // delta of -8 gives 0, which asks for the default list.
            nextScale = (lastScale + delta + 256) % 256;
            defaultList = j == 0 && nextScale == 0;
        }
        // Once nextScale is 0 no more deltas are read, and the remaining entries repeat the last
        // one.
        entries[j] = static_cast<std::uint8_t>(nextScale == 0 ? lastScale : nextScale);
        lastScale = entries[j];
    }
    std::memcpy(list, entries, size);
    useDefault = defaultList;
}

// The order of the reads is the order of the bits, and each flag decides whether its fields are
// there at all, so no read can be moved or dropped. Errors are left in the reader for ParseSPS to
// find.
void H264Parser::ReadVui(H264VuiParameters& v)
{
    v.mAspectRatioInfoPresent = ReadBits(1) != 0;
    if (v.mAspectRatioInfoPresent) {
        v.mAspectRatioIdc = ReadBits(8);
        if (v.mAspectRatioIdc == 255) {
            v.mSarWidth = ReadBits(16);
            v.mSarHeight = ReadBits(16);
        }
    }
    v.mOverscanInfoPresent = ReadBits(1) != 0;
    if (v.mOverscanInfoPresent)
        v.mOverscanAppropriate = ReadBits(1) != 0;
    v.mVideoSignalTypePresent = ReadBits(1) != 0;
    if (v.mVideoSignalTypePresent) {
        v.mVideoFormat = ReadBits(3);
        v.mVideoFullRange = ReadBits(1) != 0;
        v.mColourDescriptionPresent = ReadBits(1) != 0;
        if (v.mColourDescriptionPresent) {
            v.mColourPrimaries = ReadBits(8);
            v.mTransferCharacteristics = ReadBits(8);
            v.mMatrixCoefficients = ReadBits(8);
        }
    }
    v.mChromaLocInfoPresent = ReadBits(1) != 0;
    if (v.mChromaLocInfoPresent) {
        v.mChromaSampleLocTypeTopField = ReadUE(kMaxChromaSampleLocType);
        v.mChromaSampleLocTypeBottomField = ReadUE(kMaxChromaSampleLocType);
    }
    v.mTimingInfoPresent = ReadBits(1) != 0;
    if (v.mTimingInfoPresent) {
        v.mNumUnitsInTick = ReadBits(32);
        v.mTimeScale = ReadBits(32);
        v.mFixedFrameRate = ReadBits(1) != 0;
    }
    v.mNalHrdParametersPresent = ReadBits(1) != 0;
    if (v.mNalHrdParametersPresent)
        ReadHrd(v.mNalHrd);
    v.mVclHrdParametersPresent = ReadBits(1) != 0;
    if (v.mVclHrdParametersPresent)
        ReadHrd(v.mVclHrd);
    // The flag is in the stream only when at least one of the two HRD blocks is.
    if (v.mNalHrdParametersPresent || v.mVclHrdParametersPresent)
        v.mLowDelayHrd = ReadBits(1) != 0;
    v.mPicStructPresent = ReadBits(1) != 0;
    v.mBitstreamRestriction = ReadBits(1) != 0;
    if (v.mBitstreamRestriction) {
        v.mMotionVectorsOverPicBoundaries = ReadBits(1) != 0;
        v.mMaxBytesPerPicDenom = ReadUE(kMaxDenominator);
        v.mMaxBitsPerMbDenom = ReadUE(kMaxDenominator);
        v.mLog2MaxMvLengthHorizontal = ReadUE(kMaxLog2MvLength);
        v.mLog2MaxMvLengthVertical = ReadUE(kMaxLog2MvLength);
        v.mMaxNumReorderFrames = ReadUE(kMaxDpbFrames);
        v.mMaxDecFrameBuffering = ReadUE(kMaxDpbFrames);
    }
}

void H264Parser::ReadHrd(H264HrdParameters& h)
{
    h.mCpbCount = ReadUE(H264HrdParameters::kMaxSchedules - 1) + 1;
    h.mBitRateScale = ReadBits(4);
    h.mCpbSizeScale = ReadBits(4);
    // A rejected count would overrun the three arrays below, so the loop must not start after an
    // error.
    if (mState->mReader.mError != H264BitReader::kNone)
        return;
    for (std::uint32_t i = 0; i < h.mCpbCount; ++i) {
        h.mBitRateValueMinus1[i] = ReadUE(0xfffffffeu);
        h.mCpbSizeValueMinus1[i] = ReadUE(0xfffffffeu);
        h.mCbrFlag[i] = ReadBits(1) != 0;
    }
    h.mInitialCpbRemovalDelayLengthMinus1 = ReadBits(5);
    h.mCpbRemovalDelayLengthMinus1 = ReadBits(5);
    h.mDpbOutputDelayLengthMinus1 = ReadBits(5);
    h.mTimeOffsetLength = ReadBits(5);
}

bool H264Parser::ParseSliceHeader(const std::uint8_t* data, std::int32_t size)
{
    SetReader(data, size);
    return ContinueSliceHeader();
}

// Goes on from wherever the reader stands, so a payload must have been set before. It needs no
// sequence parameter set, as these three fields have no widths that depend on one.
bool H264Parser::ContinueSliceHeader()
{
    H264SliceHeader& h = mState->mSlice;
    h.mFirstMbInSlice = ReadUE(static_cast<std::uint32_t>(kMaxFrameMacroblocks - 1));
    h.mSliceType = ReadUE(kMaxSliceType);
    h.mPicParameterSetId = ReadUE(kMaxPicParameterSetId);
    h.mValid = mState->mReader.mError == H264BitReader::kNone;
    return h.mValid;
}

// Without a parsed set it returns before touching the slice, and an earlier slice header stays in
// place. The widths come from the last parsed set, whatever picture parameter set the slice names.
// The caller must pass idr correctly, because a wrong value shifts the picture order count that
// follows.
bool H264Parser::ParseSliceOrder(const std::uint8_t* data, std::int32_t size, bool idr)
{
    if (!mState->mSpsParsed || !ParseSliceHeader(data, size))
        return false;
    const H264SequenceParameterSet& s = mState->mSps;
    H264SliceHeader& h = mState->mSlice;
    if (s.mSeparateColourPlane)
        ReadBits(2);
    h.mFrameNum = ReadBits(s.mLog2MaxFrameNumMinus4 + 4);
    // The second bit is present only when the first says that the slice belongs to a single field.
    if (!s.mFrameMbsOnly && ReadBits(1) != 0)
        ReadBits(1);
    if (idr)
        ReadUE(kMaxIdrPicId);
    h.mPicOrderCntLsb = s.mPicOrderCntType == 0 ? ReadBits(s.mLog2MaxPicOrderCntLsbMinus4 + 4) : 0;
    // Evaluated again, since ParseSliceHeader has already set it true for the first three fields
    // alone.
    h.mValid = mState->mReader.mError == H264BitReader::kNone;
    return h.mValid;
}

std::int32_t H264Parser::GetPicOrderCntType() const
{
    return mState->mSpsParsed ? static_cast<std::int32_t>(mState->mSps.mPicOrderCntType) : -1;
}

std::uint32_t H264Parser::GetMaxPicOrderCntLsb() const
{
    // A coded 0 gives 16 and the largest, 12, gives 65536; 0 means that no set has been parsed.
    return mState->mSpsParsed ? 1u << (mState->mSps.mLog2MaxPicOrderCntLsbMinus4 + 4) : 0;
}

std::int32_t H264Parser::GetSliceType() const
{
    return mState->mSlice.mValid ? static_cast<std::int32_t>(mState->mSlice.mSliceType) : -1;
}

// Gives one depth for the whole picture, so differing luma and chroma depths give 0, the same as
// no set.
std::uint32_t H264Parser::GetBitDepth() const
{
    const H264SequenceParameterSet& s = mState->mSps;
    if (!mState->mSpsParsed || s.mBitDepthLumaMinus8 != s.mBitDepthChromaMinus8)
        return 0;
    return s.mBitDepthLumaMinus8 + 8;
}

// True when the set allows field coding; a single picture may still be coded as a frame.
bool H264Parser::IsInterlaced() const
{
    return mState->mSpsParsed && !mState->mSps.mFrameMbsOnly;
}

void H264Parser::GetFrameSize(std::uint32_t& width, std::uint32_t& height) const
{
    width = 0;
    height = 0;
    if (!mState->mSpsParsed)
        return;
    // The parse checked that the crop leaves a picture and that the sizes are
    // within the level limits, so these fit.
    const H264SequenceParameterSet& s = mState->mSps;
    const CropUnits unit = CropUnitsOf(s);
    // 120 macroblocks are 1920 samples across. For 68 rows and a bottom offset of 4 in units of 2,
    // the height is 1088 - 8 = 1080.
    width = static_cast<std::uint32_t>((std::uint64_t(s.mPicWidthInMbsMinus1) + 1) * 16 -
                                       (std::uint64_t(s.mFrameCropLeftOffset) + s.mFrameCropRightOffset) * unit.x);
    height = static_cast<std::uint32_t>(FrameHeightInMbs(s) * 16 -
                                        (std::uint64_t(s.mFrameCropTopOffset) + s.mFrameCropBottomOffset) * unit.y);
}

void H264Parser::GetFrameRate(std::int32_t& numerator, std::int32_t& denominator) const
{
    numerator = 0;
    denominator = 1;
    const H264SequenceParameterSet& s = mState->mSps;
    if (!mState->mSpsParsed || !s.mVuiParametersPresent || !s.mVui.mTimingInfoPresent)
        return;
    // A zero tick or scale is no frame rate; the doubled tick is formed in 64 bits.
    std::uint64_t n = s.mVui.mTimeScale;
    // The tick is doubled because it counts fields, two to a frame. A scale of 60000 with a tick
    // of 1001 gives 60000/2002, reduced to 30000/1001.
    std::uint64_t d = std::uint64_t(s.mVui.mNumUnitsInTick) * 2;
    if (n == 0 || d == 0)
        return;
    const std::uint64_t divisor = std::gcd(n, d);
    n /= divisor;
    d /= divisor;
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    // A fraction that is still too large after reduction leaves the answer at 0/1, as if there
    // were no timing.
    if (n > kMax || d > kMax)
        return;
    numerator = static_cast<std::int32_t>(n);
    denominator = static_cast<std::int32_t>(d);
}

std::uint64_t H264Parser::GetHrdBitRate() const
{
    const H264SequenceParameterSet& s = mState->mSps;
    if (!mState->mSpsParsed || !s.mVuiParametersPresent || !s.mVui.mNalHrdParametersPresent)
        return 0;
    const H264HrdParameters& h = s.mVui.mNalHrd;
    // Uses the first schedule of the NAL block only. A stored 24999 with scale 4 gives 25000 *
    // 1024 = 25600000 bits a second; the largest shift is 21, so 64 bits are ample.
    return (std::uint64_t(h.mBitRateValueMinus1[0]) + 1) << (6 + h.mBitRateScale);
}

}  // namespace Vexilo
