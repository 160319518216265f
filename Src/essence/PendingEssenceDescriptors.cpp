#include "essence/PendingEssenceDescriptors.h"

#include "brellcore/debug/DebugDatabase.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"

namespace Vexilo {

namespace {

// Rows whose length is below 16 stand for a family of labels: the labels whose
// first bytes are the row's, the registry version byte left out.

const CodingLabelRow kDNxLabels[] = {
    {"06.0e.2b.34.04.01.01.01.0e.04.02.01.02.04.01.00", nullptr},
    // Any VC-3 label of SMPTE ST 2019-4, whatever its compression identifier.
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.71.00.00.00", nullptr, 0, 13},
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
    // The AVC-Intra 200 labels (RP 2027 class 200) of any variant.
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.01.32.32.00", nullptr, 0, 15},
};

const CodingLabelRow kAVCLongGopLabels[] = {
    {"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.40.01", nullptr},
    {"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.50.01", nullptr},
    {"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.60.01", nullptr},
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

}  // namespace

DNxEssenceDescriptor::DNxEssenceDescriptor() : PendingEssenceDescriptor(&ParsedLabels<kDNxLabels>()) {}

AVCIEssenceDescriptor::AVCIEssenceDescriptor() : PendingEssenceDescriptor(&ParsedLabels<kAVCILabels>()) {}

AVCLongGopEssenceDescriptor::AVCLongGopEssenceDescriptor()
    : PendingEssenceDescriptor(&ParsedLabels<kAVCLongGopLabels>())
{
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
