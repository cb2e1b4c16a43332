#pragma once
#include <functional>
#include <string>

class TComponent;

// The material page in a window of its own over the host's: shown modally, destroyed when closed.
// "Trenuj" closes the window and then calls `train` with the archive just built (UTF-8).
void ShowMaterialWindow(TComponent* owner, const std::function<void(const std::string& archive)>& train);

// A training on `archive` (UTF-8) in a host program of its own (`tevuno-host --material ARCHIVE`,
// the host beside this program), which checks the archive, stores the results as every host does,
// and is waited for. False with a reason when it cannot be started or ends with a failure.
bool TrainOnArchive(const std::string& archive, std::string& why);
