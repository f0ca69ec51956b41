# cmake -DCHECK=<checksettings.cmake> -DWORK=<scratch folder> -P checksettings_test.cmake
#
# The settings check on a small tree of its own: each way of reaching for run-wide state is named by file
# and line, and what may stay (the display level, the language and console flags, the mix's work tracks,
# comments, strings, names that only look alike) is not. The tree is handed as a relative folder, as a
# user types it.
cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/motion/fine.cpp" [=[
#include "foundation/vmdoptions.h"
using foundation::run;
using foundation::opt, foundation::run;
// A comment may name opt.Fitting_level, run.proccnt, config::poses and takekey(); so may a string:
int a() { return foundation::opt.Info_displayLevel + run.jpui; }
const char* s = "opt.Fitting_level run.proccnt progressline() foundation::takekey edit.polls";
bool b() { return run.japanese() && foundation::run.conoutcp == 932; }
void pass::run() { step.run.count = 0; fit(res_.opt.level); }
void c(std::int32_t& n) { foundation::progressline(n); }
/* opt.ErrorAdmittance
   run.nconverted */ int d = 0;
struct spanhold { void run(); std::int64_t measurebudget = 0; };
int e(const setup& su, const track* t) { return su.poll() + t->run + x.poses.size() + su.takekey; }
]=])
file(WRITE "${WORK}/src/editing/level.cpp" "int f() {\n    return foundation::opt.Fitting_level;\n}\n")
file(WRITE "${WORK}/src/editing/work.cpp" [=[
EditingState edit;
void w() { copytrack(refof(edit.mixtrack), refof(editing::edit.mixcopy1)); }
bool budget(std::int64_t m) { return m > edit.measurebudget; }
int polled() { return editing::edit.polls.made; }
EditingState& whole = editing::edit;
]=])
file(WRITE "${WORK}/src/posecorrection/alias.cpp" [=[
const foundation::vmdoptions& o = foundation::opt;
using foundation::opt;
float e() { return opt.ErrorAdmittance; }
int level() { const auto& p = opt; return p.Fitting_level; }
void g(const foundation::RunState* r = &run) { use(opt); }
]=])
file(WRITE "${WORK}/src/posecorrection/poses.cpp" [=[
const config::modelpose& S = config::poses.srcmodelpose;
using config::poses;
bool vrm() { return poses.trgmodelpose.given(pk::WST); }
quat axis() { return config::twist.LAT; }
void split(const setup& su) { use(su.twist, twist.axis); }
]=])
file(WRITE "${WORK}/src/motion/poll.h" [=[
bezierbytes fit(const halffit& h, keypoll poll = foundation::takekey);
int k() { return foundation::takekey() + foundation::pollkey() + foundation::keys.notedkey; }
beziercurve c = bezierfit(t, takekey);
]=])
file(WRITE "${WORK}/src/mathematics/counter.cpp"
     "void g() { ++foundation::run.proccnt; }\nvoid h() { foundation::progressline(); if (x) { run.professional(); } }\n"
     "bool i() { return foundation::opt.Info_displayLevel > 0 || run.japanese(); }\n")
file(WRITE "${WORK}/src/driver/steps.cpp"
     "float i() { return opt.ErrorAdmittance; }\nint j() { return foundation::takekey() + config::poses.srcmodelpose.badlines; }\n")

execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=src" -P "${CHECK}" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
set(_report "${_out}${_err}")

set(_failures)
foreach(_what
    "src/editing/level.cpp:2: reads the setting opt.Fitting_level"
    "src/editing/work.cpp:3: reads editing's edit.measurebudget"
    "src/editing/work.cpp:4: reads editing's edit.polls"
    "src/editing/work.cpp:5: takes editing::edit whole"
    "src/posecorrection/alias.cpp:1: takes foundation::opt whole"
    "src/posecorrection/alias.cpp:3: reads the setting opt.ErrorAdmittance"
    "src/posecorrection/alias.cpp:4: takes foundation::opt whole"
    "src/posecorrection/alias.cpp:5: takes foundation::run whole"
    "src/posecorrection/alias.cpp:5: takes foundation::opt whole"
    "src/posecorrection/poses.cpp:1: reads the model poses config::poses"
    "src/posecorrection/poses.cpp:2: reads the model poses config::poses"
    "src/posecorrection/poses.cpp:3: reads the model poses config::poses"
    "src/posecorrection/poses.cpp:4: reads the twist axes config::twist"
    "src/motion/poll.h:1: polls the console with foundation::takekey"
    "src/motion/poll.h:2: polls the console with foundation::takekey"
    "src/motion/poll.h:2: polls the console with foundation::pollkey"
    "src/motion/poll.h:2: polls the console with foundation::keys"
    "src/motion/poll.h:3: polls the console with foundation::takekey"
    "src/mathematics/counter.cpp:1: uses the run's run.proccnt"
    "src/mathematics/counter.cpp:2: progressline() counts with the run's counter"
    "src/mathematics/counter.cpp:2: uses the run's run.professional"
    "src/mathematics/counter.cpp:3: reads the setting opt.Info_displayLevel"
    "src/mathematics/counter.cpp:3: uses the run's run.japanese"
    "settings: 23 place(s)")
  string(FIND "${_report}" "${_what}" _at)
  if(_at LESS 0)
    string(APPEND _failures "\nnot named: ${_what}")
  endif()
endforeach()
foreach(_what "fine.cpp" "alias.cpp:2" "poses.cpp:5" "work.cpp:1" "work.cpp:2" "steps.cpp")
  string(FIND "${_report}" "${_what}" _at)
  if(NOT _at LESS 0)
    string(APPEND _failures "\nnamed, though it may stay: ${_what}")
  endif()
endforeach()
if(_rc EQUAL 0)
  string(APPEND _failures "\nthe check passed a tree that reaches for run-wide state")
endif()

# A folder that holds no sources below the driver is no pass.
file(MAKE_DIRECTORY "${WORK}/empty")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${WORK}/empty" -P "${CHECK}" RESULT_VARIABLE _rc2
                OUTPUT_VARIABLE _out2 ERROR_VARIABLE _err2)
if(_rc2 EQUAL 0)
  string(APPEND _failures "\nthe check passed a folder without sources: ${_out2}${_err2}")
endif()

if(_failures)
  message(FATAL_ERROR "settings check:${_failures}\n--- its report:\n${_report}")
endif()
message(STATUS "settings check: every offence named, nothing else")
