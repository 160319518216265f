#pragma once
// All typed header-metadata sets.
#include "MXF/SDK/Metadata/Structural/Components.h"
#include "MXF/SDK/Metadata/Structural/DataDescriptors.h"
#include "MXF/SDK/Metadata/Structural/Descriptors.h"
#include "MXF/SDK/Metadata/Structural/Labels.h"
#include "MXF/SDK/Metadata/Structural/Packages.h"
#include "MXF/SDK/Metadata/Structural/PictureDescriptors.h"
#include "MXF/SDK/Metadata/Structural/Preface.h"
#include "MXF/SDK/Metadata/Structural/SoundDescriptors.h"
#include "MXF/SDK/Metadata/Structural/SubDescriptors.h"
#include "MXF/SDK/Metadata/Structural/Tracks.h"
