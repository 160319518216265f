#pragma once
#include <cstdint>
#include <memory>

namespace Vexilo {

// The syntax elements of one H.264 hypothetical reference decoder record
// (ITU-T H.264 E.1.2). At most kMaxSchedules schedules exist.
struct H264HrdParameters {
    static constexpr std::uint32_t kMaxSchedules = 32;
    std::uint32_t mBitRateScale = 0;
    std::uint32_t mCpbSizeScale = 0;
    std::uint32_t mCpbCount = 0;  // cpb_cnt_minus1 + 1
    std::uint32_t mBitRateValueMinus1[kMaxSchedules] = {};
    std::uint32_t mCpbSizeValueMinus1[kMaxSchedules] = {};
    bool mCbrFlag[kMaxSchedules] = {};
    std::uint32_t mInitialCpbRemovalDelayLengthMinus1 = 0;
    std::uint32_t mCpbRemovalDelayLengthMinus1 = 0;
    std::uint32_t mDpbOutputDelayLengthMinus1 = 0;
    std::uint32_t mTimeOffsetLength = 0;
};

// Video usability information (E.1.1).
struct H264VuiParameters {
    bool mAspectRatioInfoPresent = false;
    std::uint32_t mAspectRatioIdc = 0;
    std::uint32_t mSarWidth = 0;
    std::uint32_t mSarHeight = 0;
    bool mOverscanInfoPresent = false;
    bool mOverscanAppropriate = false;
    bool mVideoSignalTypePresent = false;
    std::uint32_t mVideoFormat = 0;
    bool mVideoFullRange = false;
    bool mColourDescriptionPresent = false;
    std::uint32_t mColourPrimaries = 0;
    std::uint32_t mTransferCharacteristics = 0;
    std::uint32_t mMatrixCoefficients = 0;
    bool mChromaLocInfoPresent = false;
    std::uint32_t mChromaSampleLocTypeTopField = 0;
    std::uint32_t mChromaSampleLocTypeBottomField = 0;
    bool mTimingInfoPresent = false;
    std::uint32_t mNumUnitsInTick = 0;
    std::uint32_t mTimeScale = 0;
    bool mFixedFrameRate = false;
    bool mNalHrdParametersPresent = false;
    bool mVclHrdParametersPresent = false;
    H264HrdParameters mNalHrd;
    H264HrdParameters mVclHrd;
    bool mLowDelayHrd = false;
    bool mPicStructPresent = false;
    bool mBitstreamRestriction = false;
    bool mMotionVectorsOverPicBoundaries = false;
    std::uint32_t mMaxBytesPerPicDenom = 0;
    std::uint32_t mMaxBitsPerMbDenom = 0;
    std::uint32_t mLog2MaxMvLengthHorizontal = 0;
    std::uint32_t mLog2MaxMvLengthVertical = 0;
    std::uint32_t mMaxNumReorderFrames = 0;
    std::uint32_t mMaxDecFrameBuffering = 0;
};

// A sequence parameter set (7.3.2.1.1).
struct H264SequenceParameterSet {
    std::uint32_t mProfileIdc = 0;
    bool mConstraintSetFlags[6] = {};
    std::uint32_t mLevelIdc = 0;
    std::uint32_t mSeqParameterSetId = 0;
    bool mChromaFieldsPresent = false;
    std::uint32_t mChromaFormatIdc = 1;
    bool mSeparateColourPlane = false;
    std::uint32_t mBitDepthLumaMinus8 = 0;
    std::uint32_t mBitDepthChromaMinus8 = 0;
    bool mQpprimeYZeroTransformBypass = false;
    bool mSeqScalingMatrixPresent = false;
    bool mSeqScalingListPresent[12] = {};
    std::uint8_t mScalingList4x4[6][16] = {};
    std::uint8_t mScalingList8x8[6][64] = {};
    bool mUseDefaultScalingMatrix[12] = {};
    std::uint32_t mLog2MaxFrameNumMinus4 = 0;
    std::uint32_t mPicOrderCntType = 0;
    std::uint32_t mLog2MaxPicOrderCntLsbMinus4 = 0;
    bool mDeltaPicOrderAlwaysZero = false;
    std::int32_t mOffsetForNonRefPic = 0;
    std::int32_t mOffsetForTopToBottomField = 0;
    std::uint32_t mNumRefFramesInPicOrderCntCycle = 0;
    std::int32_t mOffsetForRefFrame[255] = {};
    std::uint32_t mMaxNumRefFrames = 0;
    bool mGapsInFrameNumValueAllowed = false;
    std::uint32_t mPicWidthInMbsMinus1 = 0;
    std::uint32_t mPicHeightInMapUnitsMinus1 = 0;
    bool mFrameMbsOnly = false;
    bool mMbAdaptiveFrameField = false;
    bool mDirect8x8Inference = false;
    bool mFrameCropping = false;
    std::uint32_t mFrameCropLeftOffset = 0;
    std::uint32_t mFrameCropRightOffset = 0;
    std::uint32_t mFrameCropTopOffset = 0;
    std::uint32_t mFrameCropBottomOffset = 0;
    bool mVuiParametersPresent = false;
    H264VuiParameters mVui;
};

// The first fields of a slice header (7.3.3).
struct H264SliceHeader {
    bool mValid = false;
    std::uint32_t mFirstMbInSlice = 0;
    std::uint32_t mSliceType = 0;
    std::uint32_t mPicParameterSetId = 0;
    std::uint32_t mFrameNum = 0;
    std::uint32_t mPicOrderCntLsb = 0;  // 0 unless pic_order_cnt_type is 0
};

// Reads the RBSP of one NAL unit most significant bit first and drops the
// emulation-prevention byte of every 00 00 03. It never reads outside its range:
// a bit past the end reads as 1 and marks the error. Whole bytes of the RBSP go
// into a 64-bit cache ahead of the reads.
struct H264BitReader {
    enum Error : std::uint32_t { kNone = 0, kPastTheEnd = 1, kLongExpGolombPrefix = 2, kOutOfRange = 3 };
    std::uint32_t mError = kNone;
    const std::uint8_t* mByte = nullptr;  // next byte to cache, null at the end
    std::int32_t mRemaining = 0;          // bytes from mByte on, mByte's included
    bool mPreviousByteZero = false;
    std::uint64_t mCache = 0;             // cached bits, the next one the most significant
    std::uint32_t mCachedBits = 0;
};

struct H264ParserState {
    bool mSpsParsed = false;
    H264SequenceParameterSet mSps;
    H264SliceHeader mSlice;
    H264BitReader mReader;
};

// The few H.264 syntax elements the plug-in reads to classify AVC streams: the
// sequence parameter set with its VUI and HRD parameters, and the first fields
// of a slice header. Each parse takes the bytes after the NAL header byte. The
// parser reads the caller's bytes in place and allocates nothing while parsing;
// every count and size it stores is checked against the limits of H.264, and a
// set that breaks them counts as not parsed.
class H264Parser {
public:
    H264Parser();
    virtual ~H264Parser();
    H264Parser(const H264Parser&) = delete;
    H264Parser& operator=(const H264Parser&) = delete;

    // seq_parameter_set_data; answers whether it parsed without error.
    bool ParseSPS(const std::uint8_t* data, std::int32_t size);
    // first_mb_in_slice, slice_type and pic_parameter_set_id; answers whether
    // they parsed without error.
    bool ParseSliceHeader(const std::uint8_t* data, std::int32_t size);
    // The same fields read from where the reader stands.
    bool ContinueSliceHeader();
    // The same fields and on to pic_order_cnt_lsb (frame_num, the field flags
    // and idr_pic_id on the way) of a slice of an IDR picture or not; needs a
    // parsed sequence parameter set. Answers whether they parsed without error.
    bool ParseSliceOrder(const std::uint8_t* data, std::int32_t size, bool idr);
    // pic_order_cnt_type of the parsed set, -1 without one.
    std::int32_t GetPicOrderCntType() const;
    // MaxPicOrderCntLsb of the parsed set, 0 without one.
    std::uint32_t GetMaxPicOrderCntLsb() const;

    // slice_type of the last valid slice header, -1 when none.
    std::int32_t GetSliceType() const;
    // Luma bit depth when luma and chroma have the same depth, else 0; 0 without a set.
    std::uint32_t GetBitDepth() const;
    bool IsInterlaced() const;
    // The cropped picture size; both 0 without a set.
    void GetFrameSize(std::uint32_t& width, std::uint32_t& height) const;
    // time_scale / (2 x num_units_in_tick) in lowest terms, 0/1 without timing
    // information or with timing that gives no frame rate (a zero term, or terms
    // that do not fit 32-bit signed values).
    void GetFrameRate(std::int32_t& numerator, std::int32_t& denominator) const;
    // Bit rate of the first schedule of the NAL HRD parameters in bit/s, 0
    // without them. Up to 53 bits wide.
    std::uint64_t GetHrdBitRate() const;
    const H264ParserState& GetState() const { return *mState; }

    // The bit reader's operations, also for tests.
    void ResetReader();
    void SetReader(const std::uint8_t* data, std::int32_t size);
    std::uint32_t ReadBits(std::uint32_t count);
    std::uint32_t ReadUE();
    std::int32_t ReadSE();
    std::uint32_t ReaderError() const { return mState->mReader.mError; }

private:
    bool ReadSequenceParameterSet();
    void ReadScalingList(std::uint8_t* list, std::uint32_t size, bool& useDefault);
    void ReadVui(H264VuiParameters& vui);
    void ReadHrd(H264HrdParameters& hrd);
    // ue(v) no larger than limit; larger values mark the range error.
    std::uint32_t ReadUE(std::uint32_t limit);
    std::int32_t ReadSE(std::int32_t low, std::int32_t high);
    void Fail(std::uint32_t error);

    std::unique_ptr<H264ParserState> mState;
};

}  // namespace Vexilo
