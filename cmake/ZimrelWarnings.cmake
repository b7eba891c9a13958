# Our own code builds without warnings; third-party headers are included as
# system headers by their imported targets and stay out of this.
#
# Warnings become errors only when asked for: the test command and CI turn this
# on, so that no warning slips in, while a user's build does not stop on the
# new warnings of another compiler or library version. GCC's and Clang's
# options, the only compilers the build takes (CMakeLists.txt).
option(ZIMREL_WERROR "Treat warnings in Zimrel's own code as errors" OFF)

function(zimrel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(ZIMREL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
