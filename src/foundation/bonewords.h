// Bone names in English words, for showing Shift-JIS bone names on a UTF-8 console.
#pragma once

namespace foundation {

// Writes the English form of the Shift-JIS name at out, ends it with two zero bytes and returns the
// position after them, where the next name can go. out must hold 4.5 bytes per input byte plus two.
char* bonenamejp2eng(char* out, const char* name);

}  // namespace foundation
