/*
 * Builds the drive map from 26 environment lookups, changing only the variable's last letter: i =
 * 2 reads KUDO_DRIVE_C into drives[2].
 */
#include "run/drive_letters.h"

#include <cstdlib>

namespace kudo {

DriveMap DriveMapFromEnvironment() {
  DriveMap drives;
  std::string variable = "KUDO_DRIVE_A";
  for (int i = 0; i < 26; ++i) {
    variable.back() = static_cast<char>('A' + i);
    const char* value = std::getenv(variable.c_str());
    if (value != nullptr && *value != '\0') drives[i] = value;
  }
  return drives;
}

}  // namespace kudo
