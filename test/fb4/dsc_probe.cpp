// dsc_probe - a test-only external function module: what the server hands
// over BY DESCRIPTOR, as text.
//
//   DSC_PROBE(x): "type T scale S length L flags F bytes HH HH ...", the
//   descriptor's type code, scale, length and flags and the bytes of its
//   value in memory order (no bytes for a NULL); "no descriptor" for a null
//   address.
//
// Used by the Firebird 4 tests to show how INT128 and DECFLOAT values are
// stored, the ground the module's conversions are checked on.
#include <cstdio>

#include "ibase.h"

extern "C" __attribute__((visibility("default"))) char* Probe(const PARAMDSC* desc, char* out) {
    // out is the CSTRING(400) result buffer of the declaration.
    if (desc == nullptr) {  // how the server passes a NULL here
        std::snprintf(out, 400, "no descriptor");
        return out;
    }
    int n = std::snprintf(out, 400, "type %u scale %d length %u flags %u",
                          static_cast<unsigned>(desc->dsc_dtype), static_cast<int>(desc->dsc_scale),
                          static_cast<unsigned>(desc->dsc_length), static_cast<unsigned>(desc->dsc_flags));
    if (desc->dsc_flags & DSC_null) return out;
    n += std::snprintf(out + n, static_cast<std::size_t>(400 - n), " bytes");
    for (unsigned i = 0; i < desc->dsc_length && i < 64 && n > 0 && n < 390; ++i)
        n += std::snprintf(out + n, static_cast<std::size_t>(400 - n), " %02x", desc->dsc_address[i]);
    return out;
}
