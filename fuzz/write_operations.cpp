// Write operations chosen by the input on an in-memory database the engine made: a table with a
// Long AutoNumber, an indexed Text, an Integer, a Memo, a Boolean and a Double; then appends,
// rewrites, deletes, commits, rollbacks, reopens and checks in the order the input bytes say.
// After every reopen and check the file, read by the reader, must hold exactly the committed
// rows of an in-memory model, and the integrity check (which re-derives the index from the rows)
// must find nothing. Any difference aborts: the writer and the reader disagree about the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mdb/database.h"
#include "mdb/database_writer.h"
#include "mdb/file_backend.h"
#include "write_fuzz_template.h"

namespace {

using mdb::Value;
using Model = std::map<int32_t, std::vector<Value>>;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "write operations: %s\n", what.c_str());
  std::abort();
}

struct ByteSource {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool done() const { return at >= size; }
  uint8_t u8() { return at < size ? data[at++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
};

// Text that fits both code page 1256 and UCS-2 (so no Arabic-Indic digits, which 1256 lacks), with
// Arabic letters (never compressed) and Latin letters (compressed where allowed); `chars`
// characters. latinOnly: the Jet 3 index key tables have no codes for most Arabic letters and the
// writer refuses such keys, so the indexed column of a Jet 3 file gets Latin text.
std::string textOf(ByteSource& in, size_t chars, bool latinOnly = false) {
  static const char* const kPieces[] = {"a", "b", "Z", "0", " ", "\xD8\xB9", "\xD9\x85", "\xD8\xA9"};
  std::string s;
  uint8_t seed = in.u8();
  const size_t pieces = latinOnly ? 5 : 8;
  for (size_t i = 0; i < chars; ++i) s += kPieces[(seed + i * (seed | 1)) % pieces];
  return s;
}

// A full row of values for the non-AutoNumber columns, and the model's copy of it.
mdb::write::FieldValues rowFrom(ByteSource& in, bool jet4, std::vector<Value>& modelRow) {
  const uint8_t shape = in.u8();
  Value name = (shape & 1) ? Value(std::monostate{}) : Value(textOf(in, in.u8() % (fuzzwrite::kNameChars + 1), !jet4));
  Value days = Value(static_cast<int16_t>(in.u16()));
  // Memo lengths reach past one page (a chain of long-value rows) now and then.
  size_t memoChars = (shape & 6) == 6 ? 1000 + in.u16() % 7000 : in.u8();
  Value note = (shape & 8) ? Value(std::monostate{}) : Value(textOf(in, memoChars));
  Value flag = Value(bool(shape & 16));
  Value amount = Value(static_cast<double>(static_cast<int16_t>(in.u16())) / 8.0);
  modelRow = {Value(int32_t{0}), name, days, note, flag, amount};
  return {{"name", name}, {"days", days}, {"note", note}, {"flag", flag}, {"amount", amount}};
}

// The file as the reader sees it must hold the committed model, and pass the integrity check.
void verify(const std::vector<uint8_t>& image, const Model& committed, const char* when) {
  auto db = mdb::Database::open(std::make_unique<mdb::MemoryFileBackend>(image, "ops.mdb", false));
  if (!db) finding(std::string(when) + ": reopen failed: " + db.status().message());
  auto table = (*db)->table(fuzzwrite::kTable);
  if (!table) finding(std::string(when) + ": table missing: " + table.status().message());
  auto rows = table->read();
  if (!rows) finding(std::string(when) + ": read failed: " + rows.status().message());
  Model found;
  for (auto& r : *rows) {
    auto id = std::get_if<int32_t>(&r.values[0]);
    if (!id || found.count(*id)) finding(std::string(when) + ": AutoNumber missing or repeated");
    found[*id] = r.values;
  }
  if (found != committed)
    finding(std::string(when) + ": file holds " + std::to_string(found.size()) + " rows, the model " +
            std::to_string(committed.size()) + " (or their values differ)");
  if (table->storedRowCount() != committed.size()) finding(std::string(when) + ": stored row count is wrong");
  auto report = (*db)->check();
  if (!report) finding(std::string(when) + ": check failed to run: " + report.status().message());
  if (!report->problems.empty()) finding(std::string(when) + ": check: " + report->problems.front());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const bool jet4 = data[0] & 1;
  const std::vector<uint8_t>& start = fuzzwrite::templateImage(jet4);
  if (start.empty()) return 0;  // the template could not be made (already reported)
  mdb::MemoryFileBackend file(start, "ops.mdb", true);
  ByteSource in{data + 1, size - 1};

  auto writer = mdb::write::DatabaseWriter::overBackend(file);
  if (!writer) finding("open for writing: " + writer.status().message());
  Model committed, pending;
  int steps = 0;
  while (!in.done() && steps++ < 64) {
    const uint8_t op = in.u8() % 8;
    auto pickId = [&]() -> int32_t {
      // Mostly a row that exists; sometimes one that does not (nothing may change).
      uint8_t k = in.u8();
      if (pending.empty() || k >= 240) return 100000 + k;
      auto it = pending.begin();
      std::advance(it, k % pending.size());
      return it->first;
    };
    switch (op) {
      case 0:
      case 1: {  // append
        std::vector<Value> modelRow;
        auto values = rowFrom(in, jet4, modelRow);
        auto id = (*writer)->insert(fuzzwrite::kTable, values);
        if (!id) finding("append refused: " + id.status().message());
        if (pending.count(*id)) finding("AutoNumber handed out twice");
        modelRow[0] = Value(*id);
        pending[*id] = modelRow;
        break;
      }
      case 2: {  // rewrite some columns of one row
        int32_t id = pickId();
        std::vector<Value> modelRow;
        auto all = rowFrom(in, jet4, modelRow);
        uint8_t which = in.u8() | 1;  // at least one column
        mdb::write::FieldValues set;
        for (size_t c = 0; c < all.size(); ++c)
          if (which & (1u << c)) set.push_back(all[c]);
        auto n = (*writer)->update(fuzzwrite::kTable, {mdb::Condition{"id", Value(id)}}, set);
        if (!n) finding("rewrite refused: " + n.status().message());
        if (*n != pending.count(id)) finding("rewrite touched " + std::to_string(*n) + " rows");
        if (*n)
          for (size_t c = 0; c < all.size(); ++c)
            if (which & (1u << c)) pending[id][c + 1] = modelRow[c + 1];
        break;
      }
      case 3: {  // delete
        int32_t id = pickId();
        auto n = (*writer)->remove(fuzzwrite::kTable, {mdb::Condition{"id", Value(id)}});
        if (!n) finding("delete refused: " + n.status().message());
        if (*n != pending.count(id)) finding("delete touched " + std::to_string(*n) + " rows");
        pending.erase(id);
        break;
      }
      case 4: {  // commit
        auto st = (*writer)->commit();
        if (!st) finding("commit failed: " + st.message());
        committed = pending;
        break;
      }
      case 5:  // rollback
        (*writer)->rollback();
        pending = committed;
        break;
      case 6:  // reopen: what was not committed is gone
        writer->reset();
        pending = committed;
        verify(file.bytes(), committed, "after reopen");
        writer = mdb::write::DatabaseWriter::overBackend(file);
        if (!writer) finding("reopen for writing: " + writer.status().message());
        break;
      case 7:  // check while a transaction may be open: the file still holds the last commit
        verify(file.bytes(), committed, "during a transaction");
        break;
    }
  }
  auto st = (*writer)->commit();
  if (!st) finding("last commit failed: " + st.message());
  writer->reset();
  verify(file.bytes(), pending, "at the end");
  return 0;
}
