#pragma once

namespace vt {

// The typed JSON settings file (to be completed).
class SettingsStore {
public:
};

}  // namespace vt
