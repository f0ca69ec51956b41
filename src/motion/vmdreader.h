// Reading a VMD file into memory: bone keys into AllVmdBones, morphs and show/IK switches into their
// stores; the camera, light and self-shadow sections are read, checked and dropped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace motion {

// Results: 0 read (also when the file ends where a section would begin); -1 the file cannot be opened or
// memory cannot be had; 1 a show/IK key switches 128 or more IK bones; 2 an illegal header, a negative
// count, a file that ends anywhere else (inside the header or the model name, inside a count, or before
// the records a count promises), or a key that holds a number that is not finite (NaN or infinite: a line
// names its bone, morph or section and its frame). Every key the file holds is kept. The stamp of the
// file read is noted for the converted-file writer.
// wide: 0 the narrow path, 0xFF the wide path, foundation::kModeMemory the bytes vmdreadtoMEMmem gave.
[[nodiscard]] int vmdreadtoMEM(const char* path, const char16_t* wpath, std::uint8_t wide);
[[nodiscard]] int vmdreadtoMEMA(const char* path);
[[nodiscard]] int vmdreadtoMEMW(const char16_t* wpath);
// Reads the motion from len bytes in memory (tests and fuzzing), as from a file of those bytes. The bytes
// must stay while the motion is converted: the writer reads the input again from them.
[[nodiscard]] int vmdreadtoMEMmem(const void* data, std::size_t len);

// Frees AllVmdBones (maxalloc, bonecapacity and actualnumdat become 0).
void vmdfreeallbones();

// Checks the 30 header bytes as they are read (copied to WR when copy is set); on a mismatch prints
// "Illegal file format at %06X=(%02X) \n" and returns false, and so it does (after its line) for an
// input that ends after the signature. With copy, a write error after byte 0 or
// byte 24 sets *writefailed and returns false.
[[nodiscard]] bool vmdheader(bool copy, bool* writefailed = nullptr);

}  // namespace motion
