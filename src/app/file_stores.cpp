#include "app/file_stores.h"

#if __has_include("data/mdb_store.h")
#include "data/mdb_store.h"
#define REGISTER_HAS_MDB_STORE 1
#else
#include <filesystem>
#endif

namespace app {

#ifndef REGISTER_HAS_MDB_STORE
namespace {

// Stands in while the data layer has no engine-backed store: it sees which files exist, so the
// missing-registry path behaves as it will, and refuses to open any of them.
class UnavailableStoreOpener : public data::StoreOpener {
 public:
  data::Result<std::shared_ptr<data::Store>> open(const std::string& path) override {
    return mdb::Status::error(mdb::ErrorCode::Unsupported,
                              "لا يمكن فتح الملف " + path + ": قارئ ملفات قواعد البيانات غير متوفر");
  }
  bool fileExists(const std::string& path) const override {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
  }
};

}  // namespace
#endif

std::unique_ptr<data::StoreOpener> makeFileStoreOpener() {
#ifdef REGISTER_HAS_MDB_STORE
  return std::make_unique<data::MdbStoreOpener>();
#else
  return std::make_unique<UnavailableStoreOpener>();
#endif
}

}  // namespace app
