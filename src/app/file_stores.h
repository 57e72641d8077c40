// The store opener the program works through: the school files on disk, read and written by our
// own .mdb engine.
#pragma once

#include <memory>

#include "data/store.h"

namespace app {

std::unique_ptr<data::StoreOpener> makeFileStoreOpener();

}  // namespace app
