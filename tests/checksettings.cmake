# cmake -DSRC=<src folder> -P checksettings.cmake
#
# Settings come in, they are not reached for: the steps below the driver (src/mathematics, motion, editing
# and posecorrection) take what they need in the setups the driver hands them, so their code names of the
# run-wide settings (foundation::opt) only the display level, and of the driver's run-wide state
# (foundation::run) only the language and console flags, read. Fails, naming each offence by file and line,
# for
#  - an opt field other than Info_displayLevel;
#  - a run field other than japanese(), jpui, sjiscon, utf8con and conoutcp;
#  - foundation::opt or foundation::run taken whole (a reference or pointer to either; `using` is fine);
#  - progressline() without a counter (it counts with the run's: a step counts with its setup's).
# Comments and string literals are not read. Only files are read, never built.
cmake_policy(VERSION 3.25)

if(NOT IS_DIRECTORY "${SRC}")
  message(FATAL_ERROR "settings: sources not at hand (${SRC})")
endif()

set(_readonly "Info_displayLevel")
set(_runreadonly "japanese;jpui;sjiscon;utf8con;conoutcp")
set(_folders mathematics motion editing posecorrection)

# Each field of the struct `name` (opt or run) the line reads that is not in the list named `allowed`, as an
# offence: "<where>: <what>.<field> (hand it in the step's setup)".
macro(_checkfields name allowed what)
  string(REGEX MATCHALL "(^|[^A-Za-z0-9_.>:]|foundation::)${name}[ \t]*\\.[ \t]*[A-Za-z_][A-Za-z0-9_]*" _uses "${_line}")
  foreach(_use IN LISTS _uses)
    string(REGEX REPLACE "^.*\\.[ \t]*" "" _field "${_use}")
    if(NOT _field IN_LIST ${allowed})
      list(APPEND _offences "${_where}: ${what}.${_field} (hand it in the step's setup)")
    endif()
  endforeach()
endmacro()

set(_offences)
set(_count 0)
foreach(_folder ${_folders})
  file(GLOB _files RELATIVE "${SRC}" "${SRC}/${_folder}/*.h" "${SRC}/${_folder}/*.cpp")
  list(SORT _files)
  foreach(_file ${_files})
    math(EXPR _count "${_count} + 1")
    # One list element per line: the semicolons and brackets of the code out of the list's way.
    file(READ "${SRC}/${_file}" _text)
    string(REPLACE ";" "," _text "${_text}")
    string(REPLACE "[" "(" _text "${_text}")
    string(REPLACE "]" ")" _text "${_text}")
    string(REPLACE "\n" ";" _lines "${_text}")
    set(_n 0)
    set(_incomment FALSE)
    foreach(_line IN LISTS _lines)
      math(EXPR _n "${_n} + 1")
      # Block comments (the code keeps to //, but a /* */ must not hide anything either way).
      if(_incomment)
        string(FIND "${_line}" "*/" _end)
        if(_end LESS 0)
          continue()
        endif()
        math(EXPR _end "${_end} + 2")
        string(SUBSTRING "${_line}" ${_end} -1 _line)
        set(_incomment FALSE)
      endif()
      string(REGEX REPLACE "/\\*.*\\*/" " " _line "${_line}")
      if(_line MATCHES "/\\*")
        string(REGEX REPLACE "/\\*.*$" "" _line "${_line}")
        set(_incomment TRUE)
      endif()
      # String and character literals, then line comments.
      string(REGEX REPLACE "\\\\." "" _line "${_line}")
      string(REGEX REPLACE "\"[^\"]*\"" "\"\"" _line "${_line}")
      string(REGEX REPLACE "'[^']*'" "''" _line "${_line}")
      string(REGEX REPLACE "//.*$" "" _line "${_line}")
      set(_where "src/${_file}:${_n}")

      _checkfields(opt _readonly "reads the setting opt")
      _checkfields(run _runreadonly "uses the run's run")
      string(REGEX REPLACE "using[ \t]+foundation::(opt|run)[ \t]*," "" _rest "${_line}")
      if(_rest MATCHES "foundation::(opt|run)([^A-Za-z0-9_ \t.]|[ \t]*$|[ \t]+[^ \t.])")
        list(APPEND _offences "${_where}: takes foundation::${CMAKE_MATCH_1} whole")
      endif()
      if(_line MATCHES "progressline[ \t]*\\([ \t]*\\)")
        list(APPEND _offences "${_where}: progressline() counts with the run's counter (count with the setup's)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_offences)
  foreach(_offence IN LISTS _offences)
    message(NOTICE "${_offence}")
  endforeach()
  list(LENGTH _offences _n)
  message(FATAL_ERROR "settings: ${_n} place(s) below the driver reach for run-wide state")
endif()
message(STATUS "settings: ${_count} files below the driver, every setting handed in")
