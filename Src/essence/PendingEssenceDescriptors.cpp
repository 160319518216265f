#include "essence/PendingEssenceDescriptors.h"

#include <cstring>

#include "brellcore/debug/DebugDatabase.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"

namespace Vexilo {

namespace {

// Bytes 0-6 of every SMPTE label these rules test; byte 7, the register
// version, is never part of a rule.
constexpr std::uint8_t kLabelPrefix[7] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01};

const CodingLabelRow kDNxLabels[] = {
    {"06.0e.2b.34.04.01.01.01.0e.04.02.01.02.04.01.00", nullptr},
};

const CodingLabelRow kAVCILabels[] = {
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.01", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.02", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.03", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.04", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.08", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.09", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.01", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.02", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.03", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.04", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.08", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.09", nullptr},
    {"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.30.01", nullptr},
    {"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.32.50.01", nullptr},
};

const CodingLabelRow kAVCLongGopLabels[] = {
    {"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.40.01", nullptr},
    {"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.50.01", nullptr},
    {"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.60.01", nullptr},
};

const CodingLabelRow kDVLabels[] = {
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.01.01.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.01.02.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.01.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.02.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.03.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.04.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.05.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.06.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.07.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.08.00", nullptr},
};

const CodingLabelRow kMPEG4SimpleLabels[] = {
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.02.04", nullptr},
};

const CodingLabelRow kMPEG4StudioProfileLabels[] = {
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.01", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.02", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.03", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.04", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.05", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.06", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.11.01", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.11.02", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.11.03", nullptr},
    {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.11.04", nullptr},
};

bool Matches(const MXF::SDK::Types::UniversalLabel& label, std::size_t first, std::initializer_list<std::uint8_t> bytes)
{
    if (std::memcmp(label.data(), kLabelPrefix, sizeof kLabelPrefix) != 0)
        return false;
    std::size_t i = first;
    for (std::uint8_t b : bytes)
        if (label[i++] != b)
            return false;
    return true;
}

}  // namespace

DNxEssenceDescriptor::DNxEssenceDescriptor() : PendingEssenceDescriptor(&ParsedLabels<kDNxLabels>()) {}

// Any VC-3 label of SMPTE ST 2019-4, whatever its compression identifier.
bool DNxEssenceDescriptor::IsSupported(const MXF::SDK::Types::UniversalLabel& label) const
{
    return IsListedLabel(label) || Matches(label, 8, {0x04, 0x01, 0x02, 0x02, 0x71});
}

J2KEssenceDescriptor::J2KEssenceDescriptor() : PendingEssenceDescriptor(nullptr) {}

bool J2KEssenceDescriptor::IsSupported(const MXF::SDK::Types::UniversalLabel& label) const
{
    return Matches(label, 8, {0x04, 0x01, 0x02, 0x02, 0x03, 0x01, 0x01});
}

AVCIEssenceDescriptor::AVCIEssenceDescriptor() : PendingEssenceDescriptor(&ParsedLabels<kAVCILabels>()) {}

// The AVC-Intra 200 labels (RP 2027 class 200) of any variant.
bool AVCIEssenceDescriptor::IsSupported(const MXF::SDK::Types::UniversalLabel& label) const
{
    return IsListedLabel(label) || Matches(label, 8, {0x04, 0x01, 0x02, 0x02, 0x01, 0x32, 0x32});
}

AVCLongGopEssenceDescriptor::AVCLongGopEssenceDescriptor()
    : PendingEssenceDescriptor(&ParsedLabels<kAVCLongGopLabels>())
{
}

DVEssenceDescriptor::DVEssenceDescriptor() : PendingEssenceDescriptor(&ParsedLabels<kDVLabels>()) {}

// Writers that put the DV-DIF essence-container label in the coding property.
bool DVEssenceDescriptor::IsSupported(const MXF::SDK::Types::UniversalLabel& label) const
{
    return IsListedLabel(label) || Matches(label, 8, {0x0d, 0x01, 0x03, 0x01, 0x02, 0x02});
}

MPEG4_SimpleEssenceDescriptor::MPEG4_SimpleEssenceDescriptor()
    : PendingEssenceDescriptor(&ParsedLabels<kMPEG4SimpleLabels>())
{
}

MPEG4StudioProfile_EssenceDescriptor::MPEG4StudioProfile_EssenceDescriptor()
    : PendingEssenceDescriptor(&ParsedLabels<kMPEG4StudioProfileLabels>())
{
}

OmnivorousEssenceDescriptor::OmnivorousEssenceDescriptor() : PendingEssenceDescriptor(nullptr) {}

bool OmnivorousEssenceDescriptor::IsSupported(const MXF::SDK::Types::UniversalLabel&) const
{
    return GetDebugFlag(brellcore::debug::DebugDatabase::Instance(), kSettingEatsEverything, false);
}

}  // namespace Vexilo
