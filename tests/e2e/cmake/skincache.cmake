# The skin cache test rewrites the built-in skin archive into a second skin.
add_dependencies(${target} tamboro-skin)
