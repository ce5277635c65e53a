# The lifecycle tests choose a copy of the built-in skin as a second skin.
add_dependencies(${target} tamboro-skin)
