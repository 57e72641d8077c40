// Something other than a file where the school file should be (a folder, a device): every opener
// refuses it as what it is, and never as a file that does not exist.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "data/mdb_store.h"
#include "mdb/database_writer.h"

namespace mdb::write::testing {

// The program's store, the writer, mdbtool's check and its update, each on `path`.
inline void expectRefusedAsNotARegularFile(const std::string& path) {
  SCOPED_TRACE(path);
  auto storeOpen = [](const std::string& p) {
    auto s = data::MdbStore::open(p);
    return s ? Status::ok() : s.status();
  };
  auto writerOpen = [](const std::string& p) {
    auto w = DatabaseWriter::open(p);
    return w ? Status::ok() : w.status();
  };
  auto tool = [](std::vector<std::string> args) {
    std::ostringstream out, err;
    int rc = mdbtool::run(args, out, err);
    return rc == 0 ? Status::ok() : Status::error(ErrorCode::Io, err.str());
  };
  const Status results[] = {storeOpen(path), writerOpen(path), tool({"check", path}),
                            tool({"update", path, "t", "--where", "a=1", "--set", "a=2"})};
  for (const Status& st : results) {
    ASSERT_FALSE(st.isOk());
    EXPECT_NE(st.message().find("not a regular file"), std::string::npos) << st.message();
    EXPECT_EQ(st.message().find("No such file"), std::string::npos) << st.message();
  }
}

}  // namespace mdb::write::testing
