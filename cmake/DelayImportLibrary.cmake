# Makes a delay-import library for one system DLL out of the toolchain's
# import library: every function that the import library names, listed in a
# module-definition file and turned into a delay-import library by dlltool.
# A program linked with it loads the DLL on the first call of one of its
# functions instead of at its start. Run with cmake -P and
#   -DNM=... -DDLLTOOL=... -DIMPORT_LIBRARY=... -DDLL=user32.dll -DOUTPUT=...
execute_process(COMMAND ${NM} ${IMPORT_LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} ${IMPORT_LIBRARY} failed")
endif()
string(REGEX MATCHALL " I __imp__[^\r\n]+" imports "${symbols}")
list(TRANSFORM imports REPLACE " I __imp__" "")
list(REMOVE_DUPLICATES imports)
list(SORT imports)
list(JOIN imports "\n" exports)
set(definition "${OUTPUT}.def")
file(WRITE ${definition} "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")
execute_process(COMMAND ${DLLTOOL} --input-def ${definition} --dllname ${DLL} --kill-at --output-delaylib ${OUTPUT}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${DLLTOOL} could not make ${OUTPUT}")
endif()
