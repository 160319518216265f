/*
 * Matches a new buffer's leading pictures against the recorded head, byte for byte and in order.
 */
#include "StreamCarry.h"

#include <cstring>

namespace Quenza {

bool StreamCarry::BeginsWith(const std::uint8_t* data, const std::vector<CodedPicture>& pictures) const
{
    // An empty head would otherwise match any buffer.
    if (!recorded || head.empty() || !data || pictures.size() < head.size())
        return false;
    for (std::size_t i = 0; i < head.size(); ++i) {
        const CodedPicture& p = pictures[i];
        // Order is tested first because the unsigned difference would wrap; equal sizes then bound
        // memcmp.
        if (p.end < p.begin || p.end - p.begin != head[i].size() ||
            std::memcmp(data + p.begin, head[i].data(), head[i].size()) != 0)
            return false;
    }
    return true;
}

}  // namespace Quenza
