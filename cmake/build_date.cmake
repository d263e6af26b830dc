# Run as the first step of linking a deliverable (see vt_deliverable_context in VtTargets.cmake):
# writes the C source that holds the build date and time and compiles it into the object the link
# takes in. Linking happens only when something of the deliverable changed, so the date is the one
# of the last build that changed it, and a build with nothing to do leaves everything as it is.
#   cmake -DSYMBOL=<C name> -DSOURCE=<file.c> -DOBJECT=<file.o> -DCOMPILER=<cc> -P build_date.cmake
foreach(var SYMBOL SOURCE OBJECT COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_date.cmake: ${var} is not set")
  endif()
endforeach()
string(TIMESTAMP stamp "%d/%m/%Y %H:%M:%S")
file(WRITE "${SOURCE}" "/* Written at link time by cmake/build_date.cmake. */\nconst char ${SYMBOL}[] = \"${stamp}\";\n")
execute_process(COMMAND "${COMPILER}" -fPIC -c "${SOURCE}" -o "${OBJECT}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "build_date.cmake: compiling ${SOURCE} failed")
endif()
