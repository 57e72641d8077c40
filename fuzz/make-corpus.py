#!/usr/bin/env python3
"""Writes the small generated inputs of fuzz/corpus: hand-made Jet 3 and Jet 4 images that reach
the header checks, the catalog and the table definition reader. Nothing is taken from any sample
file. Run it again after changing it; the ctest replay reads whatever is in the folder."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def rc4_mask(n):
    key = [0xC7, 0xDA, 0x39, 0x6B]
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % 4]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out, i, j = [], 0, 0
    for _ in range(n):
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(s[(s[i] + s[j]) & 0xFF])
    return out


def header(jet4):
    size = 4096 if jet4 else 2048
    page = bytearray(size)
    page[0:4] = b"\x00\x01\x00\x00"
    page[4:19] = b"Standard Jet DB"
    page[0x14] = 1 if jet4 else 0
    struct.pack_into("<H", page, 0x3C, 1256 if not jet4 else 1252)
    struct.pack_into("<H", page, 0x6E if jet4 else 0x3A, 1033)
    mask = rc4_mask(128 if jet4 else 126)
    for k, m in enumerate(mask):
        page[0x18 + k] ^= m
    return page


def data_page(size, jet4, owner, rows):
    page = bytearray(size)
    page[0] = 1
    page[1] = 1
    struct.pack_into("<I", page, 4, owner)
    count_at, table_at = (12, 14) if jet4 else (8, 10)
    struct.pack_into("<H", page, count_at, len(rows))
    end = size
    for i, r in enumerate(rows):
        start = end - len(r)
        page[start:end] = r
        struct.pack_into("<H", page, table_at + 2 * i, start)
        end = start
    struct.pack_into("<H", page, 2, end - (table_at + 2 * len(rows)))
    return page


def tdef_page(size, jet4, owned_map, free_map, columns, row_count):
    """A one-page table definition with the given (type, number, var index, fixed offset, length, name)."""
    page = bytearray(size)
    page[0] = 2
    page[1] = 1
    if jet4:
        fixed = dict(rows=16, ttype=40, maxcol=41, varcol=43, ncol=45, nidx=47, nreal=51, owned=55, free=59, start=63)
        desc, name_len = 25, 2
    else:
        page[2:4] = b"VC"
        fixed = dict(rows=12, ttype=20, maxcol=21, varcol=23, ncol=25, nidx=27, nreal=31, owned=35, free=39, start=43)
        desc, name_len = 18, 1
    page[fixed["ttype"]] = 0x53
    struct.pack_into("<I", page, fixed["rows"], row_count)
    struct.pack_into("<H", page, fixed["maxcol"], len(columns))
    struct.pack_into("<H", page, fixed["varcol"], sum(1 for c in columns if c[0] in (0x0A, 0x0C, 0x09)))
    struct.pack_into("<H", page, fixed["ncol"], len(columns))
    struct.pack_into("<I", page, fixed["owned"], owned_map)
    struct.pack_into("<I", page, fixed["free"], free_map)
    pos = fixed["start"]
    for ctype, number, var_index, fixed_off, length, _ in columns:
        d = bytearray(desc)
        d[0] = ctype
        if jet4:
            struct.pack_into("<HH", d, 5, number, var_index)
            d[15] = 0x02 | (0x01 if ctype not in (0x0A, 0x0C, 0x09) else 0)
            struct.pack_into("<HH", d, 21, fixed_off, length)
        else:
            struct.pack_into("<HH", d, 1, number, var_index)
            d[13] = 0x02 | (0x01 if ctype not in (0x0A, 0x0C, 0x09) else 0)
            struct.pack_into("<HH", d, 14, fixed_off, length)
        page[pos:pos + desc] = d
        pos += desc
    for *_, name in columns:
        raw = name.encode("utf-16-le") if jet4 else name.encode("ascii")
        page[pos:pos + name_len] = struct.pack("<H" if jet4 else "<B", len(raw))
        pos += name_len
        page[pos:pos + len(raw)] = raw
        pos += len(raw)
    page[pos:pos + 2] = b"\xff\xff"  # no long-value column maps
    pos += 2
    struct.pack_into("<I", page, 8, pos)
    return page


def catalog_row(jet4, ident, parent, name, otype, flags):
    """A row of the five-column catalog below: Id, ParentId, Type, Flags fixed; Name variable."""
    wide = 2 if jet4 else 1
    raw = name.encode("utf-16-le") if jet4 else name.encode("ascii")
    fixed = struct.pack("<iihi", ident, parent, otype, flags)
    body = bytearray(struct.pack("<H" if jet4 else "<B", 5))
    body += fixed
    var_start = len(body)
    body += raw
    eod = len(body)
    if jet4:
        body += struct.pack("<HHH", eod, var_start, 1)
    else:
        body += struct.pack("<BBB", eod, var_start, 1)
    body.append(0x1F)
    return bytes(body)


def image(jet4, extra_rows=()):
    size = 4096 if jet4 else 2048
    pages = [header(jet4)]
    # Page 1: the global map (inline, nothing free); page 3: usage maps of the catalog.
    pages.append(data_page(size, jet4, 1, [bytes([0]) + struct.pack("<I", 0) + bytes(8)]))
    columns = [
        (0x04, 0, 0, 0, 4, "Id"),
        (0x04, 1, 0, 4, 4, "ParentId"),
        (0x03, 2, 0, 8, 2, "Type"),
        (0x04, 3, 0, 10, 4, "Flags"),
        (0x0A, 4, 0, 0, 100 if jet4 else 50, "Name"),
    ]
    rows = [catalog_row(jet4, 0x0F000001, 0x0F000000, "Tables", 3, 0),
            catalog_row(jet4, 2, 0x0F000001, "MSysObjects", 1, -2147483648)]
    rows += list(extra_rows)
    pages.append(tdef_page(size, jet4, (3 << 8) | 0, (3 << 8) | 1, columns, len(rows)))
    owned = bytes([0]) + struct.pack("<I", 0) + bytes([0x10]) + bytes(7)  # page 4
    pages.append(data_page(size, jet4, 0, [owned, bytes([0]) + struct.pack("<I", 0) + bytes(8)]))
    pages.append(data_page(size, jet4, 2, rows))
    return b"".join(bytes(p) for p in pages)


def main():
    os.makedirs(HERE, exist_ok=True)
    inputs = {
        "empty": b"",
        "jet3-header-only": bytes(header(False)),
        "jet4-header-only": bytes(header(True)),
        "jet3-catalog": image(False),
        "jet4-catalog": image(True),
        "jet4-table-on-page-past-end": image(True, [catalog_row(True, 0x7FFF00, 0x0F000001, "Lost", 1, 0)]),
        "jet3-table-on-catalog-page": image(False, [catalog_row(False, 2, 0x0F000001, "Again", 1, 0)]),
        "jet4-truncated": image(True)[: 4096 * 3 + 100],
    }
    for name, data in inputs.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
