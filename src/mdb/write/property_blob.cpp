/*
 * Converts between the byte form of a property blob and a PropertyBlob, a list of named blocks
 * holding named properties. In the bytes, a signature is followed by chunks, each with a 6-byte
 * header of length and type; one chunk lists the property names, and the blocks refer to them by
 * index. So the parser needs the name list before the blocks that use it, and the builder writes
 * it first. The jet4 flag and the code page decide how names and text are encoded in both
 * directions.
 */
#include "mdb/write/property_blob.h"
#include "mdb/names.h"

#include <cctype>

#include "mdb/internal/text_codec.h"
#include "mdb/write/format.h"

namespace mdb::write {

namespace {

Result<std::string> decodeName(const uint8_t* p, size_t n, bool jet4, uint16_t codePage) {
  if (jet4) {
    std::string name;
    internal::decodeJet4Text({p, n}, name);
    return name;
  }
  return internal::decodeCodePage({p, n}, codePage);
}

Result<std::vector<uint8_t>> encodeName(const std::string& s, bool jet4, uint16_t codePage) {
  if (jet4) {
    std::u16string u = internal::utf8ToUtf16(s);
    return internal::encodeJet4Text(u, false);
  }
  return internal::encodeCodePage(s, codePage);
}

constexpr uint16_t kNameList = 0x80;
constexpr uint16_t kTableBlock = 0x00;
constexpr uint16_t kColumnBlock = 0x01;

}  // namespace

// Gives the first match, or null. The pointer leads into this block's own list, so changing the
// list can invalidate it.
const Property* PropertyBlock::find(std::string_view property) const {
  for (const auto& [n, p] : properties)
    if (sameName(n, property)) return &p;
  return nullptr;
}

const PropertyBlock* PropertyBlob::block(std::string_view name) const {
  for (const auto& b : blocks)
    if (sameName(b.name, name)) return &b;
  return nullptr;
}

// Type 1 comes back as "1" or "0", with an empty value read as "0". Types 10 and 12 are decoded as
// text; any other type gives nullopt, just like a missing block or property.
std::optional<std::string> PropertyBlob::text(std::string_view blockName, std::string_view property) const {
  const PropertyBlock* b = block(blockName);
  if (!b) return std::nullopt;
  const Property* p = b->find(property);
  if (!p) return std::nullopt;
  if (p->type == 1) return std::string(!p->bytes.empty() && p->bytes[0] ? "1" : "0");
  if (p->type != 10 && p->type != 12) return std::nullopt;
  auto s = decodeName(p->bytes.data(), p->bytes.size(), jet4, codePage);
  if (!s) return std::nullopt;
  return *s;
}

// A missing property counts as false. The test is on the text form, so a text property holding "1"
// is true as well.
bool PropertyBlob::flag(std::string_view blockName, std::string_view property) const {
  auto t = text(blockName, property);
  return t && *t == "1";
}

Result<PropertyBlob> parsePropertyBlob(const std::vector<uint8_t>& b, bool jet4, uint16_t codePage) {
  auto corrupt = [](const std::string& why) { return Status::error(ErrorCode::Corrupt, "property blob: " + why); };
  PropertyBlob blob;
  blob.jet4 = jet4;
  blob.codePage = codePage;
  // No bytes at all is a valid blob without blocks, not corruption.
  if (b.empty()) return blob;
  if (b.size() < 4) return corrupt("too short");
  std::string magic(b.begin(), b.begin() + 4);
  // The length 4 is passed because the signature's last byte is zero, where a plain C string would
  // end.
  if (magic != std::string("MR2\0", 4) && magic != std::string("KKD\0", 4)) return corrupt("unknown signature");
  std::vector<std::string> names;
  size_t pos = 4;
  while (pos + 6 <= b.size()) {
    uint32_t len = get32(&b[pos]);
    uint16_t type = get16(&b[pos + 4]);
    // The length includes the 6-byte header. A smaller one would make n wrap around below, and a
    // zero would keep the loop on the same chunk.
    if (len < 6 || pos + len > b.size()) return corrupt("a chunk runs past its end");
    const uint8_t* d = &b[pos + 6];
    size_t n = len - 6;
    if (type == kNameList) {
      size_t i = 0;
      while (i + 2 <= n) {
        uint16_t l = get16(d + i);
        if (i + 2 + l > n) return corrupt("a name runs past its list");
        auto name = decodeName(d + i + 2, l, jet4, codePage);
        if (!name) return name.status();
        names.push_back(*name);
        i += 2 + l;
      }
    } else if (type == kTableBlock || type == kColumnBlock || type == 0x02) {
      if (n < 6) return corrupt("a property block is too short");
      PropertyBlock block;
      // The first 4 bytes of the block, its header length, are not used here: the name's own
      // length at offset 4 is enough to find the records.
      uint16_t nameLen = get16(d + 4);
      if (6u + nameLen > n) return corrupt("a block name runs past its block");
      auto bn = decodeName(d + 6, nameLen, jet4, codePage);
      if (!bn) return bn.status();
      block.name = *bn;
      // With a 10-byte name the first property record starts at 6 + 10 = 16.
      size_t i = 6 + nameLen;
      while (i + 8 <= n) {
        uint16_t rl = get16(d + i);
        if (rl < 8 || i + rl > n) return corrupt("a property runs past its block");
        Property p;
        p.flags = d[i + 2];
        p.type = d[i + 3];
        uint16_t nameIndex = get16(d + i + 4);
        uint16_t size = get16(d + i + 6);
        // The value may be shorter than the record leaves room for: rl 16 with size 4 passes as 12
        // <= 16, and the step by rl skips the spare 4 bytes.
        if (8u + size > rl) return corrupt("a property value runs past its record");
        p.bytes.assign(d + i + 8, d + i + 8 + size);
        if (nameIndex >= names.size()) return corrupt("a property names an unknown entry");
        block.properties.emplace_back(names[nameIndex], std::move(p));
        i += rl;
      }
      blob.blocks.push_back(std::move(block));
    }
    // Chunks of other types are passed over by their length.
    pos += len;
  }
  return blob;
}

// Blocks are encoded first and held in chunks, because only that pass finds out which names the
// list must contain, although the list precedes them in the output.
Result<std::vector<uint8_t>> buildPropertyBlob(const PropertyBlob& blob) {
  std::vector<std::string> names;
  // Returns the name's position, adding it on first use. The comparison is exact, unlike find, so
  // each spelling keeps its own entry.
  auto indexOf = [&](const std::string& n) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == n) return i;
    names.push_back(n);
    return names.size() - 1;
  };
  std::vector<std::vector<uint8_t>> chunks;
  for (size_t bi = 0; bi < blob.blocks.size(); ++bi) {
    const PropertyBlock& block = blob.blocks[bi];
    // Room for the header length (4 bytes) and the name length (2 bytes), filled in once the name
    // is encoded.
    std::vector<uint8_t> body(6, 0);
    auto bn = encodeName(block.name, blob.jet4, blob.codePage);
    if (!bn) return bn.status();
    put16(&body[4], static_cast<uint16_t>(bn->size()));
    body.insert(body.end(), bn->begin(), bn->end());
    for (const auto& [name, p] : block.properties) {
      std::vector<uint8_t> rec(8, 0);
      put16(&rec[0], static_cast<uint16_t>(8 + p.bytes.size()));
      rec[2] = p.flags;
      rec[3] = p.type;
      put16(&rec[4], static_cast<uint16_t>(indexOf(name)));
      put16(&rec[6], static_cast<uint16_t>(p.bytes.size()));
      rec.insert(rec.end(), p.bytes.begin(), p.bytes.end());
      body.insert(body.end(), rec.begin(), rec.end());
    }
    // The block starts with the length of its own header: this dword and the name.
    put32(&body[0], static_cast<uint32_t>(6 + bn->size()));
    std::vector<uint8_t> chunk(6, 0);
    // Both lengths count themselves. A 4-byte name and one property with a 1-byte value give a
    // body of 6 + 4 + 9 = 19, so the chunk length is 25 and the block's header length 10.
    put32(&chunk[0], static_cast<uint32_t>(6 + body.size()));
    // The name alone decides the type: a block without one is written as the table's.
    put16(&chunk[4], block.name.empty() ? kTableBlock : kColumnBlock);
    chunk.insert(chunk.end(), body.begin(), body.end());
    chunks.push_back(std::move(chunk));
  }
  std::vector<uint8_t> list;
  for (const auto& n : names) {
    auto nb = encodeName(n, blob.jet4, blob.codePage);
    if (!nb) return nb.status();
    uint8_t l[2];
    put16(l, static_cast<uint16_t>(nb->size()));
    list.insert(list.end(), l, l + 2);
    list.insert(list.end(), nb->begin(), nb->end());
  }
  std::vector<uint8_t> out;
  if (blob.jet4) out = {'M', 'R', '2', 0};
  else out = {'K', 'K', 'D', 0};
  std::vector<uint8_t> head(6, 0);
  put32(&head[0], static_cast<uint32_t>(6 + list.size()));
  put16(&head[4], kNameList);
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), list.begin(), list.end());
  for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// Use the jet4 and codePage of the blob this will go into: buildPropertyBlob copies the value
// bytes as they are, and text decodes them with the blob's settings.
Property textProperty(const std::string& utf8, bool jet4, uint16_t codePage) {
  Property p;
  p.type = 10;
  auto b = encodeName(utf8, jet4, codePage);
  if (b) p.bytes = *b;
  return p;
}

Property boolProperty(bool value) {
  Property p;
  p.type = 1;
  p.bytes = {static_cast<uint8_t>(value ? 1 : 0)};  // as Access stores Required
  return p;
}

}  // namespace mdb::write
