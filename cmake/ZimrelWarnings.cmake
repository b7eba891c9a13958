# Our own code builds without warnings; third-party headers are included as
# system headers by their imported targets and stay out of this.
function(zimrel_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /WX)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
    endif()
endfunction()
