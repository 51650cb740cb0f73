#include "protection/remote_desktop_detector.hpp"

namespace morvela {

std::shared_ptr<RemoteDesktopDetector> RemoteDesktopDetector::create() {
    return std::shared_ptr<RemoteDesktopDetector>(new RemoteDesktopDetector());
}

}  // namespace morvela
