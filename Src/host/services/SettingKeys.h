#pragma once

namespace Vexilo {

// Keys of the host's debug database that the plug-in reads, with their type and
// default in the comment.
constexpr const char* kSettingEnable = "VexiloEnable";                                  // bool, true
constexpr const char* kSettingCaptioningSmartRender = "CaptioningSmartRender";         // bool, false
constexpr const char* kSettingSpeculativeIndexingThreshold = "Vexilo.SpeculativeIndexingModeThreshold";  // float hours, 2.0
constexpr const char* kSettingCaptionScanStepWidth = "Vexilo.StepWidthToScanForCaptions";  // int, 0
constexpr const char* kSettingReadBlockSizeKB = "Vexilo.ReadBlockSizeinKB";             // int KB, 1024
constexpr const char* kSettingFailSafeTimeout = "Vexilo.FailSafeTimeoutInSeconds";      // int seconds, 12
constexpr const char* kSettingEatsEverything = "VexiloEatsEverything";                  // bool, false
constexpr const char* kSettingDisableXYZ = "Vexilo.DisableXYZ";                         // bool, false
constexpr const char* kSettingForcePartitionScannerRefreshes = "Vexilo.ForcePartitionScannerRefreshes";  // bool, false
constexpr const char* kSettingDumpFullTable = "MXFDumpFullTableToConsole";              // bool, false
constexpr const char* kSettingPatchGOP = "DecodeErrors.MXF.PatchGOP";                   // bool, true
constexpr const char* kSettingAsyncReadAheadFrames = "Vexilo.AsyncReadAheadFrames";     // int frames, 72

}  // namespace Vexilo
