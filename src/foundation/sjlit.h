// Japanese literals, readable in the sources, as Shift-JIS bytes at run time.
//
//   conputs(SJ("マクロスクリプトがあります. \n"));
//
// The literal is compiled as UTF-8 (u8"..."), which g++ and clang++ both do alike, and converted once,
// on first use, through the code-page-932 tables; the result is interned and lives for the whole run.
// ASCII stays as it is (a backslash stays 0x5C). Never hand-encode Shift-JIS bytes in the sources.
#pragma once

namespace foundation {

const char* sjlit(const char8_t* utf8);

}  // namespace foundation

#define SJ(s) (::foundation::sjlit(u8##s))
