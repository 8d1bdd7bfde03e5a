#pragma once

#include <string>

namespace kudo {

// A run started with root's rights in a board's home directory that belongs
// to another account works with that account's rights, so that files it
// creates belong to the board and nothing the board's account can change
// (its files, its links, KUDO.CFG) can make root write where that account
// may not.
//
// When the effective user is root and the folder `home` belongs to another
// user, takes that user's rights for good: its supplementary groups from the
// group database and its primary group (an owner without an account entry
// gets the folder's group as its only group), then the user itself, as
// real, effective and saved IDs; then checks that root's rights cannot be
// taken back. A home folder that belongs to root, or a process without
// root's rights, is left as it is. Returns true when the process may go on;
// false, with *message saying why (for standard error), when it must stop.
bool TakeBoardOwnersRights(const std::string& home, std::string* message);

}  // namespace kudo
