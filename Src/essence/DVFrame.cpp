/*
 * Answers questions about rate, pulldown and scan from the VAUX packs of one DV frame. Each query
 * gives FirstPack its own test, and FirstPack walks the packs within the sequences that CDVFrame
 * counts, so a null or short buffer yields no pack and a neutral answer. DVPulldownCode turns a
 * found phase into the code stored in the image record.
 */
#include "essence/DVFrame.h"

namespace Vexilo {

namespace {

constexpr std::uint8_t kPackHeader = 0x64;

// The first 0x64 pack for which QUALIFIES holds, or null.
template <class Test>
const std::uint8_t* FirstPack(const CDVFrame& frame, Test qualifies)
{
    for (std::size_t i = 0; i < frame.SequenceCount(); ++i)
        for (std::size_t p = 0; p < CDVFrame::kVauxPacks; ++p) {
            const std::uint8_t* pack = frame.VauxPack(i, p);
            if (pack[0] == kPackHeader && qualifies(pack))
                return pack;
        }
    return nullptr;
}

}  // namespace

brellmediatypes::FrameRate DVFrameRate(const CDVFrame& frame)
{
    // The sum is cut to eight bits before the XOR: 0xc0, 0x24 and 0x01 add up to 0xe5, which
    // requires PC4 to be 0xb0.
    const std::uint8_t* pack = FirstPack(frame, [](const std::uint8_t* pc) {
        return static_cast<std::uint8_t>(((pc[1] + pc[2] + pc[3]) & 0xff) ^ 0x55) == pc[4];
    });
    if (!pack)
        return brellmediatypes::kFrameRate_Zero;
    switch (pack[2]) {
    case 0x24: return brellmediatypes::kFrameRate_23976;
    case 0x25: return brellmediatypes::kFrameRate_VideoPAL;
    case 0x30: return brellmediatypes::kFrameRate_VideoNTSC;
    default: return brellmediatypes::kFrameRate_Zero;
    }
}

bool FindDVPulldown(const CDVFrame& frame, bool& advanced, std::uint8_t& phase)
{
    // PC1 of 0xc2 has the upper half 12 and means advanced. Without a match the caller's advanced
    // and phase stay untouched.
    const std::uint8_t* pack = FirstPack(frame, [](const std::uint8_t* pc) {
        const std::uint8_t kind = pc[1] >> 4;
        return pc[2] == 0x24 && (kind == 8 || kind == 12);
    });
    if (!pack)
        return false;
    advanced = (pack[1] >> 4) == 12;
    phase = pack[3];
    return true;
}

bool DVProgressiveBit(const CDVFrame& frame)
{
    const std::uint8_t* pack = FirstPack(frame, [](const std::uint8_t*) { return true; });
    return pack && (pack[1] & 0x80) != 0;
}

const std::uint8_t* GetDVVauxPack(const std::uint8_t* data, std::uint32_t size, std::size_t sequence, std::size_t pack)
{
    const CDVFrame frame(data, size);
    // Checked first because VauxPack itself does no bounds check.
    if (sequence >= frame.SequenceCount() || pack >= CDVFrame::kVauxPacks)
        return nullptr;
    return frame.VauxPack(sequence, pack);
}

bool IsDV525_60(const std::uint8_t* data, std::uint32_t size) { return CDVFrame(data, size).Is525_60(); }

std::uint32_t DVPulldownCode(bool advanced, std::uint8_t phase)
{
    static constexpr std::uint32_t kAdvanced[] = {7, 8, 9, 10, 6};
    static constexpr std::uint32_t kStandard[] = {5, 1, 2, 3, 4};
    // The phase is a raw byte from the frame, so values beyond the five table entries must stop
    // here.
    if (phase > 4)
        return 0;
    return advanced ? kAdvanced[phase] : kStandard[phase];
}

}  // namespace Vexilo
