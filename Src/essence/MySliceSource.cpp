/*
 * Records the slice's length before moving it out empties the slot.
 */
#include "essence/MySliceSource.h"

namespace Vexilo {

std::unique_ptr<MXF::SDK::DataIO::Slice> MySliceSource::nextSlice()
{
    if (mSlot)
        mSizeHandedOut = mSlot->length();
    return std::move(mSlot);
}

}  // namespace Vexilo
