#pragma once
#include <functional>
#include <memory>
#include <string>

#include "Capture.h"

class TComponent;

// The material page in a window of its own over the host's: shown modally, destroyed when closed.
// "Trenuj" closes the window and then calls `train` with the archive just built (UTF-8). However
// the window closes, a take under way is kept first. `capture` as in MaterialPageHooks.
void ShowMaterialWindow(TComponent* owner, const std::function<void(const std::string& archive)>& train,
                        std::function<std::unique_ptr<CaptureSource>()> capture = nullptr);

// A training on `archive` (UTF-8) in a host program of its own (`tevuno-host --material ARCHIVE`,
// the host beside this program), which checks the archive, stores the results as every host does,
// and is waited for. False with a reason when it cannot be started or ends with a failure.
bool TrainOnArchive(const std::string& archive, std::string& why);
