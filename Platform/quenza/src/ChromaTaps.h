#pragma once
#include <cstdint>
#include <vector>

namespace Quenza {

// The vertical filter that turns the chroma rows of a 4:2:0 picture into one
// chroma row per picture row, with the integer weights libswscale's bicubic
// scaler (its default parameters, chroma centred between its two luma rows)
// gives them, so that a direct conversion matches swscale's to the bit.
// Destination row r is sum over k of weights[4r + k] * chroma row first[r] + k,
// the weights in units of 1/4096; a tap past the last chroma row has weight 0.
struct ChromaTaps {
    static constexpr int kTaps = 4;
    int chromaRows = 0;
    int rows = 0;
    std::vector<int> first;
    std::vector<std::int16_t> weights;
};

// The taps for a picture of `rows` rows (chroma rows: rows / 2 rounded up);
// false when swscale's filter for that height needs more than kTaps rows.
bool MakeChromaTaps(int rows, ChromaTaps& taps);

}  // namespace Quenza
