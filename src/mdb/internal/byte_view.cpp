// ByteView is header-only; this unit keeps one object file per engine piece for the build.
#include "mdb/internal/byte_view.h"
