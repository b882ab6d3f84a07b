#pragma once

namespace quillarene {

// The process-wide developer flag, set from "--dev" before anything asks for the data folder.
bool developerMode();
void setDeveloperMode(bool on);

}  // namespace quillarene
