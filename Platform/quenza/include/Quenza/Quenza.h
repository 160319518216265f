#pragma once
// Everything the library offers.
#include "Quenza/CodecFactory.h"
#include "Quenza/CodecParams.h"
#include "Quenza/DecoderParameters.h"
#include "Quenza/DecompressorBase.h"
#include "Quenza/PictureBuffer.h"
#include "Quenza/Status.h"
#include "Quenza/StreamDecoder.h"
