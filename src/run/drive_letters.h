#pragma once

#include "platform/files/drive_map.h"

namespace kudo {

// The drive folders of this run, read from KUDO_DRIVE_A .. KUDO_DRIVE_Z in
// the environment; an empty value maps no folder.
DriveMap DriveMapFromEnvironment();

}  // namespace kudo
