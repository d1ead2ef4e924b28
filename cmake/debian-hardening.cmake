# The hardening flags Debian builds its packages with, as dpkg-buildflags
# (Debian: dpkg-dev) gives them with every hardening feature asked for:
# fortified functions, the stack protector and stack clash protection,
# control-flow protection, RELRO and BIND_NOW. Only those are taken, and
# each only where this compiler and linker accept it; the optimisation,
# debug information and warnings stay the build type's and the project's.
# _FORTIFY_SOURCE does its work only in an optimised build, such as Release.
# Included before any target is defined, so that every one takes them.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
    message(WARNING "dpkg-buildflags not found (Debian: dpkg-dev): built without Debian's hardening flags")
    return()
endif()

# debian_flags(VARIABLE NAME): the flags dpkg-buildflags gives for NAME.
function(debian_flags variable name)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${name}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${variable} ${flags} PARENT_SCOPE)
endfunction()

debian_flags(compile_flags CPPFLAGS)
debian_flags(more CXXFLAGS)
list(APPEND compile_flags ${more})
debian_flags(link_flags LDFLAGS)

set(taken "")
foreach(flag IN LISTS compile_flags)
    if(flag MATCHES "^(-D_FORTIFY_SOURCE=|-fstack-protector|-fstack-clash-protection$|-fcf-protection)")
        string(MAKE_C_IDENTIFIER "INTSET_CXX_ACCEPTS${flag}" accepted)
        check_cxx_compiler_flag(${flag} ${accepted})
        if(${accepted})
            add_compile_options(${flag})
            list(APPEND taken ${flag})
        endif()
    endif()
endforeach()
foreach(flag IN LISTS link_flags)
    if(flag MATCHES "^-Wl,-z,(relro|now)$")
        string(MAKE_C_IDENTIFIER "INTSET_LINKER_ACCEPTS${flag}" accepted)
        check_linker_flag(CXX ${flag} ${accepted})
        if(${accepted})
            add_link_options(${flag})
            list(APPEND taken ${flag})
        endif()
    endif()
endforeach()
list(JOIN taken " " taken)
message(STATUS "Debian's hardening flags: ${taken}")
