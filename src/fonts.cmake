# ---- The fonts the product ships: the faces that the UI's design names resolve to, copied from
#      Debian's font packages (fonts-liberation2, fonts-dejavu-core; both licences allow
#      redistribution, and each licence goes with its faces) into Contents/Resources/Fonts of
#      both bundles. The platform layer finds them beside its own library ("../Resources/Fonts"
#      from Contents/Frameworks), so the build also lays them beside its library folder for the
#      test programs, which load the platform layer from there.
# Each file as "source=name in the bundle".
set(TAMBORO_FONT_FILES)
foreach(face IN ITEMS
        "liberation2/LiberationSans-Regular.ttf"
        "liberation2/LiberationSerif-Regular.ttf"
        "liberation2/LiberationMono-Regular.ttf"
        "dejavu/DejaVuSans.ttf")
    get_filename_component(name "${face}" NAME)
    find_file(TAMBORO_FONT_${name} "${face}" PATHS /usr/share/fonts/truetype NO_DEFAULT_PATH REQUIRED)
    list(APPEND TAMBORO_FONT_FILES "${TAMBORO_FONT_${name}}=${name}")
endforeach()
foreach(licence IN ITEMS "fonts-liberation2=LICENSE-Liberation.txt" "fonts-dejavu-core=LICENSE-DejaVu.txt")
    string(REPLACE "=" ";" licence "${licence}")
    list(GET licence 0 package)
    list(GET licence 1 name)
    set(source "/usr/share/doc/${package}/copyright")
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "${source} is missing: install the font packages of scripts/packages.txt")
    endif()
    list(APPEND TAMBORO_FONT_FILES "${source}=${name}")
endforeach()

set(font_copies)
foreach(folder IN ITEMS "${TAMBORO_CORE_BUNDLE}/Contents/Resources/Fonts"
        "${TAMBORO_HOST_BUNDLE}/Contents/Resources/Fonts" "${CMAKE_BINARY_DIR}/Resources/Fonts")
    foreach(file IN LISTS TAMBORO_FONT_FILES)
        string(REPLACE "=" ";" file "${file}")
        list(GET file 0 source)
        list(GET file 1 name)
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
