# Makes the .msi installer with wixl from the files CPack staged for the zip, so both packages
# hold the same files. Run by CPack's External generator (packaging/windows/CMakeLists.txt), or
# by hand on an unpacked zip, for instance to make an installer of another version:
#   cmake -D RADIX_CPACK_CONFIG=BUILD/CPackConfig.cmake -D CPACK_TEMPORARY_DIRECTORY=FOLDER
#         -D RADIX_VERSION=X.Y.Z -D RADIX_MSI=OUT.msi -P msi.cmake
cmake_minimum_required(VERSION 3.25)

if(DEFINED RADIX_CPACK_CONFIG)
    include("${RADIX_CPACK_CONFIG}")
    set(CPACK_PACKAGE_VERSION "${RADIX_VERSION}")
endif()

if(NOT RADIX_MSI)
    set(RADIX_MSI "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")
endif()
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
find_program(WIXL wixl REQUIRED)

# An identifier that the .msi tables accept, made from a path: letters, digits, _ and . only.
function(msi_id path out)
    string(MAKE_C_IDENTIFIER "${path}" id)
    set(${out} "f_${id}" PARENT_SCOPE)
endfunction()

# One component per file, each in the folder of its own under the install folder. The program's
# component also holds the Start-menu shortcut.
file(GLOB_RECURSE files RELATIVE "${staged}" LIST_DIRECTORIES OFF "${staged}/*")
list(SORT files)
if(NOT "radix-convert.exe" IN_LIST files)
    message(FATAL_ERROR "msi.cmake: no radix-convert.exe in ${staged}")
endif()
set(folders "")
foreach(file IN LISTS files)
    cmake_path(GET file PARENT_PATH folder)
    list(APPEND folders "${folder}")
endforeach()
list(REMOVE_DUPLICATES folders)

set(DIRECTORIES "")
set(COMPONENT_REFS "")
foreach(folder IN LISTS folders)
    set(indent "          ")
    if(NOT folder STREQUAL "")
        msi_id("${folder}" folder_id)
        string(APPEND DIRECTORIES "${indent}<Directory Id=\"d${folder_id}\" Name=\"${folder}\">\n")
        string(APPEND indent "  ")
    endif()
    foreach(file IN LISTS files)
        cmake_path(GET file PARENT_PATH parent)
        if(NOT parent STREQUAL folder)
            continue()
        endif()
        msi_id("${file}" id)
        string(APPEND DIRECTORIES "${indent}<Component Id=\"c${id}\" Guid=\"*\" Win64=\"yes\">\n"
            "${indent}  <File Id=\"${id}\" Source=\"${staged}/${file}\" KeyPath=\"yes\"/>\n")
        if(file STREQUAL "radix-convert.exe")
            string(APPEND DIRECTORIES
                "${indent}  <Shortcut Id=\"StartMenuShortcut\" Directory=\"ProgramMenuFolder\"\n"
                "${indent}            Name=\"${CPACK_RADIX_PRODUCT_NAME}\" Target=\"[#${id}]\"\n"
                "${indent}            WorkingDirectory=\"INSTALLDIR\"\n"
                "${indent}            Icon=\"radix_convert.ico\"/>\n")
        endif()
        string(APPEND DIRECTORIES "${indent}</Component>\n")
        string(APPEND COMPONENT_REFS "      <ComponentRef Id=\"c${id}\"/>\n")
    endforeach()
    if(NOT folder STREQUAL "")
        string(APPEND DIRECTORIES "          </Directory>\n")
    endif()
endforeach()

set(PRODUCT_NAME "${CPACK_RADIX_PRODUCT_NAME}")
set(VERSION "${CPACK_PACKAGE_VERSION}")
set(VENDOR "${CPACK_PACKAGE_VENDOR}")
set(DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
set(ICON "${CPACK_RADIX_ICON}")
set(UPGRADE_CODE "${CPACK_RADIX_UPGRADE_CODE}")
cmake_path(REPLACE_EXTENSION RADIX_MSI .wxs OUTPUT_VARIABLE wxs)
configure_file("${CPACK_RADIX_WXS_TEMPLATE}" "${wxs}" @ONLY)

# The licence of the welcome dialog: the program's LICENSE.txt as RTF, the one format its text
# control reads, each paragraph of the text one paragraph there. wixl looks for the file the
# dialog names, License.rtf, first in the folder it runs in.
cmake_path(GET wxs PARENT_PATH wxs_folder)
file(READ "${staged}/LICENSE.txt" licence)
string(REPLACE "\\" "\\\\" licence "${licence}")
string(REPLACE "{" "\\{" licence "${licence}")
string(REPLACE "}" "\\}" licence "${licence}")
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n[ \t]*\n[ \t\n]*" "\\\\par\\\\par " licence "${licence}")
string(REPLACE "\n" " " licence "${licence}")
file(WRITE "${wxs_folder}/License.rtf"
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}\\f0\\fs16 ${licence}"
    "\\par\\par The libraries that come with it keep their own licences, which are in the"
    " folder licences.\\par}\n")
execute_process(COMMAND "${WIXL}" --arch x64 --ext ui --output "${RADIX_MSI}" "${wxs}"
    WORKING_DIRECTORY "${wxs_folder}" COMMAND_ERROR_IS_FATAL ANY)

# The welcome's Install button is disabled until the licence is accepted, but Wine's installer
# fires the dialog's default button on Enter all the same. So the button's events that end the
# dialog, and with it start the install, themselves require the licence accepted: in the
# installer's ControlEvent table, exported, changed and imported again, as wixl wrote it.
find_program(MSIINFO msiinfo REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
execute_process(COMMAND "${MSIINFO}" export "${RADIX_MSI}" ControlEvent
    OUTPUT_VARIABLE events COMMAND_ERROR_IS_FATAL ANY)
set(install_event "(\nWelcomeEulaDlg\t[^\t]*\tEndDialog\t[^\t]*\t)([^\t]*)\t")
string(REGEX MATCHALL "${install_event}" install_events "${events}")
if(NOT install_events)
    message(FATAL_ERROR "msi.cmake: the welcome dialog has no button that ends it:\n${events}")
endif()
string(REGEX REPLACE "${install_event}" "\\1LicenseAccepted = \"1\" AND (\\2)\t" events
    "${events}")
file(WRITE "${wxs_folder}/ControlEvent.idt" "${events}")
execute_process(COMMAND "${MSIBUILD}" "${RADIX_MSI}" -i "${wxs_folder}/ControlEvent.idt"
    COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES "${RADIX_MSI}")
