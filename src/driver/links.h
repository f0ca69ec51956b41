// The driver's few adapters over the other subsystems' services: text conversions of whole strings,
// message boxes, quiet file tests and path pieces, each bounded to the driver's buffers.
#pragma once

#include <cstddef>
#include <string>

namespace driver {

// Shift-JIS to UTF-16 ("?" for an unmapped code); UTF-16 to Shift-JIS ("?" likewise); UTF-8 to Shift-JIS.
std::u16string sjistowide(const char* sjis);
std::string widetosjis(const char16_t* w);
std::string utf8tosjis(const std::string& utf8);
std::string widetoutf8(const char16_t* w);

// Bounded copies; false (and an empty destination) when the text does not fit.
bool copynarrow(char* dst, std::size_t cap, const char* src);
bool copywide(char16_t* dst, std::size_t cap, const char16_t* src);
bool copywide(char16_t* dst, std::size_t cap, const std::u16string& src);
std::u16string widestring(const char16_t* w, std::size_t cap = 260);

// The message boxes of the system (never blocking a run whose stdin is not a terminal).
int messageboxnarrow(const std::string& text, const char* caption, unsigned flags);
int messageboxwide(const std::u16string& text, const char* caption, unsigned flags);

// Whether a file can be opened for reading by its narrow or its wide path (the quiet opens of the input
// channel, which must hold no file then; nothing printed).
bool canopenA(const char* path);
bool canopenW(const char16_t* wpath);

// The argument lists: entry 0 is the program path; the narrow one Shift-JIS ("?" for what it cannot
// hold), the wide one UTF-16, index-aligned, at most 511 entries each.
inline constexpr int kMaxArgs = 511;
void clearargs();
bool addargA(const char* sjis);
bool addargW(const char16_t* w);
int argcountA();
int argcountW();
const char* argA(int i);
const char16_t* argW(int i);

// The system's name for the banner ("Linux 6.1.0 x86_64"); a 500 ms pause.
std::string systemname();
void pausems(int ms);

// The open-file dialog for motion files: the narrow or the wide form; false on cancel or failure.
bool openfiledialog(bool narrow, char* path, char16_t* wpath, const char* startdir, const char16_t* wstartdir);

// The model name of the last motion read (Shift-JIS, at most 20 significant bytes).
const char* vmdmodelname();
// The Model= name and the Type= text of the source or target model pose file.
const char* posemodelname(bool target);
const char* posetype(bool target);

}  // namespace driver
