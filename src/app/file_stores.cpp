/*
 * Ties the abstract opener to the .mdb implementation; the caller owns it.
 */
#include "app/file_stores.h"

#include "data/mdb_store.h"

namespace app {

std::unique_ptr<data::StoreOpener> makeFileStoreOpener() { return std::make_unique<data::MdbStoreOpener>(); }

}  // namespace app
