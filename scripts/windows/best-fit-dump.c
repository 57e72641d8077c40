/* Prints the best-fit mappings of Windows' own conversion from UTF-16 to the single-byte ANSI
   code pages: every character that WideCharToMultiByte stores as a byte which reads back as a
   different character ("U+0663 -> '3'"). Run under Wine by make-best-fit-table.sh, which turns
   the lines into the engine's table. */
#include <stdio.h>
#include <windows.h>

int main(void) {
  static const UINT pages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
  for (size_t k = 0; k < sizeof pages / sizeof pages[0]; ++k) {
    for (unsigned u = 0x80; u < 0x10000; ++u) {
      if (u >= 0xD800 && u < 0xE000) continue;
      WCHAR unit = (WCHAR)u, back = 0;
      char byte[8];
      BOOL usedDefault = FALSE;
      if (WideCharToMultiByte(pages[k], 0, &unit, 1, byte, sizeof byte, NULL, &usedDefault) != 1 || usedDefault)
        continue;
      MultiByteToWideChar(pages[k], 0, byte, 1, &back, 1);
      if (back != unit) printf("%u %04X %02X\n", pages[k], u, (unsigned char)byte[0]);
    }
  }
  return 0;
}
