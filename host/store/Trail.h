#pragma once
// What the trail of a results store records (ResultsStore::AppendTrail), and who is doing it.
#include <string>

// The actions of the trail, as they are stored (and shown by `store trail`).
inline constexpr const char* kTrailExport = "export";                 // a history as CSV or JSON
inline constexpr const char* kTrailReport = "report";                 // the printable report
inline constexpr const char* kTrailPatientExport = "patient export";  // a patient's whole data
inline constexpr const char* kTrailRemove = "remove";
inline constexpr const char* kTrailPurge = "purge";
inline constexpr const char* kTrailStoreCopy = "store copy";
inline constexpr const char* kTrailAssign = "assign";
inline constexpr const char* kTrailGrant = "grant";

// The operating system's user running this program: the account's name, else its number.
std::string LocalUser();
// This machine's host name ("localhost" when it has none).
std::string LocalHostName();
