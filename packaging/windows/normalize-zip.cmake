# Run by CPack after it has made the packages (CPACK_POST_BUILD_SCRIPTS): the zip normalised as
# Debian's package builds normalise archives (dh_strip_nondeterminism), so that two builds of one
# commit give the same bytes. CPack writes each member's DOS time in the local time zone;
# strip-nondeterminism writes the members in name order, with their times clamped to
# SOURCE_DATE_EPOCH in UTC and plain 0644 or 0755 modes.
find_program(RADIX_STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)
set(options --type zip)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    list(APPEND options --timestamp $ENV{SOURCE_DATE_EPOCH} --clamp-timestamp)
endif()
foreach(file IN LISTS CPACK_PACKAGE_FILES)
    if(file MATCHES "\\.zip$")
        execute_process(COMMAND ${RADIX_STRIP_NONDETERMINISM} ${options} "${file}"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
