// The server's own ibase.h holds the layout that the module's declarations
// are held to (src/record_layout.h; tavUDF.cpp asserts it of src/ibase.h):
// built with the test programs, it stops the build where the two differ.
#include FIREBIRD_IBASE_H

#include "record_layout.h"

TAVUDF_ASSERT_RECORD_LAYOUT(blobcallback);
