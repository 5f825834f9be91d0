// udr_unload.h - the unload handshake of a UDR module with the server's UDR
// engine.  The engine passes the address of its flag, which the module sets
// when it is unloaded first; the module returns the address of its own, which
// the engine sets when it goes first (and the engine's flag must then no
// longer be touched).  One static UnloadDetector per module.
#ifndef TAVUDF_UDR_UNLOAD_H
#define TAVUDF_UDR_UNLOAD_H

#include <firebird/Interface.h>

namespace tavudr {

class UnloadDetector {
public:
    explicit UnloadDetector(FB_BOOLEAN* theirs) noexcept : theirs_(theirs) {}
    ~UnloadDetector() {
        if (!mine_) *theirs_ = FB_TRUE;
    }
    UnloadDetector(const UnloadDetector&) = delete;
    UnloadDetector& operator=(const UnloadDetector&) = delete;
    FB_BOOLEAN* Mine() noexcept { return &mine_; }

private:
    FB_BOOLEAN mine_ = FB_FALSE;
    FB_BOOLEAN* theirs_;
};

}  // namespace tavudr

#endif
