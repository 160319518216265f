/*
 * Turns the classification of one AVC frame into a kind number and at most two localised lines,
 * which are appended to the caller's text so that whatever it already holds is kept.
 */
#include "essence/AvcBitstreamText.h"

#include "brellcore/localization/Localizer.h"
#include "essence/DecimalText.h"

namespace Vexilo {

void BuildAvcBitstreamText(std::u16string& text, std::int64_t& kind, const std::uint8_t* data, std::int32_t size,
                           bool longGop, AvcStreamInfo* info)
{
    const std::uint64_t found = ClassifyAVCStream(data, size, longGop, info);
    kind = static_cast<std::int64_t>(found);
    const brellcore::localization::Localizer& localizer = brellcore::localization::Localizer::Get();
    if (found == kAvcStreamSony)
        text += localizer.Lookup("$$$/Mirelan/Importers/Vexilo/SenseAvcBitstreamTypeSony=Sony bitstream format^n");
    else if (found == kAvcStreamPanasonic)
        text += localizer.Lookup(
            "$$$/Mirelan/Importers/Vexilo/SenseAvcBitstreamTypePanasonic=Panasonic bitstream format^n");
    // Class 0 means none: intra frames get the family line alone, as does a Sony long-GOP stream
    // whose HRD rate rounds to 0 megabits.
    if (info && info->mClass != 0)
        text += brellcore::localization::ZString("$$$/Mirelan/Importers/Vexilo/SenseAvcBitstreamBitrateClass=Class @0^n",
                                                 {IntToUTF16Text(info->mClass)});
}

}  // namespace Vexilo
