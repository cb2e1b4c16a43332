#pragma once
// Which results store a workstation uses when the command line names none: a clinic sets it once
// per workstation in the file $XDG_CONFIG_HOME/tevuno/store (else ~/.config/tevuno/store), whose
// first line that is neither empty nor a comment ('#') is the address, for example
//   postgresql://terapia@serwer.klinika.lan/tevuno
// Without the file the embedded database in the data folder is used.
#include <string>

// The file above; not made.
std::string StoreConfigFile();

// `given` when it is not empty (--store wins), else the address in StoreConfigFile(), else "" (the
// embedded default). Throws StoreError when the file exists but cannot be read.
std::string ResolveStoreAddress(const std::string& given);
