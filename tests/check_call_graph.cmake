# check_call_graph.cmake: runs the real call-graph as a user would, on
# gprof's output (FIXTURE, a racine profile printed with -b) and on what it
# cannot take, and checks what it writes, what it says and its status.
#
#   cmake -DCALL_GRAPH=call-graph -DCHECK=<check> -DFIXTURE=linux.txt
#         -DSCRATCH=<folder> [-DSTACKS=<tests/stacks>] [-DEMULATOR=<launcher;args>] [-DWINDOWS=ON]
#         [-DVERSION=<racine's version>] [-DDOT=<Graphviz's dot>]
#         [-DFAIL_SYSCALLS=<the tests' library> [-DUNDER_QEMU=ON]] [-DSANITIZED=ON]
#         [-DEXAMPLE=<the example program> -DGPROF=gprof] -P check_call_graph.cmake
#
# WINDOWS says that call-graph is a Windows program, run under Wine; FAIL_SYSCALLS
# is the library that makes the system fail under call-graph, preloaded
# through qemu when UNDER_QEMU says that qemu-user runs it; SANITIZED, that
# call-graph is built with the sanitizers. Checks:
#   directory            a directory named as gprof's output, or given as
#                        standard input (not on Windows)
#   not-text             a profile as a program writes it (a MinGW-w64 gmon.out)
#                        named as gprof's output: one line that says to run gprof
#   full-device          the picture, the help and the version written to
#                        /dev/full; skipped where there is none
#   cut-output           gprof's output cut inside its table
#   megabyte-line        a line of a megabyte, not gprof's, inside the table
#   output-whole         -o writes the picture whole, replaces an existing file,
#                        and leaves no other file
#   output-unwritable    -o in a folder that cannot be made: one line, no file
#   output-link-and-fifo -o through a symbolic link writes its target, which the
#                        link goes on naming, and into a FIFO writes straight
#                        into it, which stays a FIFO; skipped on Windows
#   output-failing-dot   -o with a dot that fails before it reads a large graph:
#                        one line, status 1, the old file kept, no other file;
#                        and a dot that warns and draws: its words on standard
#                        error, the picture on standard output; skipped under
#                        Wine, which cannot run a shell script as dot
#   svg-through-dot      -T svg, on standard output and with -o, is SVG;
#                        skipped without Graphviz, and under Wine
#   without-dot          -T svg with no dot on the PATH: one line that it needs
#                        one, no file
#   dot-ending-badly     a dot that dies of a signal, that exits 127, and one
#                        started with SIGCHLD ignored; skipped under Wine
#   failing-system       the system made to fail under call-graph: writes,
#                        reads and waits interrupted or cut short, a write
#                        that moves nothing, a wait, an fsync, an fchmod, a
#                        read, a close after a good fsync, a rename, a stat
#                        or a pipe that fails, no temporary file left;
#                        skipped without FAIL_SYSCALLS (on Windows)
#   out-of-memory        memory that runs out while a large graph is read: one
#                        line; skipped under qemu-user, Wine or the
#                        sanitizers, where no limit on the address space holds
#   choices              -n and -e, other than 0, leave out what is under them
#                        of a profile with times of seconds; --root and --leaf
#                        draw what a function calls and what calls it
#   options-around-file  options before and after GPROF-OUTPUT, -- before one
#                        that starts with a dash, and files named - or +...,
#                        give the same picture
#   help-and-version     --help and --version, on standard output, status 0
#   usage-errors         wrong command lines: status 2, the line that says
#                        what is wrong and the usage on standard error,
#                        nothing on standard output; and a start with no
#                        argument vector, where no emulator runs call-graph
#   compare              two runs of a program compared (--base), as a picture
#                        and as the arcs whose counts differ, and the status
#                        that --exit-code gives: 0 for no change, 1 for a
#                        change, 2 for trouble
#   flame-without-stacks flame of gprof's output, which holds no stacks: one
#                        line that says to draw it with dot, status 1, no file
#   flame                the flame graphs of the recordings of sampled stacks
#                        (STACKS): one SVG file of each, titled by the program
#                        or the options, the same frames from perf script's
#                        text and its folded stacks, an icicle, a difference
#   examples             the README's and call-graph(1)'s examples, run on the
#                        example program as a user would type them; those of
#                        callgrind where VALGRIND is given and SANITIZED is
#                        not, on PLAIN_EXAMPLE, the example built without -pg
#   stacks               the recordings of sampled stacks (STACKS, their folder),
#                        as perf script printed them and folded: the hot path
#                        from main drawn with its exact totals, code without
#                        symbols drawn as its object, a recording without -g
#                        drawn without arrows and a word, an event chosen by
#                        name, and the same picture from perf script's text
#                        and from its folded stacks
#   stacks-bad-input     what the stacks reader refuses or reads in part: an
#                        empty file, a frame before any header, folded lines
#                        without a count or with one not whole, perf.data
#                        itself, a text cut inside its last sample
#   stacks-compare       two recordings compared by their shares (--base), as a
#                        picture, with a word that their lengths differ, and
#                        as the arcs whose samples differ
#   callgrind            callgrind's profiles of tests/callgrind/recursion.c:
#                        the picture's title, hot path and cycles, --event,
#                        the arcs, --base against another recording and
#                        against gprof's output, and a file cut off
#   example-profile      the example program's real profile, in gprof's
#                        default output (explanations included): its arcs
#                        with the counts worked out by hand, its cycle drawn
#                        as a box and its recursion as loops, and its gmon.out
#                        refused with a word to run gprof; EXAMPLE is run
#                        without an emulator
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/require_definitions.cmake")
require_definitions(CALL_GRAPH CHECK FIXTURE SCRATCH)

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(READ "${FIXTURE}" gprof_output)

# ------------------------------ Helpers ------------------------------------

# Runs call-graph in SCRATCH with the arguments given, as the build runs its
# programs, and sets `status`, `out` (its standard output) and `line` (its
# standard error without its last line end, CRLF on Windows) in the
# caller's scope. With PATH <folders>, the program is given that PATH; with
# ENVIRONMENT <NAME=value>..., those variables too. With WORDS <text>, its
# arguments follow those given, as the shell splits the text (so that ''
# is an empty one); with SETUP <commands>, the shell runs them first, and
# call-graph inherits what they set. With LAUNCHER <command>, that command
# starts it, given its command line as arguments.
function(run_call_graph)
  cmake_parse_arguments(PARSE_ARGV 0 run "" "PATH;WORDS;SETUP" "ENVIRONMENT;LAUNCHER")
  set(command ${EMULATOR} "${CALL_GRAPH}" ${run_UNPARSED_ARGUMENTS})
  if(DEFINED run_WORDS OR DEFINED run_SETUP)
    set(command sh -c "${run_SETUP}\nexec \"\$@\" ${run_WORDS}" sh ${command})
  endif()
  set(command ${run_LAUNCHER} ${command})
  if(DEFINED run_PATH)
    list(APPEND run_ENVIRONMENT "PATH=${run_PATH}")
  endif()
  if(run_ENVIRONMENT)
    set(command "${CMAKE_COMMAND}" -E env ${run_ENVIRONMENT} ${command})
  endif()
  execute_process(COMMAND ${command}
    WORKING_DIRECTORY "${SCRATCH}"
    OUTPUT_VARIABLE stdout
    ERROR_VARIABLE stderr
    RESULT_VARIABLE result)
  string(REGEX REPLACE "\r?\n$" "" stderr "${stderr}")
  string(REPLACE "\r\n" "\n" stdout "${stdout}")
  set(status "${result}" PARENT_SCOPE)
  set(out "${stdout}" PARENT_SCOPE)
  set(line "${stderr}" PARENT_SCOPE)
endfunction()

# The last run ended with status 1, one line on standard error matching the
# regular expression `expected`, and nothing on standard output.
function(expect_one_line expected)
  if(NOT status EQUAL 1 OR NOT line MATCHES "^call-graph: ${expected}$" OR line MATCHES "\n"
     OR NOT out STREQUAL "")
    message(FATAL_ERROR "Expected status 1 and one line matching\ncall-graph: ${expected}\n"
      "but call-graph gave status ${status}, the standard error\n${line}\n"
      "and ${out} on standard output")
  endif()
endfunction()

# The last run ended with status 0, and said nothing on standard error.
function(expect_success what)
  if(NOT status EQUAL 0 OR NOT line STREQUAL "")
    message(FATAL_ERROR "call-graph ${what} gave status ${status} and\n${line}")
  endif()
endfunction()

# SCRATCH holds exactly the given files: no temporary was left behind.
function(expect_files)
  file(GLOB left RELATIVE "${SCRATCH}" "${SCRATCH}/*")
  list(SORT left)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT left STREQUAL expected)
    message(FATAL_ERROR "${SCRATCH} holds ${left}, where it should hold only ${expected}")
  endif()
endfunction()

# The file at `path` holds `expected`, whatever its line ends.
function(expect_content path expected)
  file(READ "${path}" content)
  string(REPLACE "\r\n" "\n" content "${content}")
  if(NOT content STREQUAL expected)
    message(FATAL_ERROR "${path} holds\n${content}\nwhere it should hold\n${expected}")
  endif()
endfunction()

# The file `name` of SCRATCH has the permissions `expected`, in octal, where
# a file has them (not on Windows).
function(expect_mode name expected)
  if(WINDOWS)
    return()
  endif()
  execute_process(COMMAND stat -c %a "${SCRATCH}/${name}" OUTPUT_VARIABLE mode
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT mode STREQUAL expected)
    message(FATAL_ERROR "${name} has the permissions ${mode}, where it should have ${expected}")
  endif()
endfunction()

# A shell script `dot` in SCRATCH/fake-dot, to stand first on the PATH, with
# the given lines as its body.
function(write_fake_dot)
  list(JOIN ARGN "\n" body)
  file(WRITE "${SCRATCH}/fake-dot/dot" "#!/bin/sh\n${body}\n")
  file(CHMOD "${SCRATCH}/fake-dot/dot" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# The functions and the arrows "caller>callee" given are drawn in the
# picture `out`, or with NOT, are not: the picture names each as words of
# their own.
function(expect_drawn out)
  cmake_parse_arguments(PARSE_ARGV 1 expect "NOT" "" "")
  foreach(drawing IN LISTS expect_UNPARSED_ARGUMENTS)
    string(REPLACE ">" "\"? *-> *\"?" pattern "${drawing}")
    if(out MATCHES "(^|[^A-Za-z0-9_])\"?${pattern}\"?([^A-Za-z0-9_]|$)")
      set(drawn TRUE)
    else()
      set(drawn FALSE)
    endif()
    if(drawn AND expect_NOT)
      message(FATAL_ERROR "call-graph drew ${drawing}, which it should have left out:\n${out}")
    elseif(NOT drawn AND NOT expect_NOT)
      message(FATAL_ERROR "call-graph did not draw ${drawing}:\n${out}")
    endif()
  endforeach()
endfunction()

# gprof -b's output with the given blocks as its call graph's table, in `out`.
function(gprof_table blocks out)
  set(text "\t\t\tCall graph\n\n\ngranularity: each sample hit covers 2 byte(s) no time propagated\n\n")
  string(APPEND text "index % time    self  children    called     name\n${blocks}")
  string(ASCII 12 form_feed)
  string(APPEND text "${form_feed}\nIndex by function name\n\n")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The environment that preloads the tests' library into call-graph, to fail
# its call `call` as FAIL_ERRNO=`error` and FAIL_AT=`at` say, in `out`. The
# library is named from SCRATCH, call-graph's folder, by a link: the loader
# splits LD_PRELOAD at blanks, which the build folder's path may hold. qemu's
# own loader would take it for qemu's: there qemu sets it for call-graph.
function(failing_environment call error at out)
  file(REMOVE "${SCRATCH}/fail_syscalls.so")
  file(CREATE_LINK "${FAIL_SYSCALLS}" "${SCRATCH}/fail_syscalls.so" SYMBOLIC)
  set(preload "LD_PRELOAD=./fail_syscalls.so")
  if(UNDER_QEMU)
    set(preload "QEMU_SET_ENV=${preload}")
  endif()
  set(${out} "${preload};FAIL_CALL=${call};FAIL_ERRNO=${error};FAIL_AT=${at}" PARENT_SCOPE)
endfunction()

# gprof -b's call graph of a chain of `count` functions, main calling f1,
# and each fi calling f(i+1): its picture drawn whole is far larger than a
# pipe holds.
function(chain_profile count out)
  set(text "                                                 <spontaneous>\n")
  string(APPEND text "[1]      0.0    0.00    0.00                 main [1]\n")
  string(APPEND text "                0.00    0.00       1/1           f1() [2]\n")
  string(APPEND text "-----------------------------------------------\n")
  foreach(i RANGE 1 ${count})
    math(EXPR index "${i} + 1")
    math(EXPR previous "${i} - 1")
    math(EXPR next "${i} + 1")
    math(EXPR next_index "${i} + 2")
    if(i EQUAL 1)
      string(APPEND text "                0.00    0.00       1/1           main [1]\n")
    else()
      string(APPEND text "                0.00    0.00       1/1           f${previous}() [${i}]\n")
    endif()
    string(APPEND text "[${index}]      0.0    0.00    0.00       1         f${i}() [${index}]\n")
    if(i LESS count)
      string(APPEND text "                0.00    0.00       1/1           f${next}() [${next_index}]\n")
    endif()
    string(APPEND text "-----------------------------------------------\n")
  endforeach()
  gprof_table("${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Why a check cannot run where call-graph is a Windows program under Wine,
# which gives it Windows' own PATH and cannot start a shell script as dot.
set(under_wine "Skipped: under Wine, call-graph.exe cannot run the build machine's programs as dot")

file(WRITE "${SCRATCH}/profile.txt" "${gprof_output}")
set(profile "${SCRATCH}/profile.txt")

# ------------------------------ Checks -------------------------------------

if(CHECK STREQUAL "directory")
  run_call_graph(dot "${SCRATCH}")
  # The folder's name, as a regular expression that matches it alone.
  string(REGEX REPLACE "([][+.*?()^$|\\{}])" "\\\\\\1" folder "${SCRATCH}")
  expect_one_line("cannot read ${folder}: it is a directory")
  # Read as standard input, a folder fails at the first read.
  if(NOT WINDOWS)
    run_call_graph(SETUP "exec <'${SCRATCH}'" WORDS dot)
    expect_one_line("standard input: could not be read to its end: Is a directory")
  endif()
elseif(CHECK STREQUAL "not-text")
  get_filename_component(fixtures "${FIXTURE}" DIRECTORY)
  file(COPY "${fixtures}/mingw-gmon.out" DESTINATION "${SCRATCH}")
  run_call_graph(dot mingw-gmon.out)
  expect_one_line("mingw-gmon.out: this is a 64-bit MinGW-w64 program's gmon.out, not gprof's output of it: run mend-gmon gmon.out, then x86_64-w64-mingw32-gprof PROGRAM.exe gmon.out \\| call-graph dot")
  # gprof's output is one run's whole profile: two files of it are no
  # profile, and the second is named.
  file(COPY "${FIXTURE}" DESTINATION "${SCRATCH}")
  get_filename_component(fixture_name "${FIXTURE}" NAME)
  file(COPY_FILE "${FIXTURE}" "${SCRATCH}/second.txt")
  foreach(command IN ITEMS dot arcs)
    run_call_graph(${command} "${fixture_name}" second.txt)
    expect_one_line("second.txt: gprof's output is read one file at a time")
  endforeach()
elseif(CHECK STREQUAL "full-device")
  if(NOT EXISTS /dev/full)
    message("Skipped: this system has no /dev/full")
    return()
  endif()
  execute_process(COMMAND ${EMULATOR} "${CALL_GRAPH}" dot "${profile}"
    OUTPUT_FILE /dev/full ERROR_VARIABLE line RESULT_VARIABLE status)
  string(REGEX REPLACE "\r?\n$" "" line "${line}")
  set(out "")
  expect_one_line("cannot write the picture: No space left on device")
  # Drawn by dot, the picture is written by call-graph, which names the cause.
  if(DOT AND NOT WINDOWS)
    get_filename_component(dot_folder "${DOT}" DIRECTORY)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${dot_folder}"
      ${EMULATOR} "${CALL_GRAPH}" dot -T svg "${profile}"
      OUTPUT_FILE /dev/full ERROR_VARIABLE line RESULT_VARIABLE status)
    string(REGEX REPLACE "\r?\n$" "" line "${line}")
    expect_one_line("cannot write the picture: No space left on device")
  endif()
  foreach(option IN ITEMS --help --version)
    execute_process(COMMAND ${EMULATOR} "${CALL_GRAPH}" ${option}
      OUTPUT_FILE /dev/full ERROR_VARIABLE line RESULT_VARIABLE status)
    string(REGEX REPLACE "\r?\n$" "" line "${line}")
    expect_one_line("cannot write to standard output: No space left on device")
  endforeach()
elseif(CHECK STREQUAL "cut-output")
  # In the middle of the last block's function line.
  string(FIND "${gprof_output}" "[13]" cut)
  math(EXPR cut "${cut} + 10")
  string(SUBSTRING "${gprof_output}" 0 ${cut} cut_output)
  file(WRITE "${SCRATCH}/cut.txt" "${cut_output}")
  string(REGEX MATCHALL "\n" line_ends "${cut_output}")
  list(LENGTH line_ends lines)
  math(EXPR last_line "${lines} + 1")
  run_call_graph(dot cut.txt)
  expect_one_line("cut.txt: gprof's output ends at line ${last_line}, inside its call graph: it was cut off")
elseif(CHECK STREQUAL "megabyte-line")
  string(REPEAT "0123456789" 100000 long_line)
  string(FIND "${gprof_output}" "[13]" at)
  string(SUBSTRING "${gprof_output}" 0 ${at} before)
  string(SUBSTRING "${gprof_output}" ${at} -1 after)
  file(WRITE "${SCRATCH}/long.txt" "${before}${long_line}\n${after}")
  string(REGEX MATCHALL "\n" line_ends "${before}")
  list(LENGTH line_ends lines)
  math(EXPR long_line_number "${lines} + 1")
  run_call_graph(dot long.txt)
  expect_one_line("long.txt: line ${long_line_number} of gprof's output is not [^\n]*: \"0123456789012345678901234567890123456789012345678901234567890123456789[0-9]*\\.\\.\\.\"")

elseif(CHECK STREQUAL "output-whole")
  # A new picture has a new file's permissions, as the umask leaves them;
  # a picture that replaces a file keeps that file's.
  set(new_file_mode "")
  if(NOT WINDOWS)
    execute_process(COMMAND sh -c "printf %o \$((0666 & ~\$(umask)))"
      OUTPUT_VARIABLE new_file_mode COMMAND_ERROR_IS_FATAL ANY)
  endif()
  run_call_graph(dot profile.txt)
  expect_success("dot profile.txt")
  set(picture "${out}")
  if(NOT picture MATCHES "^digraph ")
    message(FATAL_ERROR "call-graph dot wrote no digraph:\n${picture}")
  endif()
  run_call_graph(dot -o picture.dot profile.txt)
  expect_success("dot -o picture.dot")
  expect_content("${SCRATCH}/picture.dot" "${picture}")
  expect_files(picture.dot profile.txt)
  expect_mode(picture.dot "${new_file_mode}")
  file(WRITE "${SCRATCH}/picture.dot" "an older picture, longer than the new one${picture}")
  file(CHMOD "${SCRATCH}/picture.dot" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  run_call_graph(dot profile.txt -o picture.dot)
  expect_success("dot profile.txt -o picture.dot, over an older picture")
  expect_content("${SCRATCH}/picture.dot" "${picture}")
  expect_files(picture.dot profile.txt)
  expect_mode(picture.dot 640)
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "call-graph dot -o wrote on standard output too:\n${out}")
  endif()
  # An output that is an input, by its name or by another, is refused,
  # and the input is left as it was.
  file(READ "${SCRATCH}/profile.txt" profile_text)
  file(CREATE_LINK profile.txt "${SCRATCH}/other-name.txt" RESULT no_link)
  foreach(case IN ITEMS "profile.txt;profile.txt;: call-graph reads it"
                        "other-name.txt;profile.txt;: it is profile.txt, which call-graph reads"
                        "profile.txt;--base;profile.txt;profile.txt;: call-graph reads it")
    list(POP_BACK case reason)
    list(POP_FRONT case output)
    if(output STREQUAL "other-name.txt" AND no_link)
      continue()
    endif()
    run_call_graph(dot -o ${output} ${case})
    expect_one_line("cannot write ${output}${reason}")
    expect_content("${SCRATCH}/profile.txt" "${profile_text}")
  endforeach()
  file(REMOVE "${SCRATCH}/other-name.txt")
  # A file past 2 GiB (sparse) keeps its mode too: on a 32-bit machine, a
  # look at it with 32-bit sizes fails.
  if(NOT WINDOWS)
    file(WRITE "${SCRATCH}/large.dot" "")
    file(CHMOD "${SCRATCH}/large.dot" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
    execute_process(COMMAND truncate -s 3G "${SCRATCH}/large.dot" COMMAND_ERROR_IS_FATAL ANY)
    run_call_graph(dot -o large.dot profile.txt)
    expect_success("dot -o large.dot, over a file of 3 GiB")
    expect_content("${SCRATCH}/large.dot" "${picture}")
    expect_mode(large.dot 640)
  endif()

elseif(CHECK STREQUAL "output-unwritable")
  # A folder in place of a file: no user, root included, can make a file there.
  file(WRITE "${SCRATCH}/plain-file" "")
  # Each with the system's reason, but on Windows, whose words are its own.
  foreach(row IN ITEMS "missing-folder/picture.dot|No such file or directory"
      "plain-file/picture.dot|Not a directory")
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields output reason)
    run_call_graph(dot -o "${output}" profile.txt)
    if(WINDOWS)
      expect_one_line("[^\n]*${output}[^\n]*")
    else()
      expect_one_line("cannot write ${output}: ${reason}")
    endif()
    expect_files(plain-file profile.txt)
  endforeach()
  # A folder is no file to write, and stays a folder, empty. (Windows has
  # no word of its own for it.)
  file(MAKE_DIRECTORY "${SCRATCH}/folder")
  run_call_graph(dot -o folder profile.txt)
  if(WINDOWS)
    expect_one_line("cannot write folder: [^\n]+")
  else()
    expect_one_line("cannot write folder: Is a directory")
  endif()
  file(GLOB in_folder "${SCRATCH}/folder/*")
  if(NOT IS_DIRECTORY "${SCRATCH}/folder" OR in_folder)
    message(FATAL_ERROR "call-graph dot -o folder did not leave the folder as it was: ${in_folder}")
  endif()
  expect_files(folder plain-file profile.txt)

elseif(CHECK STREQUAL "output-link-and-fifo")
  if(WINDOWS)
    message("Skipped: Windows has no FIFOs, and Wine's symbolic links are not its own")
    return()
  endif()
  run_call_graph(dot profile.txt)
  set(picture "${out}")
  file(WRITE "${SCRATCH}/target.dot" "an older picture")
  file(CREATE_LINK target.dot "${SCRATCH}/link.dot" SYMBOLIC)
  run_call_graph(dot -o link.dot profile.txt)
  expect_success("dot -o link.dot")
  if(NOT IS_SYMLINK "${SCRATCH}/link.dot")
    message(FATAL_ERROR "call-graph dot -o link.dot replaced the symbolic link")
  endif()
  expect_content("${SCRATCH}/target.dot" "${picture}")
  expect_files(link.dot profile.txt target.dot)
  # Links that lead to one another, or 41 in a row, lead nowhere, as Linux
  # follows 40 at most; 40 in a row lead to their target.
  file(CREATE_LINK loop-b "${SCRATCH}/loop-a" SYMBOLIC)
  file(CREATE_LINK loop-a "${SCRATCH}/loop-b" SYMBOLIC)
  run_call_graph(dot -o loop-a profile.txt)
  expect_one_line("cannot write loop-a: Too many levels of symbolic links")
  file(MAKE_DIRECTORY "${SCRATCH}/chain")
  file(WRITE "${SCRATCH}/chain/target.dot" "an older picture")
  foreach(link RANGE 1 41)
    math(EXPR next "${link} + 1")
    file(CREATE_LINK ${next} "${SCRATCH}/chain/${link}" SYMBOLIC)
  endforeach()
  file(RENAME "${SCRATCH}/chain/target.dot" "${SCRATCH}/chain/42")
  run_call_graph(dot -o chain/1 profile.txt)
  expect_one_line("cannot write chain/1: Too many levels of symbolic links")
  expect_content("${SCRATCH}/chain/42" "an older picture")
  run_call_graph(dot -o chain/2 profile.txt)
  expect_success("dot -o chain/2, 40 links from their target")
  expect_content("${SCRATCH}/chain/42" "${picture}")
  file(REMOVE_RECURSE "${SCRATCH}/chain" "${SCRATCH}/loop-a" "${SCRATCH}/loop-b")
  # A reader of the FIFO, which gives up after a while if nothing opens it.
  execute_process(COMMAND mkfifo "${SCRATCH}/fifo" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(
    COMMAND sh -c "timeout 20 cat fifo >from-fifo.txt & \"$@\"; status=$?; wait; exit $status"
      sh ${EMULATOR} "${CALL_GRAPH}" dot -o fifo profile.txt
    WORKING_DIRECTORY "${SCRATCH}"
    ERROR_VARIABLE line
    RESULT_VARIABLE status)
  set(out "")
  expect_success("dot -o fifo")
  expect_content("${SCRATCH}/from-fifo.txt" "${picture}")
  execute_process(COMMAND stat -c %F "${SCRATCH}/fifo" OUTPUT_VARIABLE kind
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT kind STREQUAL "fifo")
    message(FATAL_ERROR "call-graph dot -o fifo left a ${kind} in place of the FIFO")
  endif()
  expect_files(fifo from-fifo.txt link.dot profile.txt target.dot)
  # Standard output, by its names, into a pipe, whose /proc link names no
  # file.
  foreach(name IN ITEMS /dev/stdout /proc/self/fd/1)
    if(EXISTS "${name}")
      execute_process(
        COMMAND sh -c "\"$@\" | cat >from-pipe.txt" sh ${EMULATOR} "${CALL_GRAPH}" dot -o ${name} profile.txt
        WORKING_DIRECTORY "${SCRATCH}"
        ERROR_VARIABLE line
        RESULT_VARIABLE status)
      expect_success("dot -o ${name} | cat")
      expect_content("${SCRATCH}/from-pipe.txt" "${picture}")
    endif()
  endforeach()
  file(REMOVE "${SCRATCH}/from-pipe.txt")

elseif(CHECK STREQUAL "output-failing-dot")
  if(WINDOWS)
    message("${under_wine}")
    return()
  endif()
  # The fake dot ends at once, reading nothing of a graph larger than the
  # pipe holds: call-graph must not die of the broken pipe.
  write_fake_dot("echo '<svg'" "exit 3")
  chain_profile(1000 chain)
  file(WRITE "${SCRATCH}/chain.txt" "${chain}")
  file(WRITE "${SCRATCH}/picture.svg" "an older picture")
  run_call_graph(dot -n 0 -e 0 -T svg -o picture.svg chain.txt PATH "${SCRATCH}/fake-dot:$ENV{PATH}")
  expect_one_line("[^\n]*dot[^\n]*status 3[^\n]*")
  expect_content("${SCRATCH}/picture.svg" "an older picture")
  expect_files(chain.txt fake-dot picture.svg profile.txt)
  # A dot that warns and draws: its picture on standard output, its words
  # on standard error, status 0.
  write_fake_dot("cat >/dev/null" "echo 'Warning: a word of dot' >&2" "echo '<svg/>'")
  run_call_graph(dot -T svg profile.txt PATH "${SCRATCH}/fake-dot:$ENV{PATH}")
  if(NOT status EQUAL 0 OR NOT out STREQUAL "<svg/>\n" OR NOT line STREQUAL "Warning: a word of dot")
    message(FATAL_ERROR "call-graph dot -T svg through a dot that warns gave status ${status}, "
      "the picture\n${out}\nand the words\n${line}")
  endif()

elseif(CHECK STREQUAL "svg-through-dot")
  if(WINDOWS)
    message("${under_wine}")
    return()
  endif()
  if(NOT DOT)
    message("Skipped: Graphviz's dot is not installed (Debian package graphviz)")
    return()
  endif()
  get_filename_component(dot_folder "${DOT}" DIRECTORY)
  run_call_graph(dot -T svg profile.txt PATH "${dot_folder}")
  expect_success("dot -T svg")
  if(NOT out MATCHES "^<\\?xml " OR NOT out MATCHES "<svg " OR NOT out MATCHES "racineCarre")
    message(FATAL_ERROR "call-graph dot -T svg wrote no SVG picture of racine's graph:\n${out}")
  endif()
  set(picture "${out}")
  run_call_graph(dot -T svg -o picture.svg profile.txt PATH "${dot_folder}")
  expect_success("dot -T svg -o picture.svg")
  expect_content("${SCRATCH}/picture.svg" "${picture}")
  expect_files(picture.svg profile.txt)

elseif(CHECK STREQUAL "without-dot")
  # Under Wine the Windows PATH is Wine's own, which holds no dot.
  set(path_option "")
  set(folders "")
  if(NOT WINDOWS)
    file(MAKE_DIRECTORY "${SCRATCH}/no-dot")
    set(path_option PATH "${SCRATCH}/no-dot")
    set(folders no-dot)
  endif()
  foreach(format IN ITEMS svg png pdf)
    run_call_graph(dot -T ${format} -o picture.${format} profile.txt ${path_option})
    expect_one_line("[^\n]*needs Graphviz's dot[^\n]*")
    expect_files(profile.txt ${folders})
  endforeach()

elseif(CHECK STREQUAL "dot-ending-badly")
  if(WINDOWS)
    message("${under_wine}")
    return()
  endif()
  set(path "${SCRATCH}/fake-dot:$ENV{PATH}")
  # A dot that a signal ends has the status that a shell gives it, 128 and
  # the signal's number; one that exits 127, as a child that could not run
  # dot does, is taken for none.
  foreach(row IN ITEMS
      "kill -TERM $$|Graphviz's dot could not draw the picture \\(status 143\\)"
      "echo 'Warning: a first word' >&2\necho 'Error: the last word' >&2\nexit 1|Graphviz's dot could not draw the picture \\(status 1\\): Error: the last word"
      "exit 127|-T svg needs Graphviz's dot program, which is not on the PATH [^\n]*")
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields body said)
    write_fake_dot("${body}")
    run_call_graph(dot -T svg profile.txt PATH "${path}")
    expect_one_line("${said}")
  endforeach()
  # Started with SIGCHLD ignored, which the system would reap dot for, it
  # still has dot's status, and its picture. (dash would not leave it
  # ignored.)
  find_program(perl perl REQUIRED)
  write_fake_dot("cat >/dev/null" "echo '<svg/>'")
  run_call_graph(dot -T svg profile.txt PATH "${path}"
    LAUNCHER "${perl}" -e [[$SIG{CHLD} = 'IGNORE' and exec @ARGV or die "cannot start $ARGV[0]: $!\n"]])
  expect_success("dot -T svg, started with SIGCHLD ignored")
  if(NOT out STREQUAL "<svg/>\n")
    message(FATAL_ERROR "call-graph dot -T svg, started with SIGCHLD ignored, wrote\n${out}")
  endif()

elseif(CHECK STREQUAL "failing-system")
  if(NOT FAIL_SYSCALLS)
    message("Skipped: no library here makes the system fail under call-graph (Windows has no LD_PRELOAD)")
    return()
  endif()
  # The fake dot keeps what it was given, a graph larger than a pipe holds,
  # and warns as it draws: its words are passed on whatever fails.
  write_fake_dot("cat >given.dot" "echo 'Warning: a word of dot' >&2" "echo '<svg/>'")
  chain_profile(1000 chain)
  file(WRITE "${SCRATCH}/chain.txt" "${chain}")
  run_call_graph(dot -n 0 -e 0 chain.txt)
  set(chain_dot "${out}")
  set(svg "dot,-n,0,-e,0,-T,svg,-o,picture.svg,chain.txt")
  set(dot "dot,-o,picture.svg,profile.txt")
  # Each failure: the call, its errno (0 for a count cut short, -1 for one
  # of nothing), which of its calls, call-graph's arguments, and its line,
  # or nothing when it draws the picture whole nonetheless.
  foreach(row IN ITEMS
      "write|4|1|${svg}|"
      "write|0|1|${svg}|"
      "waitpid|4|1|${svg}|"
      # The four reads after the input's five, of dot's picture and of its
      # words, two each, on two threads in either order.
      "read|4|6|${svg}|"
      "read|4|7|${svg}|"
      "read|4|8|${svg}|"
      "read|4|9|${svg}|"
      "waitpid|10|1|${svg}|cannot wait for Graphviz's dot: No child processes"
      "write|-1|1|dot,profile.txt|cannot write the picture: the system wrote none of the bytes asked"
      "fsync|5|1|${dot}|cannot write picture.svg: Input/output error"
      "fchmod|1|1|${dot}|cannot write picture.svg: Operation not permitted"
      "read|5|1|${dot}|profile.txt: could not be read to its end: Input/output error"
      "close|5|1|${dot}|cannot write picture.svg: Input/output error"
      "rename|13|1|${dot}|cannot write picture.svg: Permission denied"
      # The fifth stat, after -o's against the input's (two), the input's
      # kind and -o's kind: that of the file that -o replaces.
      "stat|5|5|${dot}|cannot write picture.svg: Input/output error"
      "pipe|24|1|${svg}|cannot start Graphviz's dot: Too many open files")
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields call error at arguments said)
    # (The sanitizers' runtime looks whether memory can be read through a
    # pipe of its own: with pipe failing, UBSan takes every object for one
    # of another type.)
    if(SANITIZED AND call STREQUAL "pipe")
      continue()
    endif()
    string(REPLACE "," ";" arguments "${arguments}")
    file(WRITE "${SCRATCH}/picture.svg" "an older picture")
    failing_environment(${call} ${error} ${at} environment)
    run_call_graph(${arguments} PATH "${SCRATCH}/fake-dot:$ENV{PATH}" ENVIRONMENT ${environment})
    if(said STREQUAL "")
      if(NOT status EQUAL 0 OR NOT line STREQUAL "Warning: a word of dot")
        message(FATAL_ERROR "call-graph ${arguments}, its ${call} failed as FAIL_ERRNO=${error}, "
          "gave status ${status} and\n${line}")
      endif()
      expect_content("${SCRATCH}/picture.svg" "<svg/>\n")
      expect_content("${SCRATCH}/given.dot" "${chain_dot}")
    else()
      expect_one_line("${said}")
      expect_content("${SCRATCH}/picture.svg" "an older picture")
    endif()
    file(REMOVE "${SCRATCH}/given.dot")
    expect_files(chain.txt fail_syscalls.so fake-dot picture.svg profile.txt)
  endforeach()
  # Memory that runs out at any one allocation, from the first on to past
  # the last of a whole run (twenty in a row that draw the picture), ends it
  # with its one line, the older picture kept, or draws the picture whole
  # (an allocation that the C++ library does without). (The sanitizers'
  # allocator stands in front of the one that fails.)
  if(NOT SANITIZED)
    run_call_graph(dot profile.txt)
    set(whole_picture "${out}")
    set(drawn_in_a_row 0)
    set(failed_allocations 0)
    foreach(at RANGE 1 100000)
      file(WRITE "${SCRATCH}/picture.svg" "an older picture")
      failing_environment(new 0 ${at} environment)
      run_call_graph(dot -o picture.svg profile.txt ENVIRONMENT ${environment})
      if(status EQUAL 0)
        expect_content("${SCRATCH}/picture.svg" "${whole_picture}")
        math(EXPR drawn_in_a_row "${drawn_in_a_row} + 1")
        if(drawn_in_a_row EQUAL 20)
          break()
        endif()
      else()
        set(drawn_in_a_row 0)
        math(EXPR failed_allocations "${failed_allocations} + 1")
        set(line "${line} (allocation ${at})")
        expect_one_line("out of memory \\(allocation ${at}\\)")
        expect_content("${SCRATCH}/picture.svg" "an older picture")
      endif()
    endforeach()
    if(failed_allocations LESS 100)
      message(FATAL_ERROR "call-graph failed at ${failed_allocations} allocations only")
    endif()
    expect_files(chain.txt fail_syscalls.so fake-dot picture.svg profile.txt)
  endif()

elseif(CHECK STREQUAL "out-of-memory")
  # (A target that this machine runs itself, through its loader, as i686
  # programs on x86-64, keeps to the limit.)
  if(UNDER_QEMU OR WINDOWS OR SANITIZED)
    message("Skipped: neither qemu-user, Wine nor the sanitizers' allocator keeps to a limit on the address space")
    return()
  endif()
  # 20 functions of a megabyte's name each: more than the 16 MiB that
  # call-graph is given leave to hold, where it needs 6 to start.
  string(REPEAT "n" 999000 long_name)
  set(blocks "")
  foreach(i RANGE 2 21)
    string(APPEND blocks "                0.00    0.00       1/20          f${i}${long_name} [${i}]\n")
  endforeach()
  string(APPEND blocks "[1]      0.0    0.00    0.00      20         g [1]\n")
  string(APPEND blocks "-----------------------------------------------\n")
  gprof_table("${blocks}" large)
  file(WRITE "${SCRATCH}/large.txt" "${large}")
  run_call_graph(arcs large.txt SETUP "ulimit -v 16384")
  expect_one_line("out of memory")

elseif(CHECK STREQUAL "choices")
  # A sampled run of 11.50 s: main's own 1.50 s and its callees', heavy's
  # 9.00 s with what it calls (78 % of the run), light's 1.00 s (8.7 %),
  # shared's 1.00 s (8.7 %), called by heavy and by stray, which nothing
  # calls and which takes no time; so are the arcs into them. Each drawn
  # function keeps the arrow from its heaviest caller, whatever -e says.
  gprof_table([[
                                                 <spontaneous>
[1]    100.0    1.50   10.00                 main [1]
                8.00    1.00       1/1           heavy [2]
                1.00    0.00       1/1           light [3]
-----------------------------------------------
                8.00    1.00       1/1           main [1]
[2]     78.3    8.00    1.00       1         heavy [2]
                1.00    0.00       1/2           shared [4]
-----------------------------------------------
                1.00    0.00       1/1           main [1]
[3]      8.7    1.00    0.00       1         light [3]
-----------------------------------------------
                1.00    0.00       1/2           heavy [2]
                0.00    0.00       1/2           stray [5]
[4]      8.7    1.00    0.00       2         shared [4]
-----------------------------------------------
                                                 <spontaneous>
[5]      0.0    0.00    0.00                 stray [5]
                0.00    0.00       1/2           shared [4]
-----------------------------------------------
]] timed)
  file(WRITE "${SCRATCH}/timed.txt" "${timed}")
  # The options, then what is drawn and what is left out: functions, and
  # arrows caller>callee.
  foreach(row IN ITEMS
      "-n,50,-e,0|main,heavy,main>heavy|light,shared,stray"
      "--node-threshold=50|main,heavy,main>heavy|light,shared,stray"
      "-n,5,-e,0|main,heavy,light,shared,heavy>shared|stray"
      "-n,80,-e,0|main|heavy,light,shared,stray"
      "-n,0,-e,50|main,heavy,light,shared,stray,main>heavy,main>light,heavy>shared|stray>shared"
      "-n,0,--edge-threshold,5|main>heavy,main>light,heavy>shared|stray>shared"
      "-n,0,-e,0,--root,heavy|heavy,shared,heavy>shared|main,light,stray"
      "-n,0,-e,0,--root,main|main,heavy,light,shared,main>light|stray"
      "-n,0,-e,0,--leaf,shared|shared,heavy,main,stray,stray>shared|light"
      "-n,0,-e,0,--leaf=light|light,main,main>light|heavy,shared,stray"
      "-n,0,-e,0,--root,main,--leaf,shared|main,heavy,shared,heavy>shared|light,stray"
      "-n,100,-e,0|main|heavy,light,shared,stray")
    string(REPLACE "|" ";" fields "${row}")
    foreach(field IN ITEMS options drawn left_out)
      list(POP_FRONT fields ${field})
      string(REPLACE "," ";" ${field} "${${field}}")
    endforeach()
    run_call_graph(dot ${options} timed.txt)
    expect_success("dot ${options}")
    expect_drawn("${out}" ${drawn})
    expect_drawn("${out}" NOT ${left_out})
  endforeach()
  run_call_graph(dot --leaf omega timed.txt)
  expect_one_line("timed.txt: gprof's output names no function omega")

elseif(CHECK STREQUAL "options-around-file")
  run_call_graph(dot -n 0 -e 0 profile.txt)
  expect_success("dot -n 0 -e 0 profile.txt")
  set(picture "${out}")
  # A lone dash, and a leading plus, name files like any other word.
  foreach(name IN ITEMS -profile.txt - +profile.txt)
    file(WRITE "${SCRATCH}/${name}" "${gprof_output}")
  endforeach()
  foreach(arguments IN ITEMS "profile.txt;-n;0;-e;0" "-n;0;profile.txt;-e;0"
      "--node-threshold;0;--edge-threshold;0;profile.txt" "--node-threshold=0;profile.txt;--edge-threshold=0"
      "-n;0;-e;0;--;-profile.txt"
      "-e;0;-T;dot;-n;0;./-profile.txt"
      "-n;0;-e;0;-" "-n;0;+profile.txt;-e;0")
    run_call_graph(dot ${arguments})
    expect_success("dot ${arguments}")
    if(NOT out STREQUAL picture)
      message(FATAL_ERROR "call-graph dot ${arguments} drew\n${out}\nand not, as dot -n 0 -e 0 profile.txt,\n${picture}")
    endif()
  endforeach()
  run_call_graph(arcs -- -profile.txt)
  expect_success("arcs -- -profile.txt")
  if(NOT out MATCHES "racineCarreTab\\(int const\\*, int\\) -> racineCarre\\(int\\) 6\n")
    message(FATAL_ERROR "call-graph arcs -- -profile.txt lists\n${out}")
  endif()

elseif(CHECK STREQUAL "help-and-version")
  require_definitions(VERSION)
  run_call_graph(--help)
  expect_success("--help")
  foreach(shown IN ITEMS "usage: call-graph dot" "call-graph arcs" "call-graph flame" --node-threshold
      --edge-threshold --max-functions --root --leaf -T -o --title --width --inverted --help --version)
    string(FIND "${out}" "${shown}" found)
    if(found LESS 0)
      message(FATAL_ERROR "call-graph --help does not show ${shown}:\n${out}")
    endif()
  endforeach()
  run_call_graph(--version)
  expect_success("--version")
  if(NOT out STREQUAL "call-graph (racine) ${VERSION}\n")
    message(FATAL_ERROR "call-graph --version printed\n${out}")
  endif()

elseif(CHECK STREQUAL "usage-errors")
  # Each command line, as a shell splits it, and what call-graph says of it.
  set(percent "takes a per cent from 0 to 100")
  set(forms "takes dot, svg, png or pdf")
  set(flame_options "flame takes no option but -o, --event, --base, --title, --width and --inverted")
  set(pixels "takes a number of pixels from 200 to 100000")
  foreach(row IN ITEMS
      "|dot, arcs or flame?"
      "draw|no command 'draw': dot, arcs or flame"
      "dot --colour|unknown option '--colour'"
      "dot -x profile.txt|unknown option '-x'"
      "dot --root=main -xy profile.txt|unknown option '-x'"
      "dot --root main -xy profile.txt|unknown option '-x'"
      "dot profile.txt --zzz|unknown option '--zzz'"
      "dot --help=x|'--help' takes no value"
      "--version=1|'--version' takes no value"
      "arcs --base profile.txt --exit-code=1 profile.txt|'--exit-code' takes no value"
      "dot --zzz=1 profile.txt|unknown option '--zzz'"
      "-+ dot|unknown option '-+'"
      "dot -n|'-n' needs a value"
      "dot -n ten|'-n' ${percent}"
      "dot -n ''|'-n' ${percent}"
      "dot --node-threshold= profile.txt|'--node-threshold' ${percent}"
      "dot -n 1e999|'-n' ${percent}"
      "dot -n 5x|'-n' ${percent}"
      "dot -e -1|'-e' ${percent}"
      "dot -n 101|'-n' ${percent}"
      "dot -N ten|'-N' takes a number of functions"
      "dot -N -1|'-N' takes a number of functions"
      "dot --max-functions=2.5|'--max-functions' takes a number of functions"
      "dot -T gif|'-T' ${forms}"
      "dot -T abc|'-T' ${forms}"
      "dot -T|'-T' needs a value"
      "dot -o|'-o' needs a value"
      "dot --root|'--root' needs a value"
      "arcs -n 0|arcs takes no option but --functions, --base and --exit-code"
      "arcs --leaf main profile.txt|arcs takes no option but --functions, --base and --exit-code"
      "arcs --exit-code profile.txt|--exit-code is for arcs --base"
      "dot --exit-code --base profile.txt profile.txt|--exit-code is for arcs --base"
      "dot --base profile.txt --functions list.txt|--base draws a whole program's changes: it takes no --functions"
      "arcs --base profile.txt --functions list.txt|--base lists a whole program's changes: it takes no --functions"
      "dot --root= profile.txt|'--root' takes a function's name"
      "dot --leaf '' profile.txt|'--leaf' takes a function's name"
      "dot --base|'--base' needs a value"
      "arcs -o arcs.txt profile.txt|arcs takes no option but --functions, --base and --exit-code"
      "flame -n 1 stacks.txt|${flame_options}"
      "flame -T svg|${flame_options}"
      "flame --root main|${flame_options}"
      "flame --functions list.txt|${flame_options}"
      "flame --exit-code --base before.txt after.txt|--exit-code is for arcs --base"
      "dot --title Run profile.txt|--title, --width and --inverted are for flame"
      "arcs --inverted|--title, --width and --inverted are for flame"
      "flame --width 199|'--width' ${pixels}"
      "flame --width=100001|'--width' ${pixels}"
      "flame --width wide|'--width' ${pixels}"
      "flame --width ''|'--width' ${pixels}"
      "flame --title|'--title' needs a value")
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields words complaint)
    if(words STREQUAL "")
      run_call_graph()
    else()
      run_call_graph(WORDS "${words}")
    endif()
    string(FIND "${line}" "call-graph: ${complaint}\nusage: call-graph dot" said)
    if(NOT status EQUAL 2 OR NOT said EQUAL 0 OR NOT out STREQUAL "")
      message(FATAL_ERROR "call-graph ${words}: expected status 2, the line\ncall-graph: ${complaint}\n"
        "then the usage on standard error and nothing on standard output, but it gave status "
        "${status},\n${line}\nand on standard output\n${out}")
    endif()
  endforeach()
  # Started with no argument vector, not even its own name (to which Linux
  # 5.18 and later add an empty one), it has no command.
  if(NOT EMULATOR AND NOT WINDOWS)
    find_program(perl perl REQUIRED)
    execute_process(COMMAND "${perl}" -e "exec {\$ARGV[0]} ()" "${CALL_GRAPH}"
      OUTPUT_VARIABLE out ERROR_VARIABLE line RESULT_VARIABLE status)
    string(FIND "${line}" "call-graph: dot, arcs or flame?\nusage: call-graph dot" said)
    if(NOT status EQUAL 2 OR NOT said EQUAL 0 OR NOT out STREQUAL "")
      message(FATAL_ERROR "call-graph with no argument vector gave status ${status},\n${line}\n${out}")
    endif()
  endif()

elseif(CHECK STREQUAL "compare")
  get_filename_component(fixtures "${FIXTURE}" DIRECTORY)
  foreach(run IN ITEMS before after)
    file(COPY "${fixtures}/change-${run}.txt" DESTINATION "${SCRATCH}")
  endforeach()
  set(changed "main -> step 400 800\nmain -> crc 0 1\nmain -> checksum 1 0\n")
  # Two runs of main calling f and g, that differ in f's count alone: one
  # changed arc, the first of the profile.
  foreach(run IN ITEMS "before|3" "after|4")
    string(REPLACE "|" ";" fields "${run}")
    list(POP_FRONT fields name count)
    string(CONCAT blocks "                0.00    0.00       ${count}/${count}           main [1]\n"
      "[2]      0.0    0.00    0.00       ${count}         f [2]\n"
      "-----------------------------------------------\n"
      "                0.00    0.00       1/1           main [1]\n"
      "[3]      0.0    0.00    0.00       1         g [3]\n"
      "-----------------------------------------------\n")
    gprof_table("${blocks}" table)
    file(WRITE "${SCRATCH}/one-${name}.txt" "${table}")
  endforeach()
  # The arcs that differ, with and without --exit-code, and none for a run
  # against itself.
  foreach(row IN ITEMS
      "arcs --exit-code --base one-before.txt one-after.txt|1|main -> f 3 4\n"
      "arcs --base change-before.txt change-after.txt|0|${changed}"
      "arcs --exit-code --base change-before.txt change-after.txt|1|${changed}"
      "arcs --base=change-after.txt --exit-code change-after.txt|0|"
      "arcs --base change-before.txt --exit-code < change-after.txt|1|${changed}")
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields words expected_status expected)
    run_call_graph(WORDS "${words}")
    if(NOT status EQUAL expected_status OR NOT out STREQUAL expected OR NOT line STREQUAL "")
      message(FATAL_ERROR "call-graph ${words} gave status ${status} (not ${expected_status}) "
        "and\n${out}\nwhere it should list\n${expected}\nand said\n${line}")
    endif()
  endforeach()
  # Trouble is status 2 with --exit-code, 1 without, and one line either way.
  foreach(row IN ITEMS "--exit-code|2" "|1")
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields option expected_status)
    run_call_graph(arcs ${option} --base missing.txt change-after.txt)
    if(NOT status EQUAL expected_status OR NOT line MATCHES "^call-graph: cannot read missing.txt: [^\n]+$")
      message(FATAL_ERROR "call-graph arcs ${option} --base missing.txt gave status ${status}, "
        "where it should give ${expected_status}, and said\n${line}")
    endif()
  endforeach()
  # A --root that neither run names is an error that names both.
  run_call_graph(dot --base change-before.txt --root nosuch change-after.txt)
  expect_one_line("change-before.txt and change-after.txt: gprof's output names no function nosuch")
  run_call_graph(dot --base change-before.txt change-after.txt)
  expect_success("dot --base")
  foreach(drawn IN ITEMS "Compared by time: change-before.txt, 0.26 s, and change-after.txt, 0.18 s"
      "\"main\" -> \"step\" \\[label=\"400 → 800\"" "only before" "only after")
    if(NOT out MATCHES "${drawn}")
      message(FATAL_ERROR "call-graph dot --base draws no ${drawn}:\n${out}")
    endif()
  endforeach()

elseif(CHECK STREQUAL "stacks")
  require_definitions(STACKS)
  foreach(recording IN ITEMS tree.txt tree-fields.txt tree.folded shapes.txt shapes-srcline.txt
      tree-flat.txt tree-events.txt)
    file(COPY "${STACKS}/${recording}" DESTINATION "${SCRATCH}")
  endforeach()
  # The C program, recorded with frame pointers: main's path whole, its
  # recursion an arrow to itself, exact figures (no ~).
  run_call_graph(dot tree.txt)
  expect_success("dot tree.txt")
  expect_drawn("${out}" "__libc_start_call_main>main" "main>sum" "sum>sum")
  foreach(drawn IN ITEMS "Drawn from 85 samples of cpu-clock, weighed by their periods"
      "of tree\\." "\"main\" \\[label=\"main\\\\n88\\.24% total\\\\n0\\.00% self\\\\n75 samples\"")
    if(NOT out MATCHES "${drawn}")
      message(FATAL_ERROR "call-graph dot tree.txt draws no ${drawn}:\n${out}")
    endif()
  endforeach()
  if(out MATCHES "~")
    message(FATAL_ERROR "call-graph dot tree.txt estimates figures of stacks:\n${out}")
  endif()
  # The C++ program, recorded with --call-graph dwarf: its library without
  # symbols drawn as its object, the program's callback from it dashed.
  run_call_graph(dot shapes.txt)
  expect_success("dot shapes.txt")
  expect_drawn("${out}" "mix_apply>libmix.so" "mix_apply>square")
  if(NOT out MATCHES "\"mix_apply\" -> \"square\" [^\n]*style=dashed")
    message(FATAL_ERROR "call-graph draws mix_apply's call through code without symbols "
      "undashed:\n${out}")
  endif()
  # perf script's text and its folded stacks: the same picture but for the
  # title, which names the event and the program of perf's samples alone.
  run_call_graph(dot -n 0 -e 0 tree-fields.txt)
  string(REGEX REPLACE "  graph \\[[^\n]*\n" "" from_perf "${out}")
  run_call_graph(dot -n 0 -e 0 tree.folded)
  string(REGEX REPLACE "  graph \\[[^\n]*\n" "" from_folded "${out}")
  if(NOT from_perf STREQUAL from_folded)
    message(FATAL_ERROR "tree-fields.txt and its folded stacks draw\n${from_perf}\nand\n${from_folded}")
  endif()
  run_call_graph(arcs tree.folded)
  if(NOT out MATCHES "(^|\n)main -> sum 70\n")
    message(FATAL_ERROR "call-graph arcs tree.folded lists\n${out}")
  endif()
  # Without -g: functions without arrows, and a word to record with -g.
  run_call_graph(dot tree-flat.txt)
  if(NOT status EQUAL 0 OR NOT line MATCHES "^call-graph: [^\n]*record with perf record -g[^\n]*$"
     OR out MATCHES "->")
    message(FATAL_ERROR "call-graph dot tree-flat.txt gave status ${status} and said\n${line}\n"
      "and drew\n${out}")
  endif()
  # Two events: the first, or the one named.
  run_call_graph(dot --event task-clock tree-events.txt)
  expect_success("dot --event task-clock")
  if(NOT out MATCHES "samples of task-clock")
    message(FATAL_ERROR "call-graph dot --event task-clock draws\n${out}")
  endif()
  run_call_graph(dot --event cycles tree-events.txt)
  expect_one_line("tree-events.txt: no sample of the event cycles: the recording gives cpu-clock, task-clock")
  # The same from standard input.
  run_call_graph(arcs WORDS "< tree.folded")
  if(NOT status EQUAL 0 OR NOT out MATCHES "main -> sum 70")
    message(FATAL_ERROR "call-graph arcs < tree.folded gave status ${status} and\n${out}")
  endif()

elseif(CHECK STREQUAL "stacks-bad-input")
  require_definitions(STACKS)
  file(WRITE "${SCRATCH}/empty.txt" "")
  file(WRITE "${SCRATCH}/frame-first.txt" "\t  4011d6 main+0x16 (/usr/bin/prog)\n\n")
  file(WRITE "${SCRATCH}/no-count.folded" "main;work 12\nmain;rest\n")
  file(WRITE "${SCRATCH}/half-count.folded" "main;work 12\nmain;rest 1.5\n")
  # perf.data's start: its magic and a header's size.
  string(ASCII 80 69 82 70 73 76 69 50 104 magic)
  file(WRITE "${SCRATCH}/perf.data" "${magic}")
  foreach(row IN ITEMS
      "empty.txt|empty.txt: line 1: the input is empty, where a profile was due"
      "frame-first.txt|frame-first.txt: line 1 is a frame of a call chain before any sample's header: .*"
      "no-count.folded|no-count.folded: line 2 is a folded stack without its count .*"
      "half-count.folded|half-count.folded: line 2 is a folded stack whose count is not a whole number: .*"
      "perf.data|perf.data: this is perf record's perf.data, not perf script's text of it: run perf script -i perf.data . call-graph dot")
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields input expected)
    run_call_graph(dot ${input})
    expect_one_line("${expected}")
  endforeach()
  # Cut inside its last sample: read up to it, with a word.
  file(READ "${STACKS}/tree.txt" recording)
  string(LENGTH "${recording}" length)
  math(EXPR half "${length} / 2")
  string(SUBSTRING "${recording}" 0 ${half} cut)
  file(WRITE "${SCRATCH}/cut.txt" "${cut}")
  run_call_graph(dot cut.txt)
  if(NOT status EQUAL 0 OR NOT line MATCHES
     "^call-graph: cut.txt: the text stops inside a sample at line [0-9]+: that sample, cut off, is left out$"
     OR NOT out MATCHES "digraph")
    message(FATAL_ERROR "call-graph dot cut.txt gave status ${status} and said\n${line}")
  endif()

elseif(CHECK STREQUAL "stacks-compare")
  require_definitions(STACKS)
  foreach(recording IN ITEMS tree.txt tree-events.txt)
    file(COPY "${STACKS}/${recording}" DESTINATION "${SCRATCH}")
  endforeach()
  run_call_graph(dot --base tree-events.txt tree.txt)
  if(NOT status EQUAL 0 OR NOT line MATCHES "^call-graph: tree-events.txt and tree.txt are recordings of different lengths: they are compared by their shares of the samples$"
     OR NOT out MATCHES "Compared by shares of the samples: tree-events.txt, 43 samples, and"
     OR NOT out MATCHES "\"main\" \\[label=\"main\\\\n[0-9.]+% → 88\\.24%")
    message(FATAL_ERROR "call-graph dot --base gave status ${status}, said\n${line}\nand drew\n${out}")
  endif()
  run_call_graph(arcs --base tree.txt tree.txt)
  expect_success("arcs --base of a recording against itself")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "a recording against itself lists\n${out}")
  endif()
  run_call_graph(arcs --exit-code --base tree-events.txt tree.txt)
  if(NOT status EQUAL 1 OR NOT out MATCHES "(^|\n)__libc_start_call_main -> main [0-9]+ 75\n")
    message(FATAL_ERROR "call-graph arcs --base gave status ${status} and\n${out}")
  endif()
elseif(CHECK STREQUAL "callgrind")
  get_filename_component(fixtures "${FIXTURE}/../../callgrind" ABSOLUTE)
  foreach(run IN ITEMS recursion.out recursion-cache.out recursion-recs.out)
    file(COPY "${fixtures}/${run}" DESTINATION "${SCRATCH}")
  endforeach()
  # The picture: its program, event and total, the hot path from main, and
  # the two cycles that the calls make, each in its frame.
  run_call_graph(dot recursion.out)
  expect_success("dot of a callgrind profile")
  if(NOT out MATCHES "Drawn by Ir: \./recursion, 9,700 Ir that callgrind counted")
    message(FATAL_ERROR "call-graph dot draws no title of callgrind's Ir:\n${out}")
  endif()
  expect_drawn("${out}" main>even main>odd main>fact fact>burn even>odd odd>even main>ping
    ping>pong main>pthread_create@@GLIBC_2.34)
  string(REGEX MATCHALL "subgraph \"cluster_" frames "${out}")
  list(LENGTH frames frame_count)
  if(NOT frame_count EQUAL 2)
    message(FATAL_ERROR "call-graph dot drew ${frame_count} cycles, not 2:\n${out}")
  endif()
  # Another event by its name; one that the file has not, with its events.
  run_call_graph(dot --event Dr recursion-cache.out)
  expect_success("dot --event Dr")
  if(NOT out MATCHES "Drawn by Dr: \./recursion, 2,551 Dr")
    message(FATAL_ERROR "call-graph dot --event Dr draws no title of Dr:\n${out}")
  endif()
  run_call_graph(dot --event Cycles recursion-cache.out)
  string(CONCAT no_event "recursion-cache\\.out: has no event Cycles; its events: "
    "Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw Bc Bcm Bi Bim")
  expect_one_line("${no_event}")
  # A root that the profile names not, with the names nearest it.
  run_call_graph(dot --root fac recursion.out)
  expect_one_line("recursion\\.out: callgrind's profile names no function fac; it names fact")
  # The arcs with callgrind's counts, recursion included.
  run_call_graph(arcs recursion.out)
  expect_success("arcs of a callgrind profile")
  foreach(arc IN ITEMS "main -> fact 10" "fact -> fact 17" "even -> odd 22" "pang -> ping 3")
    if(NOT out MATCHES "(^|\n)${arc}\n")
      message(FATAL_ERROR "call-graph arcs lists no ${arc}:\n${out}")
    endif()
  endforeach()
  # Two runs of one program compared: its recursion levels are one function
  # in both, whatever --separate-recs; and against gprof's time, one line.
  run_call_graph(arcs --exit-code --base recursion.out recursion-recs.out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT line STREQUAL "")
    message(FATAL_ERROR "call-graph arcs --base of one run's two recordings gave status "
      "${status} and\n${out}\n${line}")
  endif()
  run_call_graph(dot --base recursion.out recursion-cache.out)
  expect_success("dot --base of two callgrind profiles")
  if(NOT out MATCHES "Compared by Ir: recursion\\.out, 9,700 Ir, and recursion-cache\\.out, 9,700 Ir")
    message(FATAL_ERROR "call-graph dot --base draws no title of Ir:\n${out}")
  endif()
  file(WRITE "${SCRATCH}/gprof.txt" "${gprof_output}")
  run_call_graph(dot --base gprof.txt recursion.out)
  string(CONCAT different "gprof\\.txt and recursion\\.out measure different things, "
    "gprof's sampled time and callgrind's Ir: call-graph compares two runs of one measure")
  expect_one_line("${different}")
  # A file cut off: one line naming it and the line.
  file(READ "${SCRATCH}/recursion.out" whole)
  string(SUBSTRING "${whole}" 0 5000 cut)
  file(WRITE "${SCRATCH}/cut.out" "${cut}")
  run_call_graph(dot cut.out)
  expect_one_line("cut\\.out: the callgrind profile ends in the middle of line [0-9]+: it was cut off")

elseif(CHECK STREQUAL "flame")
  require_definitions(STACKS)
  foreach(recording IN ITEMS tree.txt tree-fields.txt tree.folded tree-events.txt)
    file(COPY "${STACKS}/${recording}" DESTINATION "${SCRATCH}")
  endforeach()
  # Each picture's text, and what it must hold.
  run_call_graph(flame -o flame.svg tree.txt)
  expect_success("flame -o flame.svg tree.txt")
  file(READ "${SCRATCH}/flame.svg" flame)
  run_call_graph(flame --inverted --title "Leaves <first>" --width 600 tree.txt)
  expect_success("flame --inverted --title --width")
  set(icicle "${out}")
  run_call_graph(flame --base tree-events.txt tree.txt)
  expect_success("flame --base")
  set(difference "${out}")
  foreach(row IN ITEMS
      "flame|^<\\?xml [^\n]*\n<svg [^\n]* width=\"1200\\.0\""
      "flame|>Flame graph of tree</text>"
      "flame|>85 samples, 427,135,625 cpu-clock\\."
      "flame|</svg>\n$"
      "icicle|width=\"600\\.0\""
      "icicle|>Leaves &lt;first&gt;</text>"
      "icicle|\"inverted\":true"
      "difference|>Difference flame graph of tree</text>"
      "difference|From tree-events\\.txt, 43 samples, [0-9,]+ cpu-clock, to tree\\.txt, 85 samples"
      "difference|\"palette\":\\[")
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields picture expected)
    if(NOT "${${picture}}" MATCHES "${expected}")
      message(FATAL_ERROR "call-graph's ${picture} of tree.txt holds no ${expected}:\n${${picture}}")
    endif()
  endforeach()
  # perf script's text and its folded stacks: the same frames, the same
  # widths; only the kinds of code (and so the colours), which folded
  # stacks do not give, and the title differ.
  foreach(recording IN ITEMS tree-fields.txt tree.folded)
    run_call_graph(flame ${recording})
    expect_success("flame ${recording}")
    string(REGEX MATCH "\"depth\":[^]]*\\],\"name\":[^]]*\\],\"weight\":[^]]*\\]" frames "${out}")
    set(frames_of_${recording} "${frames}")
  endforeach()
  if(frames_of_tree-fields.txt STREQUAL "" OR
     NOT frames_of_tree-fields.txt STREQUAL frames_of_tree.folded)
    message(FATAL_ERROR "tree-fields.txt and its folded stacks have the frames\n"
      "${frames_of_tree-fields.txt}\nand\n${frames_of_tree.folded}")
  endif()

elseif(CHECK STREQUAL "flame-without-stacks")
  set(refusal "gprof's output holds no sampled stacks, which a flame graph draws: draw its call "
    "graph with call-graph dot")
  string(CONCAT refusal ${refusal})
  foreach(words IN ITEMS "flame profile.txt" "flame -o flame.svg profile.txt"
      "flame --base profile.txt profile.txt")
    run_call_graph(WORDS "${words}")
    expect_one_line("profile.txt: ${refusal}")
    expect_files(profile.txt)
  endforeach()
  run_call_graph(WORDS "flame < profile.txt")
  expect_one_line("standard input: ${refusal}")

elseif(CHECK STREQUAL "example-profile")
  require_definitions(EXAMPLE GPROF)
  # Ten rounds of 4,000 expressions: 2 * 4,000 - 1 calls of mergeSort and
  # 4,000 - 1 of merge each.
  execute_process(COMMAND "${EXAMPLE}" 10 WORKING_DIRECTORY "${SCRATCH}" OUTPUT_QUIET
    RESULT_VARIABLE status)
  execute_process(COMMAND "${GPROF}" "${EXAMPLE}" gmon.out WORKING_DIRECTORY "${SCRATCH}"
    OUTPUT_FILE "${SCRATCH}/full.txt" RESULT_VARIABLE gprof_status)
  if(NOT status EQUAL 0 OR NOT gprof_status EQUAL 0)
    message(FATAL_ERROR "The example program (status ${status}) or gprof (${gprof_status}) failed")
  endif()
  run_call_graph(arcs full.txt)
  expect_success("arcs on gprof's default output")
  # (Multiply is a pointer to a function that multiplies two series.)
  set(multiply "Series (*)(Series const&, Series const&)")
  foreach(arc IN ITEMS "main -> report(long, ${multiply}) 1"
      "report(long, ${multiply}) -> runRound(unsigned long*, long*, long*, ${multiply}) 10"
      "runRound(unsigned long*, long*, long*, ${multiply}) -> mergeSort(long*, int, long*) 10"
      "mergeSort(long*, int, long*) -> mergeSort(long*, int, long*) 79980"
      "mergeSort(long*, int, long*) -> merge(long*, int, int, long*) 39990"
      "runRound(unsigned long*, long*, long*, ${multiply}) -> writeExpression(char*, unsigned long*, int) 40000"
      "runRound(unsigned long*, long*, long*, ${multiply}) -> evaluate(char const*, ${multiply}) 40000"
      "evaluate(char const*, ${multiply}) -> parseSum(Parser*) 40000"
      "parseProduct(Parser*) -> multiplySeries(Series const&, Series const&)")
    string(FIND "\n${out}" "\n${arc}" found)
    if(found LESS 0)
      message(FATAL_ERROR "call-graph arcs does not list ${arc}:\n${out}")
    endif()
  endforeach()
  run_call_graph(dot -n 0 -e 0 full.txt)
  expect_success("dot -n 0 -e 0 on gprof's default output")
  foreach(drawn IN ITEMS "subgraph \"?cluster" "\"mergeSort\" -> \"mergeSort\"" "\"parseFactor\" -> \"parseFactor\"")
    if(NOT out MATCHES "${drawn}")
      message(FATAL_ERROR "call-graph dot draws no ${drawn}:\n${out}")
    endif()
  endforeach()
  # The run's gmon.out, which a user may hand call-graph before gprof reads it.
  run_call_graph(dot gmon.out)
  expect_one_line("gmon.out: this is a profile as a program writes it \\(gmon.out\\), not gprof's output of it: run gprof PROGRAM gmon.out \\| call-graph dot")

elseif(CHECK STREQUAL "examples")
  # Every example of the README, of call-graph's guide (docs/call-graph.md)
  # and of call-graph(1) that runs a program,
  # gprof, call-graph or dot, run in order in one shell, on the example
  # program as `prog`: each must succeed, as a user who types them would
  # see. (racine's, mend-gmon's and Windows' own are run by their tests.)
  require_definitions(EXAMPLE GPROF README GUIDE MANUAL)
  if(NOT DOT)
    message("Skipped: the examples draw pictures with Graphviz's dot, which is not installed")
    return()
  endif()
  set(blocks "")
  foreach(document IN ITEMS "${README}" "${GUIDE}")
    file(READ "${document}" text)
    string(REGEX MATCHALL "```sh\n[^`]*```" document_blocks "${text}")
    list(APPEND blocks ${document_blocks})
  endforeach()
  file(READ "${MANUAL}" manual)
  string(REGEX MATCHALL "\n\\.EX\n[^\n]*(\n[^.][^\n]*)*\n\\.EE" man_blocks "${manual}")
  list(APPEND blocks ${man_blocks})
  set(script "set -ex\n")
  set(run 0)
  foreach(block IN LISTS blocks)
    string(REPLACE "\\-" "-" block "${block}")
    string(REPLACE ";" "\\;" block "${block}")
    string(REPLACE "\n" ";" lines "${block}")
    foreach(example IN LISTS lines)
      string(REGEX REPLACE "^\\$ " "" example "${example}")
      string(REGEX REPLACE "  +#.*$" "" example "${example}")
      string(REGEX REPLACE " +$" "" example "${example}")
      if(NOT example MATCHES "^(\\./prog|gprof|call-graph|dot|cp|valgrind)( |$)")
        continue()
      endif()
      # callgrind's examples need valgrind, which cannot run a program built
      # with the sanitizers.
      if(example MATCHES "valgrind|callgrind\\.out|cache\\.out" AND (NOT VALGRIND OR SANITIZED))
        continue()
      endif()
      string(REGEX REPLACE "^\\./prog" "\"${EXAMPLE}\" 2" example "${example}")
      string(REGEX REPLACE " \\./prog$" " \"${PLAIN_EXAMPLE}\" 2" example "${example}")
      string(REPLACE " prog " " \"${EXAMPLE}\" " example "${example}")
      string(APPEND script "${example}\n")
      math(EXPR run "${run} + 1")
    endforeach()
  endforeach()
  if(run LESS 10)
    message(FATAL_ERROR "Only ${run} examples found in ${README} and ${MANUAL}")
  endif()
  get_filename_component(call_graph_folder "${CALL_GRAPH}" DIRECTORY)
  get_filename_component(dot_folder "${DOT}" DIRECTORY)
  get_filename_component(gprof_folder "${GPROF}" DIRECTORY)
  file(WRITE "${SCRATCH}/examples.sh" "${script}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env
      "PATH=${call_graph_folder}:${dot_folder}:${gprof_folder}:/usr/bin:/bin" sh examples.sh
    WORKING_DIRECTORY "${SCRATCH}" OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "An example failed (status ${status}):\n${said}")
  endif()

else()
  message(FATAL_ERROR "check_call_graph.cmake: no check ${CHECK}")
endif()
