#pragma once

// The device mode setup gives the new printer: a DEVMODEA of 148 bytes and
// the driver's 36 private bytes behind it, written field by field in
// little-endian order (the block is the spooler's and the driver's format,
// not a struct of this machine).

#include "platform/winsim/WinTypes.h"
#include "setup/common/ModelInfo.h"

#include <cstddef>
#include <vector>

inline constexpr std::size_t kPublicDeviceModeSize = 148;
inline constexpr std::size_t kPrivateDeviceModeSize = 36;
inline constexpr std::size_t kDeviceModeSize = kPublicDeviceModeSize + kPrivateDeviceModeSize;

std::vector<winsim::BYTE> BuildDeviceMode(const ModelInfo& model);
