#include "platform/files/trusted_paths.h"

// Only a run started as root is checked, and Windows has no such start:
// nothing here is ever asked, and every path passes.

namespace kudo {

TrustedPaths::TrustedPaths(int home, std::string homePath, const DriveMap&, Account account)
    : home_(home), homePath_(std::move(homePath)), account_(std::move(account)) {}

std::optional<Untrusted> TrustedPaths::CheckHome() { return std::nullopt; }

std::optional<Untrusted> TrustedPaths::CheckNamingFile(std::string_view, std::unique_ptr<File>*) {
  return std::nullopt;
}

std::optional<Untrusted> TrustedPaths::CheckWrittenFile(std::string_view) { return std::nullopt; }

std::optional<Untrusted> TrustedPaths::CheckWrittenFolder(std::string_view) { return std::nullopt; }

std::optional<Untrusted> TrustedPaths::CheckWayHome(int, const std::string&) { return std::nullopt; }

}  // namespace kudo
