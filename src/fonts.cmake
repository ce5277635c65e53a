# ---- The fonts the product ships: the faces that the UI's design names resolve to, copied from
#      Debian's font packages (fonts-liberation2, fonts-dejavu-core; both licences allow
#      redistribution, and each licence goes with its faces) into Contents/Resources/Fonts of
#      both bundles. The platform layer finds them beside its own library ("../Resources/Fonts"
#      from Contents/Frameworks), so the build also lays them beside its library folder for the
#      test programs, which load the platform layer from there.
set(TAMBORO_FONT_SOURCES)
foreach(face IN ITEMS
        "liberation2/LiberationSans-Regular.ttf"
        "liberation2/LiberationSerif-Regular.ttf"
        "liberation2/LiberationMono-Regular.ttf"
        "dejavu/DejaVuSans.ttf")
    get_filename_component(name "${face}" NAME)
    find_file(TAMBORO_FONT_${name} "${face}" PATHS /usr/share/fonts/truetype NO_DEFAULT_PATH REQUIRED)
    list(APPEND TAMBORO_FONT_SOURCES "${TAMBORO_FONT_${name}}")
endforeach()
set(TAMBORO_FONT_LICENCES
    "/usr/share/doc/fonts-liberation2/copyright=LICENSE-Liberation.txt"
    "/usr/share/doc/fonts-dejavu-core/copyright=LICENSE-DejaVu.txt")

set(font_copies)
foreach(folder IN ITEMS "${TAMBORO_CORE_BUNDLE}/Contents/Resources/Fonts"
        "${TAMBORO_HOST_BUNDLE}/Contents/Resources/Fonts" "${CMAKE_BINARY_DIR}/Resources/Fonts")
    foreach(source IN LISTS TAMBORO_FONT_SOURCES)
        get_filename_component(name "${source}" NAME)
        add_custom_command(OUTPUT "${folder}/${name}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
            COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${folder}/${name}"
            DEPENDS "${source}" VERBATIM)
        list(APPEND font_copies "${folder}/${name}")
    endforeach()
    foreach(pair IN LISTS TAMBORO_FONT_LICENCES)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 source)
        list(GET pair 1 name)
        if(NOT EXISTS "${source}")
            message(FATAL_ERROR "The font licence ${source} is missing: install the font packages of scripts/packages.txt")
        endif()
        add_custom_command(OUTPUT "${folder}/${name}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
            COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${folder}/${name}"
            DEPENDS "${source}" VERBATIM)
        list(APPEND font_copies "${folder}/${name}")
    endforeach()
endforeach()
add_custom_target(tamboro-fonts ALL DEPENDS ${font_copies})
# Whatever loads the platform layer gets the fonts with it.
add_dependencies(tamboro-platform tamboro-fonts)
