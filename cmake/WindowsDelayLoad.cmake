# Windows resolves a program's imports before any of its code runs, looking
# first in the program's own folder for every library that is not one of the
# system's KnownDLLs. A DLL of such a name dropped beside the program (in a
# Downloads folder, say) would run inside it before main() could restrict the
# search. Those libraries are linked for delayed loading instead: each is
# loaded at its first call, after main() has restricted library search to the
# system folder (platform::restrict_library_search).
#
# Delay-import libraries of the same names, made here with dlltool from the
# compiler's own import libraries, are put first on the library search path,
# so every -l<name> of every target and every static library links them.
# scripts/check-windows-imports.sh checks the result.

# Imported by the program or its static libraries and not among KnownDLLs:
# OpenGL (the drawing calls), CRYPT32 (the system's root certificates, and
# libcrypto's certificate store code), IPHLPAPI (libcurl's interface names).
set(TALVO_DELAY_LOADED_LIBRARIES opengl32 crypt32 iphlpapi)

function(talvo_make_delay_import_libraries out_dir)
  find_program(TALVO_DLLTOOL ${TALVO_MINGW_TRIPLE}-dlltool REQUIRED)
  find_program(TALVO_NM ${TALVO_MINGW_TRIPLE}-nm REQUIRED)
  file(MAKE_DIRECTORY "${out_dir}")
  foreach(name IN LISTS TALVO_DELAY_LOADED_LIBRARIES)
    set(system_library "/usr/${TALVO_MINGW_TRIPLE}/lib/lib${name}.a")
    if(NOT EXISTS "${system_library}")
      message(FATAL_ERROR "no import library ${system_library}")
    endif()
    execute_process(COMMAND "${TALVO_NM}" "${system_library}" OUTPUT_VARIABLE symbols
                    COMMAND_ERROR_IS_FATAL ANY)
    # Functions only: an import library names each as __imp_<name> (type I).
    string(REGEX MATCHALL " I __imp_[A-Za-z0-9_@?$]+" imports "${symbols}")
    list(TRANSFORM imports REPLACE " I __imp_" "")
    list(REMOVE_DUPLICATES imports)
    list(JOIN imports "\n  " exports)
    file(WRITE "${out_dir}/${name}.def" "LIBRARY ${name}.dll\nEXPORTS\n  ${exports}\n")
    execute_process(COMMAND "${TALVO_DLLTOOL}" --input-def "${out_dir}/${name}.def"
                            --output-delaylib "${out_dir}/lib${name}.a" --dllname "${name}.dll"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  add_link_options("-L${out_dir}")
endfunction()
