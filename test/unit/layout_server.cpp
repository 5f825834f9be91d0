// The records' layout according to the server's own ibase.h.
#include FIREBIRD_IBASE_H

#include "layout.h"

extern "C" void ServerHeaderLayout(RecordLayout* out) { TAVUDF_FILL_LAYOUT(out, blobcallback); }
