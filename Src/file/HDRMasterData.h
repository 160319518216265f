#pragma once
#include <memory>
#include <string>

namespace Vexilo {

// The mastering display of an HDR file: chromaticity x, y of the red, blue and
// green primaries and of the white point, and whether the transfer encoding is
// "PQ". A new record is all zero.
struct HDRMasterData {
    float mRed[2] = {0, 0};
    float mBlue[2] = {0, 0};
    float mGreen[2] = {0, 0};
    float mWhitePoint[2] = {0, 0};
    bool mPQ = false;
};

// The primaries in the order red x, red y, blue x, blue y, green x, green y.
inline void CopyPrimaries(const HDRMasterData& data, float primaries[6])
{
    primaries[0] = data.mRed[0];
    primaries[1] = data.mRed[1];
    primaries[2] = data.mBlue[0];
    primaries[3] = data.mBlue[1];
    primaries[4] = data.mGreen[0];
    primaries[5] = data.mGreen[1];
}

// Reads the mastering display of an HDR metadata document (PluginNode /
// DolbyEDR / Characteristics / MasteringDisplay under the root element, each
// value an "x,y" text). False, RESULT untouched, when the document does not
// parse or lacks that path. Otherwise RESULT is a new record: zeroed and
// filled with the primaries when MasteringDisplay has Primaries, else a copy
// of PREVIOUS (left empty when there is none); the white point and the PQ flag
// then come from the document.
bool ReadHDRMetadataDocument(const std::string& xml, const std::shared_ptr<const HDRMasterData>& previous,
                             std::shared_ptr<const HDRMasterData>& result);

}  // namespace Vexilo
