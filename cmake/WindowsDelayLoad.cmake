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
# so every -l<name> links them; the libraries found through pkg-config name
# the compiler's import libraries by full path, and are pointed at them too
# (talvo_link_delay_import_libraries). scripts/check-windows-imports.sh checks
# the result.

# Imported by the program or its static libraries and not among KnownDLLs:
# OpenGL (the drawing calls), CRYPT32 (the system's root certificates, and
# libcrypto's certificate store code), BCRYPT (the random numbers of libcrypto
# and libcurl), IPHLPAPI (libcurl's interface names).
set(TALVO_DELAY_LOADED_LIBRARIES opengl32 crypt32 bcrypt iphlpapi)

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
  set(TALVO_DELAY_IMPORT_DIR "${out_dir}" PARENT_SCOPE)
endfunction()

# Points the imported targets' full paths to the compiler's import libraries
# of TALVO_DELAY_LOADED_LIBRARIES at the delay-import ones.
function(talvo_link_delay_import_libraries)
  list(JOIN TALVO_DELAY_LOADED_LIBRARIES "|" names)
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(libraries ${target} INTERFACE_LINK_LIBRARIES)
    if(NOT libraries)
      continue()
    endif()
    list(TRANSFORM libraries REPLACE "^.*/lib(${names})\\.a$" "${TALVO_DELAY_IMPORT_DIR}/lib\\1.a")
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libraries}")
  endforeach()
endfunction()
