/*
 * Recognises a Jet file from the first bytes of page 0, then converts between the unmasked page
 * and the header fields. Identification comes first because field offsets, mask length and page
 * size depend on the format it finds. The write path then reads the whole page, removes the mask
 * and decodes it, and decoding refuses encrypted or password-protected files. Encoding and
 * decoding share one "no password" pattern, so a page written by one is read as unprotected by the
 * other.
 */
#include "mdb/internal/database_header.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "mdb/internal/byte_view.h"

namespace mdb::internal {

namespace {

constexpr std::string_view kSignature = "Standard Jet DB";
constexpr size_t kSignatureOffset = 4;

// The header mask is the RC4 key stream of the fixed key C7 DA 39 6B; generating it here keeps a
// 128-byte magic table out of the source.
std::array<uint8_t, 128> makeHeaderMask() {
  const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
  std::array<uint8_t, 256> s{};
  // Key setup: the table starts as the identity and is shuffled by the key, whose four bytes
  // repeat through i % 4.
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % 4]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  std::array<uint8_t, 128> out{};
  // Output starts with the first key stream byte, none skipped. Jet 3 uses only the first 126 of
  // the 128.
  for (int n = 0, i = 0, j = 0; n < 128; ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    out[n] = s[(s[i] + s[j]) & 0xFF];
  }
  return out;
}

// Jet 4 further XORs the password with the integer part of the creation date, repeated; a file
// without a password therefore shows exactly this pattern (Jet 3: zeros).
std::array<uint8_t, 4> noPasswordPattern(const JetFormat& f, double creationDate) {
  std::array<uint8_t, 4> pattern{};
  // The 2e9 limit keeps the cast within int32_t, where a larger double would be undefined
  // behaviour; such dates, infinities and NaN leave the pattern at zeros.
  if (f.isJet4() && std::isfinite(creationDate) && std::fabs(creationDate) < 2e9) {
    uint32_t days = static_cast<uint32_t>(static_cast<int32_t>(creationDate));
    // Low byte first: a date of 36526.75 is cut to 36526, which is 0x8EAE, and gives AE 8E 00 00.
    for (int i = 0; i < 4; ++i) pattern[i] = static_cast<uint8_t>(days >> (8 * i));
  }
  return pattern;
}

}  // namespace

void DatabaseHeader::applyMask(const JetFormat& format, std::span<uint8_t> page0) {
  static const std::array<uint8_t, 128> mask = makeHeaderMask();
  // mask[0] belongs to the first byte of the masked region, not of the page. A buffer that ends
  // early is masked only as far as it goes.
  for (size_t i = 0; i < format.headerMaskLength && format.headerMaskStart + i < page0.size(); ++i)
    page0[format.headerMaskStart + i] ^= mask[i];
}

Result<const JetFormat*> DatabaseHeader::formatOf(std::span<const uint8_t, kIdentityBytes> start,
                                                  const std::string& name) {
  const std::string_view text(reinterpret_cast<const char*>(&start[kSignatureOffset]), kSignature.size());
  if (start[0] != kPageHeader || text != kSignature) {
    // This text has the same 15 characters in length as kSignature, so the one view serves both
    // comparisons.
    if (text == "Standard ACE DB")
      return Status::error(
          ErrorCode::Unsupported,
          name + ": an Access 2007 or later file (.accdb format); only Jet 3 and Jet 4 files are supported");
    return Status::error(ErrorCode::Corrupt, name + ": not an Access database (no Jet signature on page 0)");
  }
  // The format is not known yet, so Jet 3's offset is used for both; this relies on the version
  // byte sitting at the same place in Jet 4.
  uint8_t versionByte = start[JetFormat::jet3().headerVersionOffset];
  const JetFormat* format = JetFormat::forVersionByte(versionByte);
  if (!format)
    return Status::error(ErrorCode::Unsupported, name + ": database format version " + std::to_string(versionByte) +
                                                     " is not Jet 3 or Jet 4; refused");
  return format;
}

Result<const JetFormat*> DatabaseHeader::identify(FileBackend& file, uint64_t fileSize) {
  const std::string& name = file.name();
  // The smallest Jet file is a few pages; anything below one Jet 3 page has no header to read.
  if (fileSize < JetFormat::jet3().pageSize)
    return Status::error(ErrorCode::Corrupt,
                         name + ": not an Access database: file is only " + std::to_string(fileSize) + " bytes");
  std::array<uint8_t, kIdentityBytes> start{};
  MDB_TRY(file.read(0, start));
  auto format = formatOf(start, name);
  if (!format) return format;
  // The earlier check used the smaller Jet 3 page: a 3000-byte file naming Jet 4 passes that one
  // and stops here.
  if (fileSize < (*format)->pageSize)
    return Status::error(ErrorCode::Corrupt, name + ": file shorter than one " + (*format)->name + " page");
  return format;
}

Result<DatabaseHeader> DatabaseHeader::decode(const JetFormat& f, std::span<const uint8_t> page0,
                                              const std::string& name) {
  ByteView v(page0);
  // This one check covers the unchecked reads below, whose fields all end inside the masked
  // region. In Jet 4 it asks for 24 + 128 = 152 bytes.
  if (!v.fits(0, f.headerMaskStart + f.headerMaskLength))
    return Status::error(ErrorCode::Corrupt, name + ": page 0 is shorter than the database header");
  DatabaseHeader h;
  h.version = f.version;
  h.codePage = v.u16Unchecked(f.headerCodePageOffset);
  h.sortOrder = v.u16Unchecked(f.headerSortOrderOffset);
  h.encryptionKey = v.u32Unchecked(f.headerEncryptionKeyOffset);
  if (f.isJet4()) {
    h.sortVersion = v.u8Unchecked(f.headerSortOrderOffset + 3);
    h.creationDate = std::bit_cast<double>(v.u64Unchecked(f.headerCreationDateOffset));
  }
  // Needs creationDate, so it must follow the Jet 4 block. One password byte that differs from the
  // repeated pattern is enough to set hasPassword.
  const auto pattern = noPasswordPattern(f, h.creationDate);
  for (size_t i = 0; i < f.headerPasswordLength; ++i)
    if (v.u8Unchecked(f.headerPasswordOffset + i) != pattern[i % 4]) h.hasPassword = true;

  // A header that is returned therefore has a zero encryptionKey and hasPassword false.
  if (h.encryptionKey != 0) return Status::error(ErrorCode::Unsupported, name + ": the database is encrypted; refused");
  if (h.hasPassword) return Status::error(ErrorCode::Unsupported, name + ": the database has a password; refused");
  return h;
}

Result<DatabaseHeader> DatabaseHeader::readForWriting(FileBackend& file) {
  auto size = file.size();
  if (!size) return size.status();
  auto format = identify(file, *size);
  if (!format) return format.status();
  const JetFormat& f = **format;
  // A size of 0 would pass this test, but identify has already refused it.
  if (*size % f.pageSize != 0)
    return Status::error(ErrorCode::Corrupt, file.name() + ": size is not a whole number of pages");
  std::vector<uint8_t> page(f.pageSize);
  MDB_TRY(file.read(0, page));
  // The code page, encryption key and password lie in the masked region, so decoding before this
  // step would read scrambled values.
  applyMask(f, page);
  return decode(f, page, file.name());
}

// Bytes outside the listed fields keep what the caller put there. The buffer must hold the whole
// header, as nothing here checks its size, and the mask still has to be applied before the page is
// stored.
void DatabaseHeader::encode(std::span<uint8_t> page0) const {
  const JetFormat& f = format();
  page0[0] = kPageHeader;
  std::memcpy(&page0[kSignatureOffset], kSignature.data(), kSignature.size());
  // Relies on the JetVersion enumerators having the values stored in the file.
  page0[f.headerVersionOffset] = static_cast<uint8_t>(version);
  put16(&page0[f.headerCodePageOffset], codePage);
  put16(&page0[f.headerSortOrderOffset], sortOrder);
  put32(&page0[f.headerEncryptionKeyOffset], encryptionKey);
  // Built from the same creationDate that is stored below; changing the date alone later would
  // make decode see a password in a Jet 4 file.
  const auto pattern = noPasswordPattern(f, creationDate);
  for (size_t i = 0; i < f.headerPasswordLength; ++i) page0[f.headerPasswordOffset + i] = pattern[i % 4];
  if (f.isJet4()) {
    page0[f.headerSortOrderOffset + 3] = sortVersion;
    put64(&page0[f.headerCreationDateOffset], std::bit_cast<uint64_t>(creationDate));
  }
}

}  // namespace mdb::internal
