# cmake -DSRC=<src folder> -P checksettings.cmake
#
# Settings come in, they are not reached for: the steps below the driver (src/mathematics, motion, editing
# and posecorrection) take what they need in the setups the driver hands them, so their code names of the
# run-wide state only what docs/conventions.md leaves them. Fails, naming each offence by file and line,
# for
#  - an opt field (foundation::opt, the settings) other than Info_displayLevel; in the mathematics, any;
#  - a run field (foundation::run) other than japanese(), jpui, sjiscon, utf8con and conoutcp; in the
#    mathematics, any;
#  - an edit field (editing::edit) other than the mix's work tracks (mixcopy1, mixcopy2, mixtrack), the
#    memory the editing steps keep for the run;
#  - foundation::opt, foundation::run or editing::edit taken whole (a reference, pointer or copy of one,
#    bare or qualified: `const auto& o = opt;` reads o.Fitting_level unseen; `using` is fine);
#  - the configuration's state (the model poses config::poses, the twist axes config::twist) and the
#    console's key poll (foundation::takekey, pollkey, getkey, foundation::keys) named at all: read,
#    called, passed or a default argument;
#  - progressline() without a counter (it counts with the run's: a step counts with its setup's).
# A name after `.`, `->` or another qualifier than its own (step.run, pass::run) is another's; a name
# followed by `(` (run()) is a function's; a name after a type (EditingState edit) is declared there.
# Comments and string literals are not read. Only files are read, never built.
cmake_policy(VERSION 3.25)

if(NOT IS_DIRECTORY "${SRC}")
  message(FATAL_ERROR "settings: sources not at hand (${SRC})")
endif()
# A relative folder is taken from the current one (a glob would take it from elsewhere and find nothing).
get_filename_component(SRC "${SRC}" ABSOLUTE)

set(_folders mathematics motion editing posecorrection)
# What each piece of run-wide state may be read for: its owner's namespace and the fields allowed ("*":
# none; the mathematics reads no settings at all).
set(_owner_opt foundation)
set(_fields_opt Info_displayLevel)
set(_what_opt "reads the setting opt")
set(_owner_run foundation)
set(_fields_run japanese jpui sjiscon utf8con conoutcp)
set(_what_run "uses the run's run")
set(_owner_edit editing)
set(_fields_edit mixcopy1 mixcopy2 mixtrack)
set(_what_edit "reads editing's edit")
# Named at all: what the offence says.
set(_owner_poses config)
set(_named_poses "reads the model poses config::poses (hand them in the step's setup)")
foreach(_poll takekey pollkey getkey)
  set(_owner_${_poll} foundation)
  set(_named_${_poll} "polls the console with foundation::${_poll} (hand the poll in the step's setup)")
endforeach()
set(_watched "opt|run|edit|poses|takekey|pollkey|getkey")
# Words before a bare name that do not declare it.
set(_keywords return throw co_return co_yield case else do new delete sizeof and or not)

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

      if(_line MATCHES "progressline[ \t]*\\([ \t]*\\)")
        list(APPEND _offences "${_where}: progressline() counts with the run's counter (count with the setup's)")
      endif()
      if(NOT _line MATCHES "(^|[^A-Za-z0-9_])(${_watched})([^A-Za-z0-9_]|$)|foundation[ \t]*::[ \t]*keys|config[ \t]*::[ \t]*twist")
        continue()
      endif()

      # The line as tokens: names, `::`, `->` and single characters (a using declaration taken apart by
      # its commas).
      string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*|::|->|[^A-Za-z0-9_ \t\r]" _tokens "${_line}")
      list(LENGTH _tokens _len)
      list(GET _tokens 0 _first)
      set(_prev "")
      set(_prev2 "")
      set(_i 0)
      foreach(_token IN LISTS _tokens)
        math(EXPR _i "${_i} + 1")
        set(_p "${_prev}")
        set(_pp "${_prev2}")
        set(_prev2 "${_prev}")
        set(_prev "${_token}")
        if(NOT _token MATCHES "^(${_watched}|keys|twist)$")
          continue()
        endif()
        # Another's name: a member, or qualified by another namespace or class.
        if(_p STREQUAL "." OR _p STREQUAL "->")
          continue()
        endif()
        if(_token STREQUAL "keys" OR _token STREQUAL "twist")
          # The key-poll state and the twist axes only by their full names (keys and twist are every
          # track's words).
          if(_p STREQUAL "::" AND _token STREQUAL "keys" AND _pp STREQUAL "foundation")
            list(APPEND _offences "${_where}: polls the console with foundation::keys (hand the poll in the step's setup)")
          elseif(_p STREQUAL "::" AND _token STREQUAL "twist" AND _pp STREQUAL "config")
            list(APPEND _offences "${_where}: reads the twist axes config::twist (hand them in the step's setup)")
          endif()
          continue()
        endif()
        set(_qualified FALSE)
        if(_p STREQUAL "::")
          if(NOT _pp STREQUAL "${_owner_${_token}}")
            continue()
          endif()
          set(_qualified TRUE)
        endif()
        set(_next "")
        set(_field "")
        if(_i LESS _len)
          list(GET _tokens ${_i} _next)
          math(EXPR _j "${_i} + 1")
          if(_j LESS _len)
            list(GET _tokens ${_j} _field)
          endif()
        endif()
        # A function of that name (spanhold::run(), a step's run()).
        if(_next STREQUAL "(" AND NOT DEFINED _named_${_token})
          continue()
        endif()
        # A variable of that name declared after its type (EditingState edit).
        if(NOT _qualified AND _p MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" AND NOT _p IN_LIST _keywords)
          continue()
        endif()
        if(DEFINED _named_${_token})
          list(APPEND _offences "${_where}: ${_named_${_token}}")
        elseif(_next STREQUAL ".")
          if(_folder STREQUAL "mathematics" OR NOT _field IN_LIST _fields_${_token})
            list(APPEND _offences "${_where}: ${_what_${_token}}.${_field} (hand it in the step's setup)")
          endif()
        elseif(NOT _first STREQUAL "using")
          list(APPEND _offences "${_where}: takes ${_owner_${_token}}::${_token} whole")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(_count EQUAL 0)
  message(FATAL_ERROR "settings: no sources below the driver in ${SRC}")
endif()
if(_offences)
  foreach(_offence IN LISTS _offences)
    message(NOTICE "${_offence}")
  endforeach()
  list(LENGTH _offences _n)
  message(FATAL_ERROR "settings: ${_n} place(s) below the driver reach for run-wide state")
endif()
message(STATUS "settings: ${_count} files below the driver, every setting handed in")
