#pragma once
// The desktop's "open" action: a file opens in the program the desktop
// associates with it, a web address in the browser. Behind a seam, so tests
// can see what would be opened without starting anything.
#include <QString>

namespace platform {

class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    // A local file path or an address with a scheme ("https://..."); true
    // when the desktop took the request.
    virtual bool open(const QString& target) = 0;
};

// The shell in use; the real one unless a test installed another.
DesktopShell& desktopShell();
// Installs a shell (nullptr restores the real one). The caller keeps ownership.
void setDesktopShell(DesktopShell* shell);

}  // namespace platform
