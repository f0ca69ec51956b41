// A fresh program: every subsystem's run-wide state as the start of a process has it. A subsystem that adds
// state adds it to its own state struct (and that struct's reset()), and its reset is called here.
#pragma once

namespace driver {

void resetprogram();

}  // namespace driver
