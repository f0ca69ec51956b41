# cmake -DCHECK=<checksettings.cmake> -DWORK=<scratch folder> -P checksettings_test.cmake
#
# The settings check on a small tree of its own: each way of reaching for run-wide state is named by file
# and line, and what may stay (the display level, the language and console flags, comments, strings, names
# that only look alike) is not.
cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/motion/fine.cpp" [=[
#include "foundation/vmdoptions.h"
using foundation::run;
// A comment may name opt.Fitting_level and run.proccnt; so may a string:
int a() { return foundation::opt.Info_displayLevel + run.jpui; }
const char* s = "opt.Fitting_level run.proccnt progressline()";
bool b() { return run.japanese() && foundation::run.conoutcp == 932; }
void pass::run() { step.run.count = 0; fit(res_.opt.level); }
void c(std::int32_t& n) { foundation::progressline(n); }
/* opt.ErrorAdmittance
   run.nconverted */ int d = 0;
]=])
file(WRITE "${WORK}/src/editing/level.cpp" "int f() {\n    return foundation::opt.Fitting_level;\n}\n")
file(WRITE "${WORK}/src/posecorrection/alias.cpp"
     "const foundation::vmdoptions& o = foundation::opt;\nusing foundation::opt;\nfloat e() { return opt.ErrorAdmittance; }\n")
file(WRITE "${WORK}/src/mathematics/counter.cpp"
     "void g() { ++foundation::run.proccnt; }\nvoid h() { foundation::progressline(); if (x) { run.professional(); } }\n")
file(WRITE "${WORK}/src/driver/steps.cpp" "float i() { return opt.ErrorAdmittance; }\n")

execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${WORK}/src" -P "${CHECK}"
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
set(_report "${_out}${_err}")

set(_failures)
foreach(_what
    "src/editing/level.cpp:2: reads the setting opt.Fitting_level"
    "src/posecorrection/alias.cpp:1: takes foundation::opt whole"
    "src/posecorrection/alias.cpp:3: reads the setting opt.ErrorAdmittance"
    "src/mathematics/counter.cpp:1: uses the run's run.proccnt"
    "src/mathematics/counter.cpp:2: progressline() counts with the run's counter"
    "src/mathematics/counter.cpp:2: uses the run's run.professional"
    "settings: 6 place(s)")
  string(FIND "${_report}" "${_what}" _at)
  if(_at LESS 0)
    string(APPEND _failures "\nnot named: ${_what}")
  endif()
endforeach()
foreach(_what "fine.cpp" "alias.cpp:2" "steps.cpp")
  string(FIND "${_report}" "${_what}" _at)
  if(NOT _at LESS 0)
    string(APPEND _failures "\nnamed, though it may stay: ${_what}")
  endif()
endforeach()
if(_rc EQUAL 0)
  string(APPEND _failures "\nthe check passed a tree that reaches for run-wide state")
endif()
if(_failures)
  message(FATAL_ERROR "settings check:${_failures}\n--- its report:\n${_report}")
endif()
message(STATUS "settings check: every offence named, nothing else")
